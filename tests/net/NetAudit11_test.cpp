// Peers that come and go: a server destroyed while its clients are still
// connected and made again on its port.
#include <string>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct NetAudit11 : NetBuiltinTest {
    // Whether the server entry has taken a client (greeted it, for a
    // server that greets), its count being up.
    static bool Audit11Accepted(double server)
    {
        return g_SocketTable[static_cast<int32_t>(server)].server->m_clientCount == 1;
    }
};

}  // namespace

// The connections the old server accepted wind down after it is gone while
// their peers keep their ends open; the port is free for a new server at
// once, which takes new clients.
TEST_F(NetAudit11, AServerDestroyedWithClientsConnectedStartsAgainOnItsPort)
{
    const struct {
        const char* builtin;
        int32_t type;
    } cases[] = {
        {"network_create_server_raw", SOCKET_TCP},
        {"network_create_server", SOCKET_TCP},
        {"network_create_server_raw", SOCKET_WS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.builtin) + " " + std::to_string(c.type));
        Events().clear();
        const double first = Call(c.builtin, {N(c.type), N(0), N(4)});
        ASSERT_GE(first, 0);
        const int32_t port = g_SocketTable[static_cast<int32_t>(first)].server->m_listen->m_port;
        const int old = RawConnect(port);
        // Accepted (greeted, for the server that greets) before it goes.
        ASSERT_TRUE(PumpUntil([&] { return Audit11Accepted(first); }));
        Call("network_destroy", {N(first)});

        const double again = Call(c.builtin, {N(c.type), N(port), N(4)});
        ASSERT_GE(again, 0) << "the port was refused";
        const int fresh = RawConnect(port);
        EXPECT_TRUE(PumpUntil([&] { return Audit11Accepted(again); }));
        Call("network_destroy", {N(again)});
        close(old);
        close(fresh);
    }
}
