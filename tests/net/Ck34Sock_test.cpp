// Web-socket client sockets seen from outside over loopback: what the
// request of the upgrade carries of the texts a game gives it.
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
        Call("network_set_config", {N(0), N(300)});
        const int32_t s = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_WS)}));
        Call("network_set_config", {N(5), N(s), S(c.protocol)});
        const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
        // No server answers: the connect fails either way, after its wait.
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

}  // namespace
