// A web-socket server of ours seen from outside over loopback: a client that
// sends pings and never reads the pongs, and an upgrade request that runs
// past the longest one waited for.
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct Ck39WskServer : NetBuiltinTest {
    static int32_t Ck39WskPort(int32_t server) { return g_SocketTable[server].server->m_listen->m_port; }

    // A raw client of a raw web-socket server, its upgrade answered; the
    // index of the socket the server accepted for it.
    static int Ck39WskUpgraded(int32_t server, int32_t* accepted)
    {
        const int fd = RawConnect(Ck39WskPort(server));
        RawWrite(fd, Bytes("GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n"));
        EXPECT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 1; }));
        *accepted = EventsOfType(1).empty() ? -1 : static_cast<int32_t>(EventsOfType(1)[0].N("socket"));
        const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
        EXPECT_EQ(RawRead(fd, answer.size()), Bytes(answer));
        return fd;
    }
};

// Every ping was answered at once, whatever became of the answer: with a
// client that sends pings and reads nothing, each pong that found the
// connection full waited out the send time-out and the next one began
// waiting again, so one read of pings held the game for as many time-outs
// as it held pings. A pong that cannot go out now ends the connection, with
// its disconnect event, and the game goes on.
TEST_F(Ck39WskServer, APingFloodFromAClientThatReadsNothingEndsTheConnection)
{
    ConsoleCapture console;
    const int32_t server = static_cast<int32_t>(Call("network_create_server_raw", {N(SOCKET_WS), N(0), N(4)}));
    ASSERT_GE(server, 0);
    int32_t accepted = -1;
    const int fd = Ck39WskUpgraded(server, &accepted);
    ASSERT_GE(accepted, 0);
    // Little room on either side, and a short send time-out on the server's side.
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    setsockopt(g_SocketTable[accepted].socket->m_handle, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    Call("network_set_timeout", {N(accepted), N(5), N(5)});

    // Pings of 100 bytes each, far more pongs than the connection holds.
    const std::vector<uint8_t> ping = WsClientFrame(0x89, std::vector<uint8_t>(100, 'p'));
    std::vector<uint8_t> flood;
    for (int i = 0; i < 20000; ++i) flood.insert(flood.end(), ping.begin(), ping.end());
    std::atomic<bool> written{false};
    std::thread writer([&] {
        size_t at = 0;
        while (at < flood.size()) {
            const ssize_t r = send(fd, flood.data() + at, flood.size() - at, MSG_NOSIGNAL);
            if (r <= 0) break;
            at += static_cast<size_t>(r);
        }
        written = true;
    });
    const bool ended = PumpUntil([] { return !EventsOfType(2).empty(); });
    shutdown(fd, SHUT_RDWR);
    writer.join();
    EXPECT_TRUE(ended);
    ASSERT_EQ(EventsOfType(2).size(), 1u);
    EXPECT_EQ(EventsOfType(2)[0].N("socket"), accepted);
    EXPECT_FALSE(g_SocketTable[accepted].inUse);
    EXPECT_NE(std::string(console.error.Text()).find("does not take its pongs"), std::string::npos)
        << console.error.Text();
    close(fd);
}

// An upgrade request still without its blank line at the longest length
// waited for was judged as it stood: with its key, connection and upgrade
// lines in that part it succeeded, and the rest of its header lines were
// then read as the client's frames, so that the first real message was
// swallowed by them. Such a request now fails the handshake with its line.
TEST_F(Ck39WskServer, AnUpgradeRequestTooLongToWaitForIsRefused)
{
    ConsoleCapture console;
    const int32_t server = static_cast<int32_t>(Call("network_create_server_raw", {N(SOCKET_WS), N(0), N(4)}));
    ASSERT_GE(server, 0);
    const int fd = RawConnect(Ck39WskPort(server));
    RawWrite(fd, Bytes("GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nCookie: " +
                       std::string(20000, 'a')));
    // The server reads all of that before the rest comes.
    for (int i = 0; i < 20; ++i) {
        Network_Update();
        usleep(2000);
    }
    std::vector<uint8_t> rest = Bytes("\r\n\r\n");
    const std::vector<uint8_t> hello = WsClientFrame(0x82, Bytes("hello"));
    rest.insert(rest.end(), hello.begin(), hello.end());
    send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    for (int i = 0; i < 20; ++i) {
        Network_Update();
        usleep(2000);
    }
    EXPECT_TRUE(EventsOfType(1).empty());
    EXPECT_TRUE(EventsOfType(3).empty());
    EXPECT_NE(std::string(console.error.Text()).find("WS handshake failed (request too long)"), std::string::npos)
        << console.error.Text();
    // The connection is closed without an answer.
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    char byte = 0;
    EXPECT_LE(recv(fd, &byte, 1, MSG_DONTWAIT), 0);
    close(fd);
}

}  // namespace
