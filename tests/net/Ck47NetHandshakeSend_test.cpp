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
    for (const char* send : {"network_send_packet", "network_send_raw"}) {
        SCOPED_TRACE(send);
        Events().clear();
        ConsoleCapture console;
        const double server = Call("network_create_server", {N(SOCKET_TCP), N(0), N(4)});
        ASSERT_GE(server, 0);
        const int32_t port = g_SocketTable[static_cast<int32_t>(server)].server->m_listen->m_port;
        const double s = Call("network_create_socket", {N(SOCKET_TCP)});
        ASSERT_EQ(Call("network_connect_async", {N(s), S("127.0.0.1"), N(port)}), s);
        // One step: the server greets, the connection is made and the
        // handshake begins; the game's code runs before the next step.
        Network_Update();
        ASSERT_TRUE(EventsOfType(4).empty());
        EXPECT_LT(Call(send, {N(s), N(buffer), N(4)}), 0);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(4).empty(); })) << console.error.Text();
        EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), 1) << console.error.Text();
        EXPECT_EQ(std::string(console.error.Text()).find("login failed"), std::string::npos) << console.error.Text();
        // Once made, the connection carries the game's packets.
        ASSERT_EQ(Call("network_send_packet", {N(s), N(buffer), N(4)}), 16);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); })) << console.error.Text();
        EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("ping"));
        Call("network_destroy", {N(s)});
        Call("network_destroy", {N(server)});
    }
    Buffer_Free(buffer);
}

}  // namespace Ck47NetHandshakeSend
