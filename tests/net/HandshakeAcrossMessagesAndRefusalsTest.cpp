// The server's side of the handshake over web sockets when a client cuts its
// login reply and its first packet across messages, and our own clients'
// connects that do not wait, ended by a full server or by their server going
// in the middle of the handshake: each ends with its one failed event without
// waiting out the connect time-out (the clock is held still).
#include <string>

#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

int64_t s_check25Now = 1000000;
int64_t Check25Clock() { return s_check25Now; }

// One masked client frame (RFC 6455).
std::vector<uint8_t> Check25Frame(uint8_t first, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> f{first, static_cast<uint8_t>(0x80 | payload.size())};
    const uint8_t key[4] = {0x37, 0xFA, 0x21, 0x3D};
    f.insert(f.end(), key, key + 4);
    for (size_t i = 0; i < payload.size(); ++i) f.push_back(payload[i] ^ key[i & 3]);
    return f;
}

std::vector<uint8_t> Check25Part(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(to));
}

struct Check25Net_Handshake : NetBuiltinTest {
    void SetUp() override
    {
        NetBuiltinTest::SetUp();
        s_check25Now = 1000000;
        g_pNetClock = Check25Clock;
    }
    static void Steps(int n)
    {
        for (int i = 0; i < n; ++i) Network_Update();
    }
    // A plain client upgraded on the web-socket server's port, the greeting read.
    static int Upgraded(int32_t port)
    {
        const int fd = RawConnect(port);
        RawWrite(fd, Bytes("GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
        std::string reply;
        while (reply.find("\r\n\r\n") == std::string::npos) {
            const std::vector<uint8_t> b = RawRead(fd, 1);
            if (b.size() != 1) break;
            reply += static_cast<char>(b[0]);
        }
        EXPECT_EQ(reply.compare(0, 12, "HTTP/1.1 101"), 0) << reply;
        // The greeting: one binary frame of 18 bytes.
        EXPECT_EQ(RawRead(fd, 2 + kNetGreetingSize).size(), static_cast<size_t>(2 + kNetGreetingSize));
        return fd;
    }
    static int32_t ServerPort(double server)
    {
        return g_SocketTable[static_cast<int32_t>(server)].server->m_listen->m_port;
    }
    // The one non-blocking-connect event of the socket, or null.
    static const Event* ConnectResult(double socket)
    {
        const Event* found = nullptr;
        for (const Event& e : Events())
            if (e.N("type") == 4 && e.N("socket") == socket) found = &e;
        return found;
    }
};

}  // namespace

// A login reply sent as two messages of eight bytes is one login; a packet
// whose bytes run over two messages, cut anywhere, is one data event; a Close
// then ends the connection with the disconnect event.
TEST_F(Check25Net_Handshake, ALoginAndAPacketCutAcrossWebSocketMessagesArriveOnce)
{
    const double server = Call("network_create_server", {N(SOCKET_WS), N(0), N(8)});
    ASSERT_GE(server, 0);
    std::vector<uint8_t> login;
    PutLE(login, kClientSignature1);
    PutLE(login, kClientSignature2);
    PutLE(login, 16);
    PutLE(login, 0);
    const std::vector<uint8_t> packet = Framed(Bytes("across two messages"));
    for (size_t cut : {size_t(1), size_t(5), size_t(11), size_t(12), size_t(13), packet.size() - 1}) {
        SCOPED_TRACE(cut);
        Events().clear();
        const int fd = Upgraded(ServerPort(server));
        RawWrite(fd, Check25Frame(0x82, Check25Part(login, 0, 8)));
        Steps(3);
        RawWrite(fd, Check25Frame(0x82, Check25Part(login, 8, 16)));
        // The answer: one binary frame of 12 bytes.
        ASSERT_EQ(RawRead(fd, 2 + 12).size(), 14u);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
        const double accepted = EventsOfType(1)[0].N("socket");
        RawWrite(fd, Check25Frame(0x82, Check25Part(packet, 0, cut)));
        Steps(3);
        EXPECT_TRUE(EventsOfType(3).empty());
        RawWrite(fd, Check25Frame(0x82, Check25Part(packet, cut, packet.size())));
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
        ASSERT_EQ(EventsOfType(3).size(), 1u);
        EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("across two messages"));
        EXPECT_EQ(EventsOfType(3)[0].N("id"), accepted);
        EXPECT_EQ(EventsOfType(3)[0].N("message_type"), 1);
        RawWrite(fd, Check25Frame(0x88, {0x03, 0xE8}));
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
        EXPECT_EQ(EventsOfType(2)[0].N("socket"), accepted);
        close(fd);
    }
}

// With the clock held still no connect can time out: a full server's refusal
// and a server destroyed once it has taken our client each end the
// asynchronous connect with its failed event, for stream and web sockets.
TEST_F(Check25Net_Handshake, AFullServerOrOneGoneMidHandshakeFailsTheAsynchronousConnect)
{
    for (int kind : {SOCKET_TCP, SOCKET_WS}) {
        SCOPED_TRACE(kind);
        const double server = Call("network_create_server", {N(kind), N(0), N(1)});
        ASSERT_GE(server, 0);
        const int32_t port = ServerPort(server);
        const std::string url = kind == SOCKET_WS ? "ws://127.0.0.1:" + std::to_string(port) + "/" : "127.0.0.1";
        // The one place taken by a plain client that never logs in.
        const int holder = RawConnect(port);
        ASSERT_TRUE(PumpUntil([&] { return g_SocketTable[static_cast<int32_t>(server)].server->m_clientCount == 1; }));
        Events().clear();
        const double refused = Call("network_create_socket", {N(kind)});
        ASSERT_EQ(Call("network_connect_async", {N(refused), S(url.c_str()), N(port)}), refused);
        ASSERT_TRUE(PumpUntil([&] { return ConnectResult(refused) != nullptr; }));
        EXPECT_EQ(ConnectResult(refused)->N("succeeded"), 0);
        close(holder);
        ASSERT_TRUE(PumpUntil([&] { return g_SocketTable[static_cast<int32_t>(server)].server->m_clientCount == 0; }));

        // The server goes once it has taken the client: a stream client then
        // waits for the greeting, a web socket for the upgrade's answer.
        Events().clear();
        const double waiting = Call("network_create_socket", {N(kind)});
        ASSERT_EQ(Call("network_connect_async", {N(waiting), S(url.c_str()), N(port)}), waiting);
        ASSERT_TRUE(PumpUntil([&] { return g_SocketTable[static_cast<int32_t>(server)].server->m_clientCount == 1; }));
        EXPECT_EQ(ConnectResult(waiting), nullptr);
        Call("network_destroy", {N(server)});
        ASSERT_TRUE(PumpUntil([&] { return ConnectResult(waiting) != nullptr; }));
        EXPECT_EQ(ConnectResult(waiting)->N("succeeded"), 0);
        Call("network_destroy", {N(refused)});
        Call("network_destroy", {N(waiting)});
    }
}
