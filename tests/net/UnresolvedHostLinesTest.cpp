// Connects and datagram sends to a host name that gives no address fail as
// before, and each says so on the console: a raw connect or a datagram send
// used to fail without a word.
#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct Check28Sock_UnresolvedHosts : NetBuiltinTest {};

TEST_F(Check28Sock_UnresolvedHosts, EveryConnectAndSendToANameWithoutAnAddressSaysSo)
{
    const char* const host = "no-such-host.invalid";
    const int32_t tcp = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    const int32_t udp = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_UDP)}));
    ASSERT_GE(tcp, 0);
    ASSERT_GE(udp, 0);
    const int32_t buffer = Buffer_Create(8, buffer_fixed, 1);
    Buffer_Get(buffer)->m_usedSize = 8;
    struct Case {
        const char* name;
        std::vector<RValue> args;
        int32_t socket;
    };
    std::vector<Case> cases;
    for (const char* name :
         {"network_connect", "network_connect_raw", "network_connect_async", "network_connect_raw_async"})
        cases.push_back({name, {N(tcp), S(host), N(6510)}, tcp});
    for (const char* name : {"network_send_udp", "network_send_udp_raw"})
        cases.push_back({name, {N(udp), S(host), N(6510), N(buffer), N(8)}, udp});
    const std::string line = std::string(": Cannot resolve ") + host;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        EXPECT_LT(Call(c.name, std::move(c.args)), 0);
        EXPECT_NE(console.error.m_text.find("Socket(" + std::to_string(c.socket) + ")" + line), std::string::npos)
            << console.error.m_text;
    }
    // The sockets stay usable and nothing was posted.
    EXPECT_TRUE(g_SocketTable[tcp].inUse);
    EXPECT_TRUE(g_SocketTable[udp].inUse);
    ASSERT_TRUE(PumpUntil([] { return true; }));
    EXPECT_TRUE(Events().empty());
    Buffer_Free(buffer);
}

}  // namespace
