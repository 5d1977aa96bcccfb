// A server whose clients would need a table entry when every entry is in
// use: the client is turned away with "TX:BYE" and counted nowhere, and an
// entry freed later is taken by the next client.
#include <string>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

namespace Ck47NetServer {

using namespace net_test;

struct Ck47NetServer : NetBuiltinTest {};

TEST_F(Ck47NetServer, AClientMetWithTheTableFullIsRefusedAndAFreedEntryIsTakenAgain)
{
    for (const char* create : {"network_create_server", "network_create_server_raw"}) {
        SCOPED_TRACE(create);
        Events().clear();
        const double server = Call(create, {N(SOCKET_TCP), N(0), N(4)});
        ASSERT_EQ(server, 0);
        zbServer* s = g_SocketTable[0].server;
        const int32_t port = s->m_listen->m_port;
        for (int32_t i = 1; i < kSocketTableSize; ++i) ASSERT_EQ(Call("network_create_socket", {N(SOCKET_TCP)}), i);
        ConsoleCapture console;
        const int refused = RawConnect(port);
        EXPECT_EQ(RawRead(refused, 6), Bytes("TX:BYE"));
        EXPECT_TRUE(RawRead(refused, 1).empty()) << "the connection ends";
        close(refused);
        EXPECT_NE(std::string(console.error.Text()).find("Client Refused: 127.0.0.1"), std::string::npos)
            << console.error.Text();
        EXPECT_EQ(s->m_clientCount, 0);
        EXPECT_TRUE(Events().empty());

        Call("network_destroy", {N(700)});
        const int taken = RawConnect(port);
        if (std::string(create) == "network_create_server") {
            ASSERT_EQ(RawRead(taken, 18).size(), 18u);
            RawWrite(taken, ClientLoginReply());
            EXPECT_EQ(RawRead(taken, 12).size(), 12u);
        }
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
        EXPECT_EQ(EventsOfType(1)[0].N("socket"), 700);
        EXPECT_EQ(s->m_clientCount, 1);
        close(taken);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
        EXPECT_EQ(EventsOfType(2)[0].N("socket"), 700);
        EXPECT_FALSE(g_SocketTable[700].inUse);
        Network_FreeAllSockets();
    }
}

}  // namespace Ck47NetServer
