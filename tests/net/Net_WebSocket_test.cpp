// Our web-socket client: the URL parser, and our client with our server over
// ws and over wss through a TLS front the test runs with a certificate it
// makes for "localhost".
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>

#include "NetTestUtil.h"
#include "TlsFront.h"
#include "platform/Console.h"
#include "sys/websocket/SysWebSocket.h"

using namespace net_test;

namespace {

// Tests our web-socket client from the text of a URL up to packets exchanged with our own server
// in the same process. The parser is checked alone against a table, and the other tests open a
// socket with ConnectWrap and then step the network with PumpUntil until the expected event is
// recorded. Event type 1 reports the accepted connection, 2 its end, 3 a packet and 4 the outcome
// of an asynchronous connect. The event list is shared and only grows during an exchange, so
// indexes and counts hold only from the last time it was cleared.
TEST(WebSocketUrl, ParsesTheFormsItMayTake)
{
    const struct {
        const char* text;
        bool secureByDefault;
        bool ok;
        int32_t secure;
        const char* host;
        // Without a port in the text this follows from the security: 80 for plain, 443 for secure.
        int32_t port;
        const char* path;
    } cases[] = {
        {"ws://server", false, true, 0, "server", 80, "/"},
        {"wss://server:9000/chat", false, true, 1, "server", 9000, "/chat"},
        {"server", true, true, 1, "server", 443, "/"},
        {"server:81/a/b?c", false, true, 0, "server", 81, "/a/b?c"},
        {"http://server", false, false, 0, "", 0, ""},
        {"ws://:80/", false, false, 0, "", 0, ""},
        {"ws://server:99999", false, false, 0, "", 0, ""},
        {"ws://server:x", false, false, 0, "", 0, ""},
        {"://server", false, false, 0, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WebSocketUrl url;
        std::string error;
        const bool ok = WebSocketUrl_Parse(c.text, c.secureByDefault, &url, &error);
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            // Every kind of fault gives the same message with the whole input quoted, so one check
            // serves all the bad rows.
            EXPECT_EQ(error, std::string("Invalid WebSocket URL '") + c.text + "'");
            // After a failed parse the fields of url are not looked at; the zeros and empty
            // strings in those rows are only fillers.
            continue;
        }
        EXPECT_EQ(url.secure, c.secure);
        EXPECT_EQ(url.host, c.host);
        EXPECT_EQ(url.port, c.port);
        EXPECT_EQ(url.path, c.path);
    }
}

struct WebSocketClientTest : NetTest {
    void TearDown() override
    {
        // A global that the wss test sets; clearing it keeps that test's certificate file from
        // affecting the next one.
        g_WebSocketCAFile.clear();
        NetTest::TearDown();
    }
    // Our client connects (handshake included) and each side sends a packet.
    static void ExchangeWith(int32_t type, const std::string& url, zbServer* server)
    {
        // The checks below use fixed indexes, such as [0] for the packet going up and [1] for the
        // one coming down, so events left from earlier would shift them.
        Events().clear();
        const int32_t client = NewSocket(type);
        zbSocket* s = g_SocketTable[client].socket;
        ASSERT_EQ(s->ConnectWrap(url.c_str(), 0, true), 0);
        // The server reports the connection only while the network is stepped, so its side of the
        // socket has to be waited for.
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
        const int32_t accepted = static_cast<int32_t>(EventsOfType(1)[0].N("socket"));

        std::vector<uint8_t> up = Bytes("from the client");
        // The result counts the 15 bytes of text, without anything added to frame them as a
        // packet.
        EXPECT_EQ(s->SendWebSocket(up.data(), static_cast<int32_t>(up.size()), true, false), 15);
        ASSERT_TRUE(PumpUntil([&] { return !EventsOfType(3).empty(); }));
        EXPECT_EQ(EventsOfType(3)[0].bytes, up);
        // The id names the socket that received the data: the accepted one here, the client's for
        // the answer below.
        EXPECT_EQ(EventsOfType(3)[0].N("id"), accepted);

        // More than the 65535 bytes a 16-bit frame length can express, so the long form of the
        // length is exercised as well.
        std::vector<uint8_t> down(70000, 'd');
        EXPECT_EQ(g_SocketTable[accepted].socket->SendWebSocket(down.data(), 70000, true, false), 70000);
        ASSERT_TRUE(PumpUntil([] { return EventsOfType(3).size() >= 2; }));
        EXPECT_EQ(EventsOfType(3)[1].bytes, down);
        EXPECT_EQ(EventsOfType(3)[1].N("id"), client);
        EXPECT_EQ(EventsOfType(3)[1].N("message_type"), 1);
        Network_DestroySocket(client);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
        // Checked only after the disconnect event, since the server learns that the client is gone
        // while the network is stepped.
        EXPECT_EQ(server->m_clientCount, 0);
    }
};

TEST_F(WebSocketClientTest, OurClientAndOurServerOverWs)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, false);
    ExchangeWith(SOCKET_WS, "ws://127.0.0.1:" + std::to_string(PortOf(server)) + "/game", server);
}

