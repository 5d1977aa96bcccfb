// A script's web-socket client against a test server that breaks the rules
// of fragmentation: a control frame cut into pieces, a continuation with no
// message begun, a new message before the last one's final piece. The game
// gets none of those pieces as a message: the connection ends with a line
// that says why, and what came before stays delivered.
#include <string>
#include <vector>

#include "NetBuiltinTest.h"
#include "platform/Console.h"
#include "sys/websocket/SysWebSocket.h"

namespace Ck37Net {

using namespace net_test;

// One unmasked server frame of at most 125 bytes.
std::vector<uint8_t> WsServerFrame(uint8_t first, const std::string& payload)
{
    std::vector<uint8_t> f{first, static_cast<uint8_t>(payload.size())};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

struct Ck37NetWsFrames : NetServerTest {

    // A raw ws socket of the table connected to the test's server, which
    // answers the upgrade; the socket's index, -1 when that failed.
    int32_t Connect()
    {
        const int32_t s = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_WS)}));
        const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
        if (Call("network_connect_raw_async", {N(s), S(url.c_str()), N(0)}) != s) return -1;
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return -1;
        peer = accept(listener, nullptr, nullptr);
        std::string request;
        size_t headEnd = 0, bodyLength = 0;
        if (!ReadHttpRequest(peer, &request, &headEnd, &bodyLength)) return -1;
        const size_t at = request.find("Sec-WebSocket-Key: ");
        if (at == std::string::npos) return -1;
        const std::string key = request.substr(at + 19, request.find("\r\n", at) - at - 19);
        const std::string answer =
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
            WebSocket_ClientAcceptValue(key) + "\r\n\r\n";
        send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
        if (!PumpUntil([] { return !EventsOfType(4).empty(); })) return -1;
        return EventsOfType(4)[0].N("succeeded") == 1 ? s : -1;
    }
    // What the client sent the server, within about ms.
    std::vector<uint8_t> ClientBytes(int ms) const
    {
        std::vector<uint8_t> out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            Network_Update();
            pollfd p{peer, POLLIN, 0};
            if (poll(&p, 1, 2) != 1) continue;
            uint8_t chunk[4096];
            const ssize_t r = recv(peer, chunk, sizeof chunk, 0);
            if (r <= 0) break;
            out.insert(out.end(), chunk, chunk + r);
        }
        return out;
    }
};

TEST_F(Ck37NetWsFrames, PiecesOutOfTheirPlaceEndTheConnectionAndNoneIsDelivered)
{
    const struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> frames;  // after a whole message "before"
        const char* line;
    } cases[] = {
        {"a ping cut into two pieces",
         {WsServerFrame(0x09, "pi"), WsServerFrame(0x80, "ng")},
         "fragmented WebSocket control frame"},
        {"a continuation with no message begun",
         {WsServerFrame(0x80, "orphan")},
         "continuation frame with no message begun"},
        {"a new message before the last one's final piece",
         {WsServerFrame(0x02, "first"), WsServerFrame(0x82, "second")},
         "message begun before the last one ended"},
        {"a new text message after a binary one's first piece",
         {WsServerFrame(0x02, "first"), WsServerFrame(0x01, "other"), WsServerFrame(0x80, "end")},
         "message begun before the last one ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Events().clear();
        console.Clear();
        const int32_t s = Connect();
        ASSERT_GE(s, 0) << Text();
        std::vector<uint8_t> bytes = WsServerFrame(0x82, "before");
        for (const std::vector<uint8_t>& f : c.frames) bytes.insert(bytes.end(), f.begin(), f.end());
        bytes.push_back(0x82);  // a whole message behind them, never reached
        bytes.push_back(5);
        bytes.insert(bytes.end(), {'a', 'f', 't', 'e', 'r'});
        RawWrite(peer, bytes);
        ASSERT_TRUE(PumpUntil([&] { return Text().find("Lost connection") != std::string::npos; })) << Text();
        // The client ended the connection without answering any piece (no pong).
        EXPECT_TRUE(ClientBytes(100).empty());
        for (int i = 0; i < 10; ++i) Network_Update();
        const std::vector<Event> data = EventsOfType(3);
        ASSERT_EQ(data.size(), 1u) << Text();
        EXPECT_EQ(data[0].bytes, Bytes("before"));
        EXPECT_NE(Text().find(std::string("Socket(") + std::to_string(s) + "): "), std::string::npos);
        EXPECT_NE(Text().find(c.line), std::string::npos) << Text();
        Call("network_destroy", {N(s)});
        close(peer);
        peer = -1;
    }
}

TEST_F(Ck37NetWsFrames, PingsBetweenTheRightfulPiecesOfMessagesAreStillAnswered)
{
    const int32_t s = Connect();
    ASSERT_GE(s, 0) << Text();
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& f :
         {WsServerFrame(0x01, "ab"), WsServerFrame(0x89, "p1"), WsServerFrame(0x00, "cd"), WsServerFrame(0x80, "ef"),
          WsServerFrame(0x02, ""), WsServerFrame(0x89, "p2"), WsServerFrame(0x80, "gh"), WsServerFrame(0x81, "ij")})
        bytes.insert(bytes.end(), f.begin(), f.end());
    RawWrite(peer, bytes);
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(3).size() >= 3; })) << Text();
    const std::vector<Event> data = EventsOfType(3);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].bytes, Bytes("abcdef"));
    EXPECT_EQ(data[0].N("message_type"), 2);
    EXPECT_EQ(data[1].bytes, Bytes("gh"));
    EXPECT_EQ(data[1].N("message_type"), 1);
    EXPECT_EQ(data[2].bytes, Bytes("ij"));
    // Two masked pongs, each with its ping's payload.
    const std::vector<uint8_t> pongs = ClientBytes(200);
    ASSERT_EQ(pongs.size(), 16u);
    for (int i = 0; i < 2; ++i) {
        const uint8_t* f = pongs.data() + 8 * i;
        EXPECT_EQ(f[0], 0x8A);
        EXPECT_EQ(f[1], 0x82);
        EXPECT_EQ(f[6] ^ f[2], 'p');
        EXPECT_EQ(f[7] ^ f[3], '1' + i);
    }
    EXPECT_EQ(Text().find("Lost connection"), std::string::npos) << Text();
}

}  // namespace Ck37Net
