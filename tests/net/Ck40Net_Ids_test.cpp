// Socket and buffer indices, sizes and ports past the int32 range or NaN, as
// game code may pass them: an index names no socket or buffer (where its low
// word would name index 0), a size counts past the buffer's end and a port
// lies out of range.
#include <sys/socket.h>

#include <cmath>
#include <limits>
#include <thread>

#include "NetBuiltinTest.h"

namespace Ck40Net {

using namespace net_test;

// Exactly 2^32, so a whole multiple of it has a low word of 0 and kTwo32 + port has the port
// itself as its low word. Doubles hold these sums exactly.
constexpr double kTwo32 = 4294967296.0;

// Each test starts with one UDP script socket, one buffer of 8 bytes and a plain loopback receiver
// outside the script's tables, which shows what really went out.
struct Ck40NetIdsTest : NetBuiltinTest {
    int receiver = -1;
    int32_t port = 0;
    int32_t socket = -1;
    int32_t buffer = -1;

    void SetUp() override
    {
        NetBuiltinTest::SetUp();
        receiver = LoopbackSocket(SOCK_DGRAM, &port);
        socket = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_UDP)}));
        buffer = Buffer_Create(8, buffer_fixed, 1);
        Buffer_WriteBytesByIndex(buffer, reinterpret_cast<const uint8_t*>("ABCDEFGH"), 8);
    }
    void TearDown() override
    {
        Buffer_Free(buffer);
        close(receiver);
        NetBuiltinTest::TearDown();
    }
    // The bytes of the datagrams that reached the receiver, a short while after sending.
    std::vector<std::vector<uint8_t>> Received() const
    {
        // The pause lets loopback deliver, since the reads below do not wait. Reading takes away
        // all that is queued, so a later call sees only newer datagrams.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::vector<std::vector<uint8_t>> out;
        uint8_t data[256];
        for (;;) {
            const ssize_t n = recv(receiver, data, sizeof data, MSG_DONTWAIT);
            // A result of 0 is an empty datagram and is kept as an empty entry; only a negative
            // result, nothing left to read, ends the loop.
            if (n < 0) break;
            out.emplace_back(data, data + n);
        }
        return out;
    }
    // The parameters stay doubles so that a value past the int32 range or NaN reaches the built-in
    // unconverted.
    double SendRaw(double index, double toPort, double buf, double size) const
    {
        return Call("network_send_udp_raw", {N(index), S("127.0.0.1"), N(toPort), N(buf), N(size)});
    }
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(Ck40NetIdsTest, SocketIndexPastTheRangeOrNaNNamesNoSocket)
{
    // The test proves something only while the live socket has index 0, the one a cut-off 2^32
    // would name.
    ASSERT_EQ(socket, 0);
    for (const double index : {kNaN, kTwo32, -kTwo32, kTwo32 * 3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(SendRaw(index, port, buffer, 8), -1);
        EXPECT_EQ(Call("network_send_udp", {N(index), S("127.0.0.1"), N(port), N(buffer), N(8)}), -1);
        EXPECT_EQ(Call("network_send_packet", {N(index), N(buffer), N(8)}), -1);
        EXPECT_EQ(Call("network_send_broadcast", {N(index), N(port), N(buffer), N(8)}), -1);
        // A result of -1 alone would not show that no datagram left.
        EXPECT_TRUE(Received().empty());
        Call("network_set_config", {N(2), N(index)});  // reliable on: not for socket 0
        // Had this reached socket 0, the sends after the loop would fail.
        Call("network_destroy", {N(index)});
        g_ErrorAbortRequested = false;
    }
    // Socket 0 is still there, unreliable: its datagram goes out as it is.
    EXPECT_EQ(SendRaw(socket, port, buffer, 8), 8);
    const auto got = Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], Bytes("ABCDEFGH"));
    // A size of 0 still sends an empty datagram, so it is read away here before the framed one is
    // counted.
    EXPECT_EQ(SendRaw(socket, port, buffer, 0), 0);
    Received();
    EXPECT_GT(Call("network_send_udp", {N(socket), S("127.0.0.1"), N(port), N(buffer), N(3)}), 0);
    const auto framed = Received();
    ASSERT_EQ(framed.size(), 1u);
    // The non-raw send puts 12 bytes of header before the 3 of payload, 15 in all.
    ASSERT_EQ(framed[0].size(), 3u + 12u);
    std::vector<uint8_t> magic;
    PutLE(magic, kNetPacketMagic);
    EXPECT_EQ(std::vector<uint8_t>(framed[0].begin(), framed[0].begin() + 4), magic);  // not a reliable datagram
}

