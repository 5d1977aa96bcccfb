// Hostile and awkward peers over loopback: web-socket control frames and
// extended lengths on our server, data events that outlive the socket they
// came from, and sends to sockets that are gone or of the wrong kind.
#include <algorithm>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "NetTestUtil.h"
#include "TestValues.h"
#include "core/Error.h"

using namespace net_test;

namespace {

// The first byte goes in as given, so the caller picks the FIN bit and the opcode. A lengthForm of
// 0 takes the shortest length field that fits, 16 forces the 16-bit field even on a short payload,
// and 64 forces the 64-bit one. A payload over 65,535 bytes gets the 64-bit field whatever was
// asked for.
std::vector<uint8_t> MaskedFrame(uint8_t first, const std::vector<uint8_t>& payload, int lengthForm = 0)
{
    std::vector<uint8_t> f{first};
    const size_t n = payload.size();
    if (lengthForm == 0 && n <= 125) {
        f.push_back(static_cast<uint8_t>(0x80 | n));
    } else if (lengthForm <= 16 && n <= 65535) {
        f.push_back(0x80 | 126);
        // The length goes out high byte first: 300 becomes 0x01 0x2C.
        f.push_back(static_cast<uint8_t>(n >> 8));
        f.push_back(static_cast<uint8_t>(n));
    } else {
        f.push_back(0x80 | 127);
        // Widening to 64 bits first keeps the shift by 56 defined where size_t is narrower. 70,000
        // gives five zero bytes, then 0x01 0x11 0x70.
        for (int i = 0; i < 8; ++i) f.push_back(static_cast<uint8_t>(static_cast<uint64_t>(n) >> (56 - 8 * i)));
    }
    const uint8_t key[4] = {0xA1, 0x07, 0x5C, 0xE3};
    f.insert(f.end(), key, key + 4);
    // Frames from a client must be masked. The four key bytes repeat, so payload byte 4 is
    // combined with key[0] again.
    for (size_t i = 0; i < n; ++i) f.push_back(payload[i] ^ key[i & 3]);
    return f;
}

const char kUpgrade[] =
    "GET /chat HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
// This has to be the exact size of the upgrade reply: bytes left unread would turn up in front of
// the first pong a test reads.
constexpr size_t kUpgradeReplySize = 129;

struct PeerTest : NetTest {
    zbServer* server = nullptr;
    int fd = -1;
    int32_t accepted = -1;

    void SetUp() override
    {
        NetTest::SetUp();
        // Built-ins stay registered from one test to the next, so the area is entered only when a
        // lookup finds nothing.
        if (Function_FindBuiltin("network_create_socket") < 0) EnterBuiltinArea(BUILTIN_AREA_NETWORKING);
    }

    // A raw web-socket server of ours with one upgraded raw peer.
    void UpgradedPeer()
    {
        StartServer(server, SOCKET_WS, true);
        fd = RawConnect(PortOf(server));
        RawWrite(fd, Bytes(kUpgrade));
        ASSERT_EQ(RawRead(fd, kUpgradeReplySize).size(), kUpgradeReplySize);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
        // This takes the first connect event on record, so a test that calls the helper again must
        // clear the events before it does.
        accepted = static_cast<int32_t>(EventsOfType(1)[0].N("socket"));
    }
    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        // The number is taken out before the release, after which r may no longer be used.
        const double out = RValue_AsReal(&r);
        RValue_Release(&r);
        return out;
    }
    static RValue N(double d) { return testval::Num(d); }
    static RValue S(const char* s) { return testval::Str(s); }
    void TearDown() override
    {
        // A test that closes fd itself sets it to -1; otherwise this would close the same number
        // twice, and by then it could belong to another descriptor.
        if (fd >= 0) close(fd);
        NetTest::TearDown();
    }
};

