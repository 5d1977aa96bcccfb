// The handshake over a web socket takes each of its messages as one web-socket
// message of exactly its size: a server of ours played by a plain socket that
// upgrades the connection and then sends the messages cut as each case says.
#include "NetTestUtil.h"
#include "platform/Console.h"

using namespace net_test;

namespace {

// Serves one connection on `listener`: answers the upgrade request, then
// sends each of `messages` as one binary frame, and holds the connection
// until the client closes it.
void ServeUpgradeThenSend(int listener, const std::vector<std::vector<uint8_t>>& messages)
{
    // Runs on its own thread, because the client's ConnectWrap waits for the whole handshake
    // before it returns.
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    std::string request;
    char c;
    while (request.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1) request += c;
    std::string key;
    const size_t at = request.find("Sec-WebSocket-Key: ");
    // The 19 skips the header name with its colon and space; the key runs from there to the end of
    // that line.
    if (at != std::string::npos) key = request.substr(at + 19, request.find("\r\n", at) - at - 19);
    const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Accept: " +
                              WebSocket_AcceptValue(key) + "\r\n\r\n";
    send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    for (const std::vector<uint8_t>& m : messages) {
        // The longest message is the greeting and answer together, 18 + 12 = 30 bytes, so it fits
        // with its frame header. The capacity goes in as the room available and comes back as the
        // frame's length, which is what gets sent.
        uint8_t frame[64];
        int32_t capacity = sizeof frame;
        if (!WebSocketFrame_Write(frame, capacity, m.data(), static_cast<int32_t>(m.size()), false)) break;
        send(fd, frame, static_cast<size_t>(capacity), MSG_NOSIGNAL);
    }
    // The client's own frames are read and dropped. Closing with unread bytes could reset the
    // connection and lose messages the client has not read yet; the poll limits each wait to 5 s.
    char sink[256];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 5000) == 1 && recv(fd, sink, sizeof sink, 0) > 0) {
    }
    close(fd);
}

// The bytes from `from` up to but not including `to`, so 0..9 and 9..18 join without overlap.
std::vector<uint8_t> Cut(const std::vector<uint8_t>& d, size_t from, size_t to)
{
    return std::vector<uint8_t>(d.begin() + static_cast<std::ptrdiff_t>(from), d.begin() + static_cast<std::ptrdiff_t>(to));
}

struct WebSocketHandshakeTest : NetTest {};

TEST_F(WebSocketHandshakeTest, EachHandshakeMessageMustBeOneWebSocketMessage)
{
    const std::vector<uint8_t> greeting(kNetGreeting, kNetGreeting + kNetGreetingSize);
    std::vector<uint8_t> answer;
    PutLE(answer, kServerSignature1);
    PutLE(answer, kServerSignature2);
    PutLE(answer, 12);
    std::vector<uint8_t> both = greeting;
    both.insert(both.end(), answer.begin(), answer.end());
    // Each failing case sends the same bytes in the same order as the good one. Only the message
    // borders differ: the greeting split 9 + 9, both messages joined, or the answer split 6 + 6. A
    // reader that treated the connection as a plain byte stream would accept them all.
    const struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> messages;
        int32_t result;
        const char* line;
    } cases[] = {
        {"greeting and answer", {greeting, answer}, 0, "Handshake completed."},
        {"the greeting in two messages", {Cut(greeting, 0, 9), Cut(greeting, 9, 18), answer}, -1,
         "Handshake step 1 failed (format mismatch)"},
        {"greeting and answer in one message", {both}, -1, "Handshake step 1 failed (format mismatch)"},
        {"the answer in two messages", {greeting, Cut(answer, 0, 6), Cut(answer, 6, 12)}, -1,
         "Handshake step 2 failed (format mismatch)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t port = 0;
        const int listener = LoopbackSocket(SOCK_STREAM, &port);
        // The listener is already listening, so it does not matter whether the thread reaches
        // accept before the client connects.
        std::thread server(ServeUpgradeThenSend, listener, c.messages);
        TErrStreamConsole console;
        tagIConsole* saved = g_pErrorConsole;
        g_pErrorConsole = &console;
        const int32_t client = NewSocket(SOCKET_WS);
        const std::string url = "ws://127.0.0.1:" + std::to_string(port);
        const int32_t r = g_SocketTable[client].socket->ConnectWrap(url.c_str(), 0, true);
        // Must be read before the socket is destroyed below.
        const bool clientGone = g_SocketTable[client].socket->m_wsClient == nullptr;
        // Destroying the socket ends the connection and with it the server's read loop; joining
        // first would hold the test until that loop's 5 s wait ran out.
        Network_DestroySocket(client);
        server.join();
        g_pErrorConsole = saved;
        close(listener);
        EXPECT_EQ(r, c.result);
        // A failed handshake drops the web-socket client, a completed one keeps it.
        EXPECT_EQ(clientGone, c.result != 0);
        EXPECT_NE(std::string(console.Text()).find(c.line), std::string::npos) << console.Text();
    }
}

}  // namespace
