// Network built-ins called as game code calls them, on loopback peers: a
// web-socket connect made while an earlier asynchronous one is still under
// way.
#include <string>

#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct Check16Net : NetBuiltinTest {
    static zbSocket* Check16Socket(double index) { return g_SocketTable[static_cast<int32_t>(index)].socket; }
};

}  // namespace

// An asynchronous web-socket connect still connecting (a listener that never
// answers the upgrade) or in its handshake (a raw server of ours never
// greets) loses its client to a later connect: it ends then with its one
// failed event, and the later connect goes on to its own outcome.
TEST_F(Check16Net, AWebSocketConnectEndsAnEarlierOneStillUnderWayWithItsFailedEvent)
{
    int32_t silentPort = 0;
    const int silent = LoopbackSocket(SOCK_STREAM, &silentPort);
    const double server = Call("network_create_server_raw", {N(SOCKET_WS), N(0), N(4)});
    ASSERT_GE(server, 0);
    const int32_t rawPort = g_SocketTable[static_cast<int32_t>(server)].server->m_listen->m_port;
    const std::string silentUrl = "ws://127.0.0.1:" + std::to_string(silentPort);
    const std::string rawUrl = "ws://127.0.0.1:" + std::to_string(rawPort);
    const struct {
        const char* what;
        std::string firstUrl;
        int32_t firstPort;
        bool (*underWay)(const zbSocket*);
    } cases[] = {
        {"still connecting", silentUrl, silentPort, [](const zbSocket* s) { return s->m_wsConnecting; }},
        {"in its handshake", rawUrl, rawPort, [](const zbSocket* s) { return s->m_handshakeRunning; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double s = Call("network_create_socket", {N(SOCKET_WS)});
        ASSERT_EQ(Call("network_connect_async", {N(s), S(c.firstUrl.c_str()), N(0)}), s);
        ASSERT_TRUE(PumpUntil([&] { return c.underWay(Check16Socket(s)); }));
        Events().clear();
        ASSERT_EQ(Call("network_connect_raw_async", {N(s), S(rawUrl.c_str()), N(0)}), s);
        ASSERT_EQ(EventsOfType(4).size(), 1u);
        EXPECT_EQ(EventsOfType(4)[0].N("socket"), s);
        EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), 0);
        // The event is the earlier connect's: its address and port.
        EXPECT_EQ(EventsOfType(4)[0].texts["ip"], "127.0.0.1");
        EXPECT_EQ(EventsOfType(4)[0].N("port"), c.firstPort);
        ASSERT_TRUE(PumpUntil([] { return EventsOfType(4).size() == 2; }));
        EXPECT_EQ(EventsOfType(4)[1].N("succeeded"), 1);
        for (int i = 0; i < 3; ++i) Network_Update();
        EXPECT_EQ(EventsOfType(4).size(), 2u);
        Call("network_destroy", {N(s)});
    }
    close(silent);
}