TEST_F(PeerTest, PingsAreAnsweredAlsoBetweenFragmentsAndOneByteWritesMakeOneMessage)
{
    UpgradedPeer();
    // A ping on its own, then one inside a fragmented text message.
    RawWrite(fd, MaskedFrame(0x89, Bytes("hi")));
    // The pong carries the ping's payload back. Frames from a server are not masked, so the length
    // byte is a plain 2 with no key after it.
    EXPECT_EQ(RawRead(fd, 4), (std::vector<uint8_t>{0x8A, 0x02, 'h', 'i'}));
    // 0x01 is a text frame without the FIN bit, and the 0x80 frame below is the continuation that
    // ends it. The ping between them must neither end the message nor add its "p" to it.
    std::vector<uint8_t> bytes = MaskedFrame(0x01, Bytes("ab"));
    for (const auto& f : {MaskedFrame(0x89, Bytes("p")), MaskedFrame(0x80, Bytes("cd"))})
        bytes.insert(bytes.end(), f.begin(), f.end());
    RawWrite(fd, bytes);
    EXPECT_EQ(RawRead(fd, 3), (std::vector<uint8_t>{0x8A, 0x01, 'p'}));
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(3).size() == 1; }));
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("abcd"));
    // Text messages report type 2 and binary ones type 1, as the 70,000-byte message shows further
    // down.
    EXPECT_EQ(EventsOfType(3)[0].N("message_type"), 2);

    // A 300-byte binary message (16-bit length) and a 70,000-byte one
    // (64-bit length), the first written one byte at a time.
    std::vector<uint8_t> small(300), large(70000);
    // The values run through all 256 bytes before they repeat, so a lost or shifted byte shows up
    // in the comparison.
    for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 13 + 1);
    // The frame is 308 bytes: 2 of header, 2 of length, 4 of key and 300 of payload. An update
    // after each byte makes the server resume at every possible split, inside the length and the
    // key too.
    for (uint8_t b : MaskedFrame(0x82, small)) {
        RawWrite(fd, {b});
        Network_Update();
    }
    RawWrite(fd, MaskedFrame(0x82, large, 64));
    // The count is 3 because the "abcd" message is still on record.
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(3).size() == 3; }));
    EXPECT_EQ(EventsOfType(3)[1].bytes, small);
    EXPECT_EQ(EventsOfType(3)[2].bytes, large);
    EXPECT_EQ(EventsOfType(3)[2].N("message_type"), 1);
    EXPECT_TRUE(EventsOfType(2).empty());
}

TEST_F(PeerTest, CloseFramesAndImpossibleLengthsEndTheConnectionOnce)
{
    // A close code is two bytes, high byte first: 0x03 0xE9 is 3 * 256 + 233 = 1001. The last
    // length, 0x0100000D, is 16,777,229: one more than 16 MiB plus the 12-byte packet header. The
    // bytes 1, 2, 3, 4 are the mask key. A null line means no console text is checked.
    const struct {
        std::vector<uint8_t> frame;
        const char* line;
    } cases[] = {
        {MaskedFrame(0x88, {0x03, 0xE9}), "Connection closed, error code 1001."},
        {MaskedFrame(0x88, {}), "Connection closed, no error."},
        // A 64-bit length with its top bit set, and one just past what a
        // message may hold (the largest packet with its header), each with
        // no payload behind it.
        {{0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, nullptr},
        {{0x82, 0xFF, 0, 0, 0, 0, 0x01, 0, 0, 13, 1, 2, 3, 4}, nullptr},
    };
    for (const auto& c : cases) {
        Events().clear();
        ConsoleCapture console;
        UpgradedPeer();
        RawWrite(fd, c.frame);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); })) << (c.line ? c.line : "length");
        // Further updates give a second disconnect event the chance to appear before the count is
        // checked.
        for (int i = 0; i < 3; ++i) Network_Update();
        EXPECT_EQ(EventsOfType(2).size(), 1u);
        EXPECT_TRUE(EventsOfType(3).empty());
        // The table entry may be free or already serve something else; it just must not still hold
        // a live server client. inUse and the pointer are tested before the socket is looked into.
        EXPECT_FALSE(g_SocketTable[accepted].inUse && g_SocketTable[accepted].socket != nullptr &&
                     g_SocketTable[accepted].serverClient);
        if (c.line) {
            EXPECT_NE(std::string(console.error.Text()).find(c.line), std::string::npos) << c.line;
        }
        close(fd);
        fd = -1;
        Network_FreeAllSockets();
    }
}

