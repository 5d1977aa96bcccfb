// Web sockets seen from outside over loopback: what the upgrade request of
// a client socket carries of the texts a game gives it, and what a server
// makes of a fragmented message one of whose pieces came unmasked.
#include <string>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct Ck34Sock : NetBuiltinTest {
    // Everything a listener got on its first connection within the wait
    // (empty when nothing connected).
    static std::string Ck34SockTakeRequest(int listener, int waitMs)
    {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, waitMs) != 1) return {};
        const int fd = accept(listener, nullptr, nullptr);
        std::string got;
        char chunk[4096];
        ssize_t r;
        while ((r = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) got.append(chunk, static_cast<size_t>(r));
        close(fd);
        return got;
    }
    static int32_t Ck34SockPort(int32_t server) { return g_SocketTable[server].server->m_listen->m_port; }
};

// The protocol text (network_set_config option 5) went into the upgrade
// request as it was: a line break in it added header lines of its own, and
// a blank line ended the request early, the bytes behind it read by the
// server as the client's first frame. Such a text is refused with its line
// and nothing is sent; a plain one is still sent as its header.
TEST_F(Ck34Sock, AProtocolTextWithALineBreakIsRefusedAndNothingIsSent)
{
    const struct {
        const char* protocol;
        bool sent;
    } cases[] = {
        {"chat\r\nX-Injected: yes", false},
        {"chat\r\n\r\n\x81\x05hello", false},
        {"chat\nX-Injected: yes", false},
        {"chat, superchat", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        ConsoleCapture console;
        int32_t port = 0;
        const int listener = LoopbackSocket(SOCK_STREAM, &port);
        Call("network_set_config", {N(0), N(1000)});
        const int32_t s = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_WS)}));
        Call("network_set_config", {N(5), N(s), S(c.protocol)});
        const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
        // No server answers: the connect fails either way (the plain text
        // after the connect time-out, its request sent).
        EXPECT_EQ(Call("network_connect_raw", {N(s), S(url.c_str()), N(0)}), -1);
        const std::string request = Ck34SockTakeRequest(listener, c.sent ? 1000 : 50);
        EXPECT_EQ(request.find("X-Injected"), std::string::npos) << request;
        EXPECT_EQ(request.find("hello"), std::string::npos) << request;
        if (c.sent) {
            EXPECT_NE(request.find("\r\nSec-WebSocket-Protocol: chat, superchat\r\n"), std::string::npos) << request;
        } else {
            EXPECT_EQ(request, "");
            EXPECT_NE(std::string(console.error.Text()).find("Socket(0): Error add request headers"), std::string::npos)
                << console.error.Text();
        }
        Call("network_destroy", {N(s)});
        close(listener);
    }
}

// An unmasked frame a client sends is dropped; when it was a piece of a
// fragmented message, the pieces left were handed on as the message: the
// bytes before and after it joined without it, or the continuations of a
// dropped binary start given as a text message of their own. Such a message
// is now dropped whole, and the messages after it arrive as they were sent.
TEST_F(Ck34Sock, AFragmentedMessageWithAnUnmaskedPieceIsDroppedWhole)
{
    const int32_t server = static_cast<int32_t>(Call("network_create_server_raw", {N(SOCKET_WS), N(0), N(4)}));
    ASSERT_GE(server, 0);
    const int fd = RawConnect(Ck34SockPort(server));
    RawWrite(fd, Bytes("GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n"));
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 1; }));
    const struct {
        uint8_t first;
        const char* payload;
        bool masked;
    } frames[] = {
        // Text in three pieces, the middle one unmasked.
        {0x01, "ab", true},
        {0x00, "cd", false},
        {0x80, "ef", true},
        // A binary start unmasked, its end masked.
        {0x02, "gh", false},
        {0x80, "ij", true},
        // Text whose final piece came unmasked.
        {0x01, "mn", true},
        {0x80, "op", false},
        // Whole messages after them.
        {0x82, "kl", true},
        {0x01, "qr", true},
        {0x80, "st", true},
    };
    std::vector<uint8_t> bytes;
    for (const auto& f : frames) {
        const std::vector<uint8_t> frame = WsClientFrame(f.first, Bytes(f.payload), f.masked);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    RawWrite(fd, bytes);
    ASSERT_TRUE(PumpUntil([] {
        const std::vector<Event> data = EventsOfType(3);
        return !data.empty() && data.back().bytes == Bytes("qrst");
    }));
    const std::vector<Event> data = EventsOfType(3);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].bytes, Bytes("kl"));
    EXPECT_EQ(data[0].N("message_type"), 1);
    EXPECT_EQ(data[1].bytes, Bytes("qrst"));
    EXPECT_EQ(data[1].N("message_type"), 2);
    const int32_t accepted = static_cast<int32_t>(EventsOfType(1)[0].N("socket"));
    EXPECT_EQ(g_SocketTable[accepted].socket->m_drops[DROP_UNMASKED_FRAME], 3u);
    close(fd);
}

}  // namespace
