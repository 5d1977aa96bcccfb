// A connect on a socket whose earlier asynchronous connect is still in its
// handshake: the new connection is the socket's, and the old handshake must
// not read (and close) it.
#include <string>

#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct NetCheck15 : NetBuiltinTest {
    // The text of every data event so far, joined.
    static std::string Check15Received()
    {
        std::string got;
        for (const Event& e : EventsOfType(3)) got += std::string(e.bytes.begin(), e.bytes.end());
        return got;
    }
    static bool Check15HandshakeRunning(double socket)
    {
        return g_SocketTable[static_cast<int32_t>(socket)].socket->m_handshakeRunning;
    }
};

}  // namespace

// The first connect waits for a greeting that never comes. A raw connect
// fails on the connection still held and closes it, which ends the first
// connect with its failed event; the raw connect made after that gets what
// its peer sends, and no event.
TEST_F(NetCheck15, ARawConnectAfterAHandshakeInProgressKeepsItsData)
{
    int32_t silentPort = 0, rawPort = 0;
    const int silent = LoopbackSocket(SOCK_STREAM, &silentPort);
    const int raw = LoopbackSocket(SOCK_STREAM, &rawPort);
    const double s = Call("network_create_socket", {N(SOCKET_TCP)});
    ASSERT_EQ(Call("network_connect_async", {N(s), S("127.0.0.1"), N(silentPort)}), s);
    ASSERT_TRUE(PumpUntil([&] { return Check15HandshakeRunning(s); }));
    Events().clear();
    // The failed connect closes the first connection: the first connect ends
    // with its one event.
    EXPECT_LT(Call("network_connect_raw", {N(s), S("127.0.0.1"), N(rawPort)}), 0);
    ASSERT_EQ(EventsOfType(4).size(), 1u);
    EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), 0);
    Events().clear();
    ASSERT_EQ(Call("network_connect_raw", {N(s), S("127.0.0.1"), N(rawPort)}), 0);
    const int peer = accept(raw, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    RawWrite(peer, Bytes("abcdefghijklmnopqrstuvwxyz"));
    PumpUntil([] { return Check15Received().size() >= 26 || !EventsOfType(4).empty(); });
    EXPECT_EQ(Check15Received(), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_TRUE(EventsOfType(4).empty());
    close(peer);
    close(raw);
    close(silent);
}

// The same on a web socket: a raw server of ours never greets, so the first
// (non-raw) connect stays in its handshake; the raw connect that follows
// ends it with its failed event and gets the server's message.
TEST_F(NetCheck15, ARawWebSocketConnectAfterAHandshakeInProgressKeepsItsData)
{
    const double server = Call("network_create_server_raw", {N(SOCKET_WS), N(0), N(4)});
    ASSERT_GE(server, 0);
    const int32_t port = g_SocketTable[static_cast<int32_t>(server)].server->m_listen->m_port;
    const std::string url = "ws://127.0.0.1:" + std::to_string(port);
    const double s = Call("network_create_socket", {N(SOCKET_WS)});
    ASSERT_EQ(Call("network_connect_async", {N(s), S(url.c_str()), N(0)}), s);
    ASSERT_TRUE(PumpUntil([&] { return Check15HandshakeRunning(s); }));
    Events().clear();
    ASSERT_EQ(Call("network_connect_raw", {N(s), S(url.c_str()), N(0)}), 0);
    ASSERT_EQ(EventsOfType(4).size(), 1u);
    EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), 0);
    std::erase_if(Events(), [](const Event& e) { return e.N("type") == 4; });
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
    const double accepted = EventsOfType(1).back().N("socket");
    const int32_t buffer = Buffer_Create(5, buffer_fixed, 1);
    memcpy(Buffer_Get(buffer)->Data(), "hello", 5);
    Buffer_Get(buffer)->m_usedSize = 5;
    EXPECT_EQ(Call("network_send_raw", {N(accepted), N(buffer), N(5)}), 5);
    PumpUntil([] { return !Check15Received().empty() || !EventsOfType(4).empty(); });
    EXPECT_EQ(Check15Received(), "hello");
    EXPECT_TRUE(EventsOfType(4).empty());
    Buffer_Free(buffer);
}
