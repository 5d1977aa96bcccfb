// Our web-socket client against servers that misbehave: one that accepts the
// connection and never answers the TLS greeting, and one that refuses the
// upgrade with an HTTP error and a body.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "NetTestUtil.h"
#include "platform/Console.h"
#include "sys/websocket/SysWebSocket.h"

using namespace net_test;

namespace {

// A loopback TCP server that accepts one connection and then either says
// nothing or writes its answer once the request has arrived; it holds the
// connection open until it is destroyed.
struct SilentOrAnsweringPeer {
    int listener = -1;
    int32_t port = 0;
    std::string answer;  // empty: never says anything
    std::atomic<bool> stop{false};
    std::thread worker;

    explicit SilentOrAnsweringPeer(std::string reply) : answer(std::move(reply))
    {
        listener = LoopbackSocket(SOCK_STREAM, &port);
        worker = std::thread([this] { Run(); });
    }
    ~SilentOrAnsweringPeer()
    {
        stop = true;
        worker.join();
        close(listener);
    }
    void Run()
    {
        int client = -1;
        while (!stop && client < 0) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 10) == 1) client = accept(listener, nullptr, nullptr);
        }
        std::string request;
        while (!stop && client >= 0) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 10) != 1) continue;
            char chunk[1024];
            const ssize_t r = recv(client, chunk, sizeof chunk, 0);
            if (r <= 0) break;
            request.append(chunk, static_cast<size_t>(r));
            if (!answer.empty() && request.find("\r\n\r\n") != std::string::npos) {
                send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
                answer.clear();
            }
        }
        if (client >= 0) close(client);
    }
};

WebSocketUrl UrlOf(int32_t port, bool secure)
{
    WebSocketUrl url;
    url.secure = secure ? 1 : 0;
    url.host = "127.0.0.1";
    url.port = port;
    return url;
}

TEST(WebSocketClientCheck, TlsGreetingNeverAnsweredFailsAtTheConnectTimeOut)
{
    SilentOrAnsweringPeer peer("");
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    {
        WebSocketClient client(3, UrlOf(peer.port, true), "", 200);
        EXPECT_EQ(client.WaitConnected(20000), WebSocketClient::FAILED);
    }
    // A client destroyed while its TLS greeting waits on a silent peer (a
    // 50 s time-out) lets go at once instead of holding the game thread.
    {
        WebSocketClient client(4, UrlOf(peer.port, true), "", 50000);
        EXPECT_EQ(client.WaitConnected(50), WebSocketClient::CONNECTING);
    }
    g_pErrorConsole = saved;
    EXPECT_NE(std::string(console.Text()).find("Socket(3): TLS connection to 127.0.0.1 refused (timed out)"),
              std::string::npos)
        << console.Text();
}

TEST(WebSocketClientCheck, RefusedUpgradeWritesTheCodeAndTheBodyLineByLine)
{
    SilentOrAnsweringPeer peer(
        "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 20\r\n\r\nno such path\r\nhere\r\n");
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    {
        WebSocketClient client(5, UrlOf(peer.port, false), "", 5000);
        EXPECT_EQ(client.WaitConnected(20000), WebSocketClient::FAILED);
    }
    g_pErrorConsole = saved;
    const std::string text = console.Text();
    const size_t code = text.find("Socket(5): Bad HTTP response code from server (404)\n");
    const size_t first = text.find("Socket(5): no such path\n");
    const size_t second = text.find("Socket(5): here\n");
    ASSERT_NE(code, std::string::npos) << text;
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(code, first);
    EXPECT_LT(first, second);
}

}  // namespace
