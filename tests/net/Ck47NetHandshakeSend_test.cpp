// Sends on a socket whose asynchronous connect is still in the engine's
// handshake with a server of ours: the server reads the first bytes after
// its greeting as the login reply, so a packet sent before it would be taken
// for a wrong login and cost the connection.
#include <string>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

namespace Ck47NetHandshakeSend {

using namespace net_test;

struct Ck47NetHandshakeSend : NetBuiltinTest {};

TEST_F(Ck47NetHandshakeSend, SendsBeforeTheHandshakeEndsFailAndTheConnectionIsMade)
{
    const int32_t buffer = Buffer_Create(4, buffer_fixed, 1);
    Buffer_WriteBytesByIndex(buffer, reinterpret_cast<const uint8_t*>("ping"), 4);
    for (const int32_t kind : {SOCKET_TCP, SOCKET_WS}) {
        for (const char* send : {"network_send_packet", "network_send_raw"}) {
            SCOPED_TRACE(std::to_string(kind) + " " + send);
            Events().clear();
            ConsoleCapture console;
            const double server = Call("network_create_server", {N(kind), N(0), N(4)});
            ASSERT_GE(server, 0);
            const int32_t port = g_SocketTable[static_cast<int32_t>(server)].server->m_listen->m_port;
            const double s = Call("network_create_socket", {N(kind)});
            const std::string url = kind == SOCKET_WS ? "ws://127.0.0.1:" + std::to_string(port) : "127.0.0.1";
            ASSERT_EQ(Call("network_connect_async", {N(s), S(url.c_str()), N(kind == SOCKET_WS ? 0 : port)}), s);
            // The steps until the connection is made and the handshake has
            // begun (the server has greeted); the game's code runs before
            // the next step.
            const zbSocket* socket = g_SocketTable[static_cast<int32_t>(s)].socket;
            ASSERT_TRUE(PumpUntil([&] { return socket->m_handshakeRunning || !EventsOfType(4).empty(); }));
            ASSERT_TRUE(EventsOfType(4).empty()) << console.error.Text();
            EXPECT_LT(Call(send, {N(s), N(buffer), N(4)}), 0);
            ASSERT_TRUE(PumpUntil([] { return !EventsOfType(4).empty(); })) << console.error.Text();
            EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), 1) << console.error.Text();
            EXPECT_EQ(std::string(console.error.Text()).find("login failed"), std::string::npos)
                << console.error.Text();
            // Once made, the connection carries the game's packets.
            ASSERT_GT(Call("network_send_packet", {N(s), N(buffer), N(4)}), 0);
            ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); })) << console.error.Text();
            EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("ping"));
            Call("network_destroy", {N(s)});
            Call("network_destroy", {N(server)});
        }
    }
    Buffer_Free(buffer);
}

}  // namespace Ck47NetHandshakeSend
