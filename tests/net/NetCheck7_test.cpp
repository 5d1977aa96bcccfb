// Hostile peers of the socket layer, the server and the wallpaper host link:
// what each leaves behind when it misbehaves on purpose.
#include <string>

#include "NetTestUtil.h"
#include "net/Net_Wallpaper.h"
#include "platform/Console.h"

using namespace net_test;

namespace {

int64_t s_check7Now = 0;
int64_t Check7Clock() { return s_check7Now; }

struct NetCheck7Link : NetTest {
    int listener = -1;
    int32_t port = 0;
    void SetUp() override
    {
        NetTest::SetUp();
        NetworkManager_Free();
        s_check7Now = 0;
        g_pNetClock = Check7Clock;
    }
    void TearDown() override
    {
        NetworkManager_Free();
        if (listener >= 0) close(listener);
        NetTest::TearDown();
    }
    // The link started against a host listening here; the host's end, or -1.
    int Check7Accept()
    {
        listener = LoopbackSocket(SOCK_STREAM, &port);
        setenv("OSTREL_WALLPAPER_PORT", std::to_string(port).c_str(), 1);
        NetworkManager_Init();
        unsetenv("OSTREL_WALLPAPER_PORT");
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return -1;
        const int fd = accept(listener, nullptr, nullptr);
        NetworkManager* link = NetworkManager_Get();
        EXPECT_TRUE(PumpUntil([&] {
            NetworkManager_Process(link);
            return link->connected;
        }));
        return fd;
    }
};

struct NetCheck7Server : NetTest {};

}  // namespace

// A host that stops reading: a packet the socket took only some bytes of is
// no packet, and the bytes after it would be read as its rest. The link
// closes, so that the next ping time starts a stream in step again.
TEST_F(NetCheck7Link, APacketCutShortClosesTheLink)
{
    const int host = Check7Accept();
    ASSERT_GE(host, 0);
    NetworkManager* link = NetworkManager_Get();
    const int small = 4096;
    setsockopt(host, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    setsockopt(link->socket->m_handle, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    link->socket->m_sendTimeout = 1;  // a short wait for room
    const std::string text(kWallpaperMaxText, ' ');
    const uint32_t closes = link->closes;
    const int32_t r = NetworkManager_Send(link, text.data(), static_cast<int32_t>(text.size()));
    ASSERT_LT(r, static_cast<int32_t>(text.size()) + 4) << "the socket took the whole packet";
    EXPECT_EQ(link->socket, nullptr);
    EXPECT_FALSE(link->connected);
    EXPECT_EQ(link->closes, closes + 1);
    close(host);
}

// The upgrade reader takes lines ended by a lone line feed as well; a request
// written that way must be seen to end at its blank line, or it is never answered.
TEST_F(NetCheck7Server, AnUpgradeRequestOfBareLineFeedsIsAnswered)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, true);
    const int fd = RawConnect(PortOf(server));
    RawWrite(fd, Bytes("GET / HTTP/1.1\nHost: localhost\nUpgrade: websocket\nConnection: Upgrade\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\n\n"));
    const std::vector<uint8_t> reply = RawRead(fd, 12);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "HTTP/1.1 101");
    EXPECT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
    close(fd);
}

// A web-socket server of ours announcing a packet longer than any may be:
// what follows it is out of step, so our client closes the connection as a
// TCP socket does, rather than going on and cutting packets from the middle.
TEST_F(NetCheck7Server, AnImpossibleLengthFromAWebSocketServerEndsTheConnection)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, false);
    const int32_t client = NewSocket(SOCKET_WS);
    ASSERT_EQ(g_SocketTable[client].socket->ConnectWrap(
                  ("ws://127.0.0.1:" + std::to_string(PortOf(server))).c_str(), 0, true),
              0);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
    zbSocket* accepted = g_SocketTable[static_cast<int32_t>(EventsOfType(1)[0].N("socket"))].socket;
    std::vector<uint8_t> impossible;
    PutLE(impossible, kNetPacketMagic);
    PutLE(impossible, 12);
    PutLE(impossible, 0x7FFFFFF0u);
    impossible.resize(20, 'x');
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    EXPECT_EQ(accepted->SendWebSocket(impossible.data(), 20, false, false), 20);
    const std::vector<uint8_t> after = Framed(Bytes("after"));
    EXPECT_EQ(accepted->SendWebSocket(after.data(), static_cast<int32_t>(after.size()), false, false),
              static_cast<int32_t>(after.size()));
    const bool closed = PumpUntil([] { return !EventsOfType(2).empty(); });
    g_pErrorConsole = saved;
    EXPECT_TRUE(closed);
    EXPECT_EQ(g_SocketTable[client].socket->m_drops[DROP_OVERSIZE], 1u);
    EXPECT_TRUE(EventsOfType(3).empty());
}
