// Network built-ins called as game code calls them, on loopback: the largest
// packet the framing takes, over web sockets and past it.
#include <string>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct Check17Net : NetBuiltinTest {
    // A server of the kind and one of our sockets connected to it (handshake
    // included); the accepted socket's index.
    void Check17Connect(int32_t kind, double& server, double& client, double& accepted)
    {
        server = Call("network_create_server", {N(kind), N(0), N(4)});
        ASSERT_GE(server, 0);
        const int32_t port = g_SocketTable[static_cast<int32_t>(server)].server->m_listen->m_port;
        client = Call("network_create_socket", {N(kind)});
        const std::string url = kind == SOCKET_WS ? "ws://127.0.0.1:" + std::to_string(port) : "127.0.0.1";
        ASSERT_EQ(Call("network_connect", {N(client), S(url.c_str()), N(kind == SOCKET_WS ? 0 : port)}), 0);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
        accepted = EventsOfType(1)[0].N("socket");
    }
    // A buffer of size used bytes, each its offset's low byte.
    static int32_t Check17Buffer(int32_t size)
    {
        const int32_t buffer = Buffer_Create(size, buffer_fixed, 1);
        IBuffer* b = Buffer_Get(buffer);
        for (int32_t i = 0; i < size; ++i) b->Data()[i] = static_cast<uint8_t>(i);
        b->m_usedSize = size;
        return buffer;
    }
};

}  // namespace

// A packet of the largest size the framing takes goes over a web socket
// both ways: the message carrying it (packet and header) is one our client
// and our server read, as a stream socket reads the packet itself.
TEST_F(Check17Net, TheLargestPacketGoesOverAWebSocketBothWays)
{
    double server = -1, client = -1, accepted = -1;
    Check17Connect(SOCKET_WS, server, client, accepted);
    const int32_t size = static_cast<int32_t>(kNetMaxPacket);
    const int32_t buffer = Check17Buffer(size);
    for (double from : {client, accepted}) {
        SCOPED_TRACE(from == client ? "from the client" : "from the server");
        Events().clear();
        EXPECT_EQ(Call("network_send_packet", {N(from), N(buffer), N(size)}), size);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty() || !EventsOfType(2).empty(); }));
        EXPECT_TRUE(EventsOfType(2).empty());
        ASSERT_EQ(EventsOfType(3).size(), 1u);
        const Event data = EventsOfType(3)[0];
        EXPECT_EQ(data.N("id"), from == client ? accepted : client);
        ASSERT_EQ(data.bytes.size(), static_cast<size_t>(size));
        EXPECT_TRUE(memcmp(data.bytes.data(), Buffer_Get(buffer)->Data(), data.bytes.size()) == 0);
    }
    Buffer_Free(buffer);
}

// A framed packet longer than that is one no peer of ours would take: the
// send fails with its line and the connection goes on, on a stream socket, a
// web socket and a connection a server accepted alike.
TEST_F(Check17Net, AFramedPacketPastTheLargestIsRefusedAndTheConnectionStays)
{
    const int32_t size = static_cast<int32_t>(kNetMaxPacket) + 1;
    const int32_t big = Check17Buffer(size);
    const int32_t small = Check17Buffer(5);
    for (int32_t kind : {SOCKET_TCP, SOCKET_WS}) {
        double server = -1, client = -1, accepted = -1;
        Check17Connect(kind, server, client, accepted);
        for (double from : {client, accepted}) {
            SCOPED_TRACE(std::to_string(kind) + (from == client ? " from the client" : " from the server"));
            Events().clear();
            ConsoleCapture console;
            EXPECT_EQ(Call("network_send_packet", {N(from), N(big), N(size)}), -1);
            EXPECT_NE(std::string(console.error.Text()).find("over the 16777216 a packet may hold; not sent"), std::string::npos)
                << console.error.Text();
            EXPECT_GT(Call("network_send_packet", {N(from), N(small), N(5)}), 0);
            ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty() || !EventsOfType(2).empty(); }));
            for (int i = 0; i < 3; ++i) Network_Update();
            EXPECT_TRUE(EventsOfType(2).empty());
            ASSERT_EQ(EventsOfType(3).size(), 1u);
            EXPECT_EQ(EventsOfType(3)[0].bytes, (std::vector<uint8_t>{0, 1, 2, 3, 4}));
        }
        Call("network_destroy", {N(client)});
        Call("network_destroy", {N(server)});
    }
    Buffer_Free(big);
    Buffer_Free(small);
}
