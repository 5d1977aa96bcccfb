// Reliable datagrams through the built-ins, as game code turns them on and
// sends them, against a plain loopback peer of the test's own that numbers
// its datagrams as it likes: numbers at either end of their range, sends too
// large for a datagram, and the resend schedule on a virtual clock.
#include <string>
#include <vector>

#include "NetBuiltinTest.h"
#include "platform/Console.h"

using namespace net_test;

namespace {

int64_t s_check31RelyNow = 1000000;
int64_t Check31RelyClock() { return s_check31RelyNow; }

uint32_t Check31RelySequence(const std::vector<uint8_t>& d)
{
    return d[8] | (d[9] << 8) | (d[10] << 16) | (static_cast<uint32_t>(d[11]) << 24);
}

struct Check31RelyTest : NetBuiltinTest {
    TErrStreamConsole console;
    tagIConsole* saved = nullptr;
    int raw = -1;
    int32_t rawPort = 0;

    void SetUp() override
    {
        NetBuiltinTest::SetUp();
        s_check31RelyNow = 1000000;
        g_pNetClock = Check31RelyClock;
        saved = g_pErrorConsole;
        g_pErrorConsole = &console;
        raw = LoopbackSocket(SOCK_DGRAM, &rawPort);
    }
    void TearDown() override
    {
        g_pErrorConsole = saved;
        close(raw);
        NetBuiltinTest::TearDown();
    }
    std::string Text() const { return console.Text(); }