TEST_F(WebSocketClientTest, OurClientAndOurServerOverWssThroughATlsFront)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, false);
    // The server itself speaks plain ws; the front accepts TLS on a port of its own and passes the
    // traffic on to the server's port.
    TlsFront front(PortOf(server), "DNS:localhost");
    g_WebSocketCAFile = front.caFile;
    // A ws URL on a wss socket is upgraded; the explicit port in the URL stays.
    ExchangeWith(SOCKET_WSS, "ws://localhost:" + std::to_string(front.port), server);

    // The certificate names localhost, not 127.0.0.1: refused.
    TErrStreamConsole console;
    // Catches what the expected refusal prints. The old console is put back before the result is
    // checked, so a failure cannot leave the global pointing at a local.
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    const int32_t other = NewSocket(SOCKET_WSS);
    const int32_t r = g_SocketTable[other].socket->ConnectWrap(
        ("wss://127.0.0.1:" + std::to_string(front.port)).c_str(), 0, true);
    g_pErrorConsole = saved;
    EXPECT_EQ(r, -1);
}

// A server may put several packets in one message, and a packet may run on
// into the next message: our client delivers every packet once, whole, in
// order.
TEST_F(WebSocketClientTest, EveryPacketOfAMessageIsDeliveredAndOneMayRunIntoTheNext)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, false);
    const int32_t client = NewSocket(SOCKET_WS);
    ASSERT_EQ(g_SocketTable[client].socket->ConnectWrap(
                  ("ws://127.0.0.1:" + std::to_string(PortOf(server))).c_str(), 0, true),
              0);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
    zbSocket* accepted = g_SocketTable[static_cast<int32_t>(EventsOfType(1)[0].N("socket"))].socket;

    std::vector<uint8_t> bytes;
    for (const char* packet : {"one", "two", "three"}) {
        // The packets are framed here and later sent as they are, so the test and not the send
        // call decides where a message ends.
        const std::vector<uint8_t> framed = Framed(Bytes(packet));
        bytes.insert(bytes.end(), framed.begin(), framed.end());
    }
    // Two messages: "one", "two" and the first bytes of "three"; the rest.
    const size_t cut = bytes.size() - 7;
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    EXPECT_EQ(accepted->SendWebSocket(bytes.data(), static_cast<int32_t>(cut), false, false),
              static_cast<int32_t>(cut));
    EXPECT_EQ(accepted->SendWebSocket(bytes.data() + cut, 7, false, false), 7);
    // Kept in a variable and not asserted at once, because a failing ASSERT would return before
    // the console is put back.
    const bool arrived = PumpUntil([] { return EventsOfType(3).size() >= 3; });
    // A packet delivered twice might show only in a later step; these extra steps give it the
    // chance, and the exact count of 3 would then fail.
    for (int i = 0; i < 5; ++i) Network_Update();
    g_pErrorConsole = saved;
    ASSERT_TRUE(arrived);
    const std::vector<Event> data = EventsOfType(3);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].bytes, Bytes("one"));
    EXPECT_EQ(data[1].bytes, Bytes("two"));
    EXPECT_EQ(data[2].bytes, Bytes("three"));
    // The split packet must be completed from the second message without the client reporting that
    // it dropped anything.
    EXPECT_EQ(std::string(console.Text()).find("dropping"), std::string::npos) << console.Text();
}

TEST_F(WebSocketClientTest, AsyncConnectEndsInOneEvent)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, false);
    g_NetSettings.asyncConnect = true;
    const struct {
        std::string url;
        double succeeded;
    } cases[] = {
        {"ws://127.0.0.1:" + std::to_string(PortOf(server)), 1},
        {"ws://127.0.0.1:1", 0},  // nothing listens there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Each case must end with exactly one type 4 event, so the one from the case before has to
        // go first.
        Events().clear();
        const int32_t client = NewSocket(SOCKET_WS);
        // In asynchronous mode this gives 0 even for the port where nothing listens; the failure
        // is told only by the event, with succeeded at 0.
        ASSERT_EQ(g_SocketTable[client].socket->ConnectWrap(c.url.c_str(), 0, true), 0);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(4).empty(); }));
        // Extra steps after the first event, so that a second one for the same attempt would be
        // seen by the count below.
        for (int i = 0; i < 5; ++i) Network_Update();
        ASSERT_EQ(EventsOfType(4).size(), 1u);
        EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), c.succeeded);
        EXPECT_EQ(EventsOfType(4)[0].N("socket"), client);
        Network_DestroySocket(client);
    }
}

}  // namespace
