// A script's web-socket client socket against a small server of the test's
// own on loopback that answers the upgrade oddly or sends frames the client
// may not take.
#include <string>
#include <vector>

#include "NetBuiltinTest.h"
#include "sys/websocket/SysWebSocket.h"

using namespace net_test;

namespace {

struct Ck39WskClient : NetServerTest {
    std::string request;

    int32_t Ck39WskConnect()
    {
        const int32_t s = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_WS)}));
        const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
        EXPECT_EQ(Call("network_connect_raw_async", {N(s), S(url.c_str()), N(0)}), s);
        return s;
    }
    bool Ck39WskAccept()
    {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return false;
        peer = accept(listener, nullptr, nullptr);
        size_t headEnd = 0, bodyLength = 0;
        return ReadHttpRequest(peer, &request, &headEnd, &bodyLength);
    }
    std::string Ck39WskKey() const
    {
        const std::string name = "\r\nSec-WebSocket-Key: ";
        const size_t at = request.find(name);
        if (at == std::string::npos) return {};
        const size_t start = at + name.size();
        return request.substr(start, request.find("\r\n", start) - start);
    }
    void Ck39WskSend(const std::string& bytes) { send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
};

// The accept value was read up to the end of its line, blanks after it
// included, and compared whole: a server that put a blank or a tab around
// the value (which HTTP allows) had its right answer refused and the
// connect failed. The blanks around a header value are not part of it.
TEST_F(Ck39WskClient, TheAcceptValueIsReadWithoutTheBlanksAroundIt)
{
    const struct {
        const char* name;
        const char* before;
        const char* after;
        bool connects;
    } cases[] = {
        {"plain", " ", "", true},
        {"blanks after", " ", "  ", true},
        {"a tab after", " ", "\t", true},
        {"a tab before", "\t", "", true},
        {"no blank", "", "", true},
        {"blanks inside", " ", " x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        request.clear();
        const int32_t s = Ck39WskConnect();
        ASSERT_TRUE(Ck39WskAccept());
        Ck39WskSend("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Accept:" +
                    std::string(c.before) + WebSocket_ClientAcceptValue(Ck39WskKey()) + c.after + "\r\n\r\n");
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(4).empty(); }));
        EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), c.connects ? 1 : 0);
        close(peer);
        peer = -1;
        Call("network_destroy", {N(s)});
    }
}

// A server's frame that announces more than a message may hold ends the
// connection at its header, before any of its bytes are waited for, and
// nothing of it reaches the game.
TEST_F(Ck39WskClient, AFrameAnnouncingMoreThanAMessageMayHoldEndsTheConnection)
{
    const struct {
        const char* name;
        uint64_t length;
    } cases[] = {
        {"one byte over", kWebSocketMaxMessage + 1},
        {"a terabyte", uint64_t(1) << 40},
        {"the top bit set", (uint64_t(1) << 63) + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        console.Clear();
        request.clear();
        const int32_t s = Ck39WskConnect();
        ASSERT_TRUE(Ck39WskAccept());
        Ck39WskSend("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Accept: " +
                    WebSocket_ClientAcceptValue(Ck39WskKey()) + "\r\n\r\n");
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(4).empty(); }));
        ASSERT_EQ(EventsOfType(4)[0].N("succeeded"), 1);
        std::string frame = "\x82\x7f";
        for (int i = 7; i >= 0; --i) frame += static_cast<char>(c.length >> (8 * i));
        frame += "the start of it";
        Ck39WskSend(frame);
        ASSERT_TRUE(PumpUntil([&] { return Text().find("Lost connection") != std::string::npos; })) << Text();
        EXPECT_NE(Text().find("Socket(" + std::to_string(s) + "): WebSocket message too long, closing"),
                  std::string::npos)
            << Text();
        for (int i = 0; i < 10; ++i) Network_Update();
        EXPECT_TRUE(EventsOfType(3).empty());
        close(peer);
        peer = -1;
        Call("network_destroy", {N(s)});
    }
}

}  // namespace