    // A datagram socket bound to an ephemeral port, reliable mode on; its port.
    int32_t OpenReliable(int32_t* port)
    {
        const int32_t s = static_cast<int32_t>(Call("network_create_socket_ext", {N(SOCKET_UDP), N(0)}));
        EXPECT_GE(s, 0);
        EXPECT_EQ(Call("network_set_config", {N(2), N(s)}), 0);
        sockaddr_in6 a{};
        socklen_t length = sizeof a;
        getsockname(g_SocketTable[s].socket->m_handle, reinterpret_cast<sockaddr*>(&a), &length);
        *port = ntohs(a.sin6_port);
        return s;
    }
    void RawSend(int32_t to, const std::vector<uint8_t>& d) const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(to));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(raw, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    std::vector<uint8_t> RawReceive(int waitMs = 2000) const
    {
        pollfd p{raw, POLLIN, 0};
        if (poll(&p, 1, waitMs) != 1) return {};
        std::vector<uint8_t> buffer(70000);
        const ssize_t r = recv(raw, buffer.data(), buffer.size(), 0);
        buffer.resize(r > 0 ? static_cast<size_t>(r) : 0);
        return buffer;
    }
    static void Settle()
    {
        for (int i = 0; i < 10; ++i) {
            Network_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    double SendUdp(int32_t s, int32_t port, const std::vector<uint8_t>& payload)
    {
        const int32_t b = Buffer_Create(static_cast<int32_t>(std::max<size_t>(payload.size(), 1)), buffer_fixed, 1);
        Buffer_WriteBytesByIndex(b, payload.data(), static_cast<int32_t>(payload.size()));
        const double r =
            Call("network_send_udp", {N(s), S("127.0.0.1"), N(port), N(b), N(static_cast<double>(payload.size()))});
        Buffer_Free(b);
        return r;
    }
};

TEST_F(Check31RelyTest, NumbersAtEitherEndOfTheirRangeAreDeliveredOnceEach)
{
    int32_t port = 0;
    OpenReliable(&port);
    // A peer numbering from anywhere: across the wrap of its counter, and
    // number 0 after a few others have come in.
    const uint32_t numbers[] = {5, 6, 0xFFFFFFFEu, 0xFFFFFFFFu, 0, 1, 0, 0xFFFFFFFFu};
    for (uint32_t n : numbers) {
        std::vector<uint8_t> payload;
        PutLE(payload, n);
        RawSend(port, RelyDatagram(1, n, payload));
        Settle();
    }
    std::vector<uint32_t> delivered;
    for (const Event& e : EventsOfType(3)) {
        ASSERT_EQ(e.bytes.size(), 4u);
        delivered.push_back(Net_GetWord(e.bytes.data()));
    }
    EXPECT_EQ(delivered, (std::vector<uint32_t>{5, 6, 0xFFFFFFFEu, 0xFFFFFFFFu, 0, 1})) << Text();

    // Every one of them acknowledged, the repeats not again.
    s_check31RelyNow += 1100000;
    Settle();
    const std::vector<uint8_t> ack = RawReceive();
    ASSERT_GE(ack.size(), 12u);
    EXPECT_EQ(ack[4], 2);
    std::vector<uint32_t> acked;
    for (size_t at = 12; at + 4 <= ack.size(); at += 4) acked.push_back(Net_GetWord(ack.data() + at));
    EXPECT_EQ(acked, (std::vector<uint32_t>{5, 6, 0xFFFFFFFEu, 0xFFFFFFFFu, 0, 1}));
}

TEST_F(Check31RelyTest, ASendTooLargeForADatagramFailsAndIsNotResent)
{
    int32_t port = 0;
    const int32_t s = OpenReliable(&port);
    const std::vector<uint8_t> huge(70000, 'h');
    EXPECT_LT(SendUdp(s, rawPort, huge), 0);
    const std::vector<uint8_t> largest(65507 - 12, 'l');
    EXPECT_EQ(SendUdp(s, rawPort, largest), 65507 - 12);
    const std::vector<uint8_t> first = RawReceive();
    ASSERT_EQ(first.size(), 65507u);
    EXPECT_EQ(Check31RelySequence(first), 2u);
    EXPECT_TRUE(RawReceive(50).empty());
    s_check31RelyNow += 3100000;
    Settle();
    // Only the one that fitted comes again.
    const std::vector<uint8_t> again = RawReceive();
    EXPECT_EQ(again, first);
    EXPECT_TRUE(RawReceive(50).empty());
}

// A relay between two reliable sockets of the game: what one sends to its
// end comes out of the other towards the other socket, each datagram lost,
// passed or passed twice as the test says.
TEST_F(Check31RelyTest, LostRepeatedAndLateDatagramsThroughARelayOnTheResendSchedule)
{
    int32_t portA = 0, portB = 0;
    const int32_t a = OpenReliable(&portA);
    OpenReliable(&portB);
    int32_t relayPortB = 0;
    const int relayB = LoopbackSocket(SOCK_DGRAM, &relayPortB);  // the end facing B
    auto forward = [&](int from, int to, int32_t toPort, int copies) {
        std::vector<uint8_t> d(70000);
        pollfd p{from, POLLIN, 0};
        if (poll(&p, 1, 200) != 1) return std::vector<uint8_t>{};
        const ssize_t r = recv(from, d.data(), d.size(), 0);
        d.resize(r > 0 ? static_cast<size_t>(r) : 0);
        sockaddr_in t{};
        t.sin_family = AF_INET;
        t.sin_port = htons(static_cast<uint16_t>(toPort));
        t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < copies; ++i) sendto(to, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&t), sizeof t);
        return d;
    };
    auto step = [&](int64_t microseconds) {
        s_check31RelyNow += microseconds;
        Settle();
    };
    // A sends to the relay's end facing it (raw, rawPort).
    EXPECT_EQ(SendUdp(a, rawPort, Bytes("once")), 4);
    const std::vector<uint8_t> data = forward(raw, relayB, portB, 0);  // lost
    ASSERT_EQ(data.size(), 16u);
    step(2900000);
    EXPECT_TRUE(RawReceive(50).empty()) << "not due before 3 s";
    step(200000);
    EXPECT_EQ(forward(raw, relayB, portB, 0), data);  // the same bytes again, lost again
    step(3100000);
    EXPECT_EQ(forward(raw, relayB, portB, 2), data);  // through, twice
    Settle();
    ASSERT_EQ(EventsOfType(3).size(), 1u);
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("once"));
    EXPECT_EQ(EventsOfType(3)[0].N("port"), relayPortB);
    EXPECT_NE(Text().find("Already received packet 1 from 127.0.0.1:" + std::to_string(relayPortB)), std::string::npos);

    // B acknowledges about a second later; the relay loses that.
    step(1100000);
    const std::vector<uint8_t> ack = forward(relayB, raw, portA, 0);
    ASSERT_EQ(ack.size(), 16u);
    EXPECT_EQ(ack[4], 2);
    EXPECT_EQ(Net_GetWord(ack.data() + 12), 1u);
    // A's next resend reaches B, which neither delivers nor acknowledges it again.
    step(2000000);
    EXPECT_EQ(forward(raw, relayB, portB, 1), data);
    Settle();
    EXPECT_EQ(EventsOfType(3).size(), 1u);
    // B's acknowledgement comes again 3 s after it went, and A stops.
    step(1100000);
    EXPECT_EQ(forward(relayB, raw, portA, 1), ack);
    Settle();
    for (int i = 0; i < 4; ++i) {
        step(3100000);
        std::vector<uint8_t> d = forward(raw, relayB, portB, 1);
        if (!d.empty()) {
            EXPECT_NE(d[4], 1) << "the data went again after its acknowledgement";
        }
        forward(relayB, raw, portA, 1);
    }
    EXPECT_EQ(EventsOfType(3).size(), 1u);
    close(relayB);
}

}  // namespace