// Data events keep their buffers after the socket that read them is gone.
struct HeldEvent {
    int32_t map;
    // Negative for events that carry no data, such as connect and disconnect.
    int32_t buffer;
};
std::vector<HeldEvent>& Held()
{
    static std::vector<HeldEvent> held;
    return held;
}
// The hook is a plain function pointer and cannot capture, hence the static list. Whoever empties
// the list must destroy each map and free each buffer.
void HoldEvent(int32_t map, int32_t buffer) { Held().push_back({map, buffer}); }

TEST_F(PeerTest, DataEventsOutliveADestroyedSocketOrADisconnectedClient)
{
    Held().clear();
    g_pNetworkPostEvent = HoldEvent;
    // A script socket of ours reading from a raw peer, destroyed with the
    // events in hand; and a client of a raw server that leaves.
    int32_t listenPort = 0;
    const int listener = LoopbackSocket(SOCK_STREAM, &listenPort);
    const int32_t client = NewSocket(SOCKET_TCP);
    ASSERT_EQ(g_SocketTable[client].socket->Connect("127.0.0.1", listenPort), 0);
    const int peer = accept(listener, nullptr, nullptr);
    StartServer(server, SOCKET_TCP, true);
    fd = RawConnect(PortOf(server));
    std::vector<uint8_t> bytes;
    // Packets of 40, 41 and 42 bytes, each filled with one letter of its own: a, b and c.
    for (int i = 0; i < 3; ++i) {
        const auto f = Framed(std::vector<uint8_t>(40 + i, static_cast<uint8_t>('a' + i)));
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    RawWrite(peer, bytes);
    // Skips the first packet's 12-byte header and sends just its 40 letters, since a raw server
    // takes bytes without framing.
    RawWrite(fd, std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 52));
    auto dataEvents = [] {
        size_t n = 0;
        for (const HeldEvent& e : Held()) n += e.buffer >= 0;
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return dataEvents() == 4; }));
    Call("network_destroy", {N(client)});
    close(fd);
    fd = -1;
    // Neither the direct Connect nor the destroy of the script socket adds an event; the connect
    // and the disconnect both come from the raw server's client.
    ASSERT_TRUE(PumpUntil([&] { return Held().size() == 6; }));  // connect, 4 data, disconnect
    // Fresh reads on both ends may reuse what the old ones read into.
    const int32_t again = NewSocket(SOCKET_TCP);
    ASSERT_EQ(g_SocketTable[again].socket->Connect("127.0.0.1", listenPort), 0);
    const int peer2 = accept(listener, nullptr, nullptr);
    RawWrite(peer2, Framed(std::vector<uint8_t>(60, 'z')));
    ASSERT_TRUE(PumpUntil([&] { return dataEvents() == 5; }));

    std::vector<std::vector<uint8_t>> seen;
    for (const HeldEvent& e : Held()) {
        // Copied out before the buffer is freed below. Events without a buffer yield null here and
        // are skipped, which leaves 5 of the 7 held.
        if (IBuffer* b = Buffer_Get(e.buffer)) seen.emplace_back(b->Data(), b->Data() + b->UsedSize());
        DsMap_DestroyIndex(e.map);
        if (e.buffer >= 0) Buffer_Free(e.buffer);
    }
    Held().clear();
    ASSERT_EQ(seen.size(), 5u);
    size_t letters = 0;
    for (const auto& s : seen) {
        ASSERT_FALSE(s.empty());
        // Each payload was one repeated letter, so a buffer partly overwritten by a later read
        // would show two.
        EXPECT_EQ(std::count(s.begin(), s.end(), s[0]), static_cast<long>(s.size()));
        letters += s.size();
    }
    EXPECT_EQ(letters, 40u + 41 + 42 + 40 + 60);
    close(peer);
    close(peer2);
    close(listener);
}

