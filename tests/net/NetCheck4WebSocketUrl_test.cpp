// The URL a web-socket connect is given: a wss socket turns an insecure URL
// into wss (port 80 into 443), an explicit port wins over the URL's, and a
// URL that does not parse fails the connect with its line.
#include "ConsoleCapture.h"
#include "NetTestUtil.h"
#include "sys/websocket/SysWebSocket.h"

using namespace net_test;

namespace {

using ConnectUrlTest = NetTest;

TEST_F(ConnectUrlTest, SecureSocketsUpgradeTheUrlAndAnExplicitPortWins)
{
    struct Case {
        int32_t type;
        const char* url;
        int32_t port;
        int32_t secure;
        int32_t usedPort;
        bool upgradeLine;
    } cases[] = {
        {SOCKET_WSS, "ws://127.0.0.1", 0, 1, 443, true},
        {SOCKET_WSS, "ws://127.0.0.1:8080/chat", 0, 1, 8080, true},
        {SOCKET_WSS, "ws://127.0.0.1", 9000, 1, 9000, true},
        {SOCKET_WSS, "127.0.0.1", 0, 1, 443, false},
        {SOCKET_WS, "127.0.0.1", 0, 0, 80, false},
        {SOCKET_WS, "wss://127.0.0.1/x", 7000, 1, 7000, false},
    };
    // Nothing listens on these ports. With connects not waited for, ConnectWrap answers 0 once
    // started, and the parsed m_url can be examined without a peer.
    g_NetSettings.asyncConnect = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const int32_t index = NewSocket(c.type);
        zbSocket* s = g_SocketTable[index].socket;
        ConsoleCapture console;
        EXPECT_EQ(s->ConnectWrap(c.url, c.port, false), 0);
        ASSERT_NE(s->m_url, nullptr);
        EXPECT_EQ(s->m_url->secure, c.secure);
        EXPECT_EQ(s->m_url->port, c.usedPort);
        EXPECT_EQ(s->m_url->host, "127.0.0.1");
        const std::string text = console.error.Text();
        EXPECT_EQ(text.find("is insecure - upgrading to wss://") != std::string::npos, c.upgradeLine) << text;
        Network_DestroySocket(index);
    }
}

TEST_F(ConnectUrlTest, AnUnparsableUrlFailsWithItsLine)
{
    // In turn: a scheme that is not a web socket's, a missing host, a port above 65535, and a
    // colon with no port after it.
    for (const char* url : {"http://127.0.0.1", "ws://:80/", "ws://127.0.0.1:99999", "ws://127.0.0.1:"}) {
        SCOPED_TRACE(url);
        const int32_t index = NewSocket(SOCKET_WS);
        ConsoleCapture console;
        EXPECT_EQ(g_SocketTable[index].socket->ConnectWrap(url, 0, true), -1);
        EXPECT_EQ(g_SocketTable[index].socket->m_wsClient, nullptr);
        EXPECT_NE(std::string(console.error.Text()).find(std::string("Unable to parse WebSocket URL '") + url + "'"),
                  std::string::npos);
        Network_DestroySocket(index);
    }
    // The failure is told by the return value and the console line alone; no connect event is
    // posted for it.
    EXPECT_TRUE(Events().empty());
}

}  // namespace
