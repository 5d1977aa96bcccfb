// The connect built-ins given an index that names no socket of its own (out
// of range, freed, or a server's entry): each fails without touching the
// table, and the waiting forms never answer with an index.
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct ConnectIndexTest : NetBuiltinTest {
};

TEST_F(ConnectIndexTest, AnIndexWithoutASocketFailsEveryConnect)
{
    int32_t port = 0;
    const int listener = LoopbackSocket(SOCK_STREAM, &port);
    // Index 0 is a live socket: an answer of 0 would name it.
    const int32_t live = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    ASSERT_EQ(live, 0);
    const int32_t server = static_cast<int32_t>(Call("network_create_server", {N(SOCKET_TCP), N(0), N(4)}));
    ASSERT_GE(server, 0);
    const int32_t gone = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    Call("network_destroy", {N(gone)});
    for (const char* name :
         {"network_connect", "network_connect_raw", "network_connect_async", "network_connect_raw_async"}) {
        for (int32_t index : {gone, server, 1024, 5000}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(index));
            g_ErrorFlag = false;
            EXPECT_LT(Call(name, {N(index), S("127.0.0.1"), N(port)}), 0);
            EXPECT_FALSE(g_ErrorFlag);
        }
    }
    EXPECT_FALSE(g_SocketTable[gone].inUse);
    EXPECT_EQ(g_SocketTable[live].socket->m_handle, -1);
    ASSERT_TRUE(PumpUntil([] { return true; }));
    EXPECT_TRUE(Events().empty());
    close(listener);
}

}  // namespace