TEST_F(PeerTest, SendsToGoneOrWrongKindSocketsFailWithoutEffect)
{
    g_ErrorSuppress = true;
    const int32_t buffer = Buffer_Create(64, buffer_fixed, 1);
    ASSERT_GE(buffer, 0);
    const int32_t tcp = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    const int32_t ws = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_WS)}));
    const int32_t udpServer = static_cast<int32_t>(Call("network_create_server", {N(SOCKET_UDP), N(0), N(4)}));
    const int32_t wsServer = static_cast<int32_t>(Call("network_create_server", {N(SOCKET_WS), N(0), N(4)}));
    ASSERT_GE(udpServer, 0);
    ASSERT_GE(wsServer, 0);
    // Created last and destroyed at once, so that none of the sockets above can take over its
    // table entry and make the index valid again.
    const int32_t gone = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_UDP)}));
    Call("network_destroy", {N(gone)});
    // In turn: two sockets never connected, a server of the wrong kind, a destroyed socket and
    // indices that name no socket.
    for (int32_t index : {tcp, ws, wsServer, gone, -1, 1024, 5000}) {
        SCOPED_TRACE(index);
        EXPECT_LT(Call("network_send_packet", {N(index), N(buffer), N(64)}), 0);
        EXPECT_LT(Call("network_send_raw", {N(index), N(buffer), N(64)}), 0);
        EXPECT_LT(Call("network_send_udp", {N(index), S("127.0.0.1"), N(9), N(buffer), N(64)}), 0);
        EXPECT_LT(Call("network_send_udp_raw", {N(index), S("127.0.0.1"), N(9), N(buffer), N(64)}), 0);
    }
    EXPECT_LT(Call("network_send_packet", {N(udpServer), N(buffer), N(64)}), 0);
    // Destroying a socket a second time, or an index that was never handed out, must simply
    // return.
    Call("network_destroy", {N(gone)});
    Call("network_destroy", {N(5000)});
    Buffer_Free(buffer);
    g_ErrorSuppress = false;
}

}  // namespace

namespace {

// A send time-out of days on a raw socket whose peer reads slowly: the
// send waits for room as often as it must and every byte goes out.
TEST_F(PeerTest, ALongSendTimeOutWaitsForRoomAndSendsEverything)
{
    int32_t port = 0;
    const int listener = LoopbackSocket(SOCK_STREAM, &port);
    const int32_t client = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    ASSERT_EQ(Call("network_connect_raw", {N(client), S("127.0.0.1"), N(port)}), 0);
    const int peer = accept(listener, nullptr, nullptr);
    // 1,000,000,000 ms is about 11.6 days; in microseconds it no longer fits 32 bits.
    EXPECT_EQ(Call("network_set_timeout", {N(client), N(1000), N(1000000000)}), 0);
    constexpr int32_t kSize = 8 << 20;
    const int32_t buffer = Buffer_Create(kSize, buffer_fixed, 1);
    ASSERT_GE(buffer, 0);
    // Nothing was written to the buffer, so its used size is set by hand to cover all the bytes to
    // be sent.
    Buffer_Get(buffer)->m_usedSize = kSize;
    // Written by the reader thread and looked at here only after the join, so it needs no lock.
    size_t got = 0;
    std::thread reader([&] {
        // The delay lets the send fill the system's socket buffers first. The reading needs its
        // own thread because the send blocks this one until there is room.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<uint8_t> chunk(65536);
        while (got < static_cast<size_t>(kSize)) {
            const ssize_t r = recv(peer, chunk.data(), chunk.size(), 0);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
    });
    // A raw send adds no header, so the result is exactly the 8,388,608 payload bytes.
    EXPECT_EQ(Call("network_send_raw", {N(client), N(buffer), N(kSize)}), kSize);
    reader.join();
    EXPECT_EQ(got, static_cast<size_t>(kSize));
    Buffer_Free(buffer);
    close(peer);
    close(listener);
}

}  // namespace
