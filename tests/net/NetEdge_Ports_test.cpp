// Ports outside 0..65535 given to the built-ins that bind, connect or send:
// each call fails with the port's line and takes no entry, and nothing
// reaches the port the number would make when cut to 16 bits.
#include "ConsoleCapture.h"
#include "LoopbackListen.h"
#include "NetBuiltinTest.h"
#include "library/Buffer_Manager.h"

using namespace net_test;

namespace {

struct PortRangeTest : NetBuiltinTest {
};

bool PortRangeLineWritten(const std::string& text, int32_t port)
{
    return text.find("port " + std::to_string(port) + " is out of range (0..65535)\n") != std::string::npos;
}

// Whether a connection waits at the listening socket.
bool PortRangeConnectionWaits(int listener)
{
    pollfd p{listener, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

TEST_F(PortRangeTest, BindsOutsideTheRangeTakeNoEntry)
{
    for (const int32_t port : {-1, 65536, 70000, INT32_MIN}) {
        for (const char* builtin : {"network_create_server", "network_create_server_raw", "network_create_socket_ext"}) {
            for (const int32_t type : {SOCKET_TCP, SOCKET_UDP}) {
                SCOPED_TRACE(std::string(builtin) + " type " + std::to_string(type) + " port " + std::to_string(port));
                ConsoleCapture console;
                const double r = std::string(builtin) == "network_create_socket_ext"
                                     ? Call(builtin, {N(type), N(port)})
                                     : Call(builtin, {N(type), N(port), N(4)});
                EXPECT_EQ(r, -1);
                EXPECT_TRUE(PortRangeLineWritten(console.error.Text(), port)) << console.error.Text();
                EXPECT_FALSE(g_SocketTable[0].inUse);
            }
        }
    }
    // Port 0 stays the port the system picks.
    const double any = Call("network_create_socket_ext", {N(SOCKET_UDP), N(0)});
    EXPECT_EQ(any, 0);
}

TEST_F(PortRangeTest, ConnectsAndSendsOutsideTheRangeReachNothing)
{
    g_NetSettings.connectTimeoutMs = 200;
    int listenPort = 0;
    const int listener = Loopback_Listen(4, &listenPort);
    int32_t peerPort = 0;
    const int peer = LoopbackSocket(SOCK_DGRAM, &peerPort);
    const int32_t buffer = Buffer_Create(8, buffer_fixed, 1);
    Buffer_WriteBytesByIndex(buffer, reinterpret_cast<const uint8_t*>("abc"), 3);

    for (const char* builtin : {"network_connect", "network_connect_raw", "network_connect_async",
                                "network_connect_raw_async"}) {
        for (const int32_t port : {listenPort + 65536, -1}) {
            SCOPED_TRACE(std::string(builtin) + " port " + std::to_string(port));
            const double s = Call("network_create_socket", {N(SOCKET_TCP)});
            ConsoleCapture console;
            EXPECT_EQ(Call(builtin, {N(s), S("127.0.0.1"), N(port)}), -1);
            EXPECT_TRUE(PortRangeLineWritten(console.error.Text(), port)) << console.error.Text();
            EXPECT_FALSE(PortRangeConnectionWaits(listener));
            Call("network_destroy", {N(s)});
        }
    }
    {
        // A web socket's explicit port is checked as well (its URL's own port
        // is read by the URL parser).
        const double s = Call("network_create_socket", {N(SOCKET_WS)});
        ConsoleCapture console;
        EXPECT_EQ(Call("network_connect_raw", {N(s), S("ws://127.0.0.1/"), N(listenPort + 65536)}), -1);
        EXPECT_TRUE(PortRangeLineWritten(console.error.Text(), listenPort + 65536)) << console.error.Text();
        EXPECT_FALSE(PortRangeConnectionWaits(listener));
        Call("network_destroy", {N(s)});
    }

    const double u = Call("network_create_socket", {N(SOCKET_UDP)});
    for (const char* builtin : {"network_send_udp", "network_send_udp_raw"}) {
        for (const int32_t port : {peerPort + 65536, peerPort - 65536}) {
            SCOPED_TRACE(std::string(builtin) + " port " + std::to_string(port));
            ConsoleCapture console;
            EXPECT_EQ(Call(builtin, {N(u), S("127.0.0.1"), N(port), N(buffer), N(3)}), -1);
            EXPECT_TRUE(PortRangeLineWritten(console.error.Text(), port)) << console.error.Text();
        }
    }
    // The same sends at the port itself arrive: only the range is refused.
    EXPECT_EQ(Call("network_send_udp_raw", {N(u), S("127.0.0.1"), N(peerPort), N(buffer), N(3)}), 3);
    uint8_t got[64];
    int datagrams = 0;
    pollfd p{peer, POLLIN, 0};
    while (poll(&p, 1, datagrams == 0 ? 2000 : 0) == 1 && recv(peer, got, sizeof got, MSG_DONTWAIT) >= 0) ++datagrams;
    EXPECT_EQ(datagrams, 1);

    Buffer_Free(buffer);
    close(peer);
    close(listener);
}

}  // namespace