TEST_F(Ck40NetIdsTest, BufferIndexPastTheRangeOrNaNNamesNoBuffer)
{
    ASSERT_EQ(buffer, 0);
    for (const double index : {kNaN, kTwo32, -kTwo32}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(SendRaw(socket, port, index, 8), -1);
        EXPECT_EQ(Call("network_send_broadcast", {N(socket), N(port), N(index), N(8)}), -1);
        g_ErrorAbortRequested = false;
        EXPECT_TRUE(Received().empty());
    }
}

TEST_F(Ck40NetIdsTest, SizePastTheRangeSendsTheWholeBufferAndNegativeNone)
{
    // 2^32 + 2 would send 2 bytes if cut to its low word, and 2147483648 is one past the largest
    // int32. Both are held to the buffer's 8 bytes, as is 9. Negative sizes and NaN count as 0,
    // even -2^32 + 2, whose low word is also 2.
    const struct {
        double size;
        size_t sent;
    } cases[] = {{kTwo32 + 2, 8}, {2147483648.0, 8}, {1e12, 8}, {9, 8}, {-1, 0}, {-kTwo32 + 2, 0}, {kNaN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(SendRaw(socket, port, buffer, c.size), static_cast<double>(c.sent));
        const auto got = Received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].size(), c.sent);
    }
}

TEST_F(Ck40NetIdsTest, PortPastTheRangeIsRefused)
{
    // The first three would give the receiver's own port if cut to 32 or 16 bits, so a wrongly
    // accepted one would show up as a datagram.
    for (const double toPort : {kTwo32 + port, -kTwo32 + port, 65536.0 + port, -1.0}) {
        SCOPED_TRACE(toPort);
        EXPECT_LT(SendRaw(socket, toPort, buffer, 8), 0);
        EXPECT_TRUE(Received().empty());
    }
    // Cut to its low word this would be port 0, which asks the system for any free port and would
    // succeed.
    EXPECT_EQ(Call("network_create_socket_ext", {N(SOCKET_UDP), N(kTwo32)}), -1);
    EXPECT_EQ(Call("network_create_server", {N(SOCKET_UDP), N(kTwo32), N(4)}), -1);
}

}  // namespace Ck40Net

namespace Ck40Net {

using namespace net_test;

struct Ck40NetOrderTest : NetBuiltinTest {
    void SetUp() override
    {
        NetBuiltinTest::SetUp();
        // Set after the base set-up, so that this is the value the tests run with.
        g_ErrorSuppress = false;
    }
};

// The send built-ins read their arguments in the order the script gives
// them: with two of a wrong kind, the report names the first.
TEST_F(Ck40NetOrderTest, SendsReportTheFirstBadArgument)
{
    const double socket = Call("network_create_socket", {N(SOCKET_UDP)});
    ASSERT_GE(socket, 0);
    // The count includes the socket, and the positions start at 0. With {"network_send_raw", 4, 2,
    // 3} the call gets socket, 1, "first", "second", and the report must name argument 3 and not
    // argument 4.
    const struct {
        const char* name;
        int32_t count, first, second;
    } cases[] = {
        {"network_send_packet", 3, 1, 2},    {"network_send_raw", 3, 1, 2},       {"network_send_raw", 4, 1, 3},
        {"network_send_raw", 4, 2, 3},       {"network_send_broadcast", 4, 1, 2}, {"network_send_broadcast", 4, 1, 3},
        {"network_send_broadcast", 4, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.first) + " " + std::to_string(c.second));
        const std::string report = ReportedScriptError([&] {
            std::vector<RValue> args;
            args.push_back(N(socket));
            // Numbers fill the other places, so the two strings are the only arguments of a wrong
            // kind.
            for (int32_t i = 1; i < c.count; ++i) args.push_back(N(1));
            args[c.first] = S("first");
            args[c.second] = S("second");
            RValue r = CallBuiltin(c.name, std::move(args));
            RValue_Release(&r);
        });
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.first + 1) + " incorrect type (string)";
        EXPECT_NE(report.find(expected), std::string::npos) << report;
        EXPECT_EQ(report.find("argument " + std::to_string(c.second + 1)), std::string::npos) << report;
    }
}

}  // namespace Ck40Net
