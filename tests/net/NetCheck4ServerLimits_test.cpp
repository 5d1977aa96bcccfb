// What network_create_server refuses before it takes an entry: a client
// limit above 1,014 or below 1, and the socket kinds it has no server for.
#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

// Checks both sides of the limits on a server's client count, and that a refusal leaves the socket
// table as it was. Each row calls the built-in once, then expects either -1 with a line on the
// release console or a live server at index 0. Rows share the table, so a server that is made is
// destroyed before the next row runs.
struct ServerLimitsTest : NetBuiltinTest {
};

TEST_F(ServerLimitsTest, RefusedLimitsAndKindsTakeNoEntry)
{
    struct Case {
        int32_t type;
        int32_t maxClients;
        const char* report;  // null: the server is made
    } cases[] = {
        {SOCKET_TCP, 1015, "Maximum number of clients for server must be less than 1014 on this platform"},
        {SOCKET_TCP, 0, "Maximum number of clients for server cannot be less than 1"},
        {SOCKET_TCP, -5, "Maximum number of clients for server cannot be less than 1"},
        {SOCKET_BLUETOOTH, 4, "Error: Bluetooth not yet implemented"},
        {SOCKET_WSS, 4, "Error: WSS not yet implemented"},
        {SOCKET_TCP, 1014, nullptr},
        {SOCKET_TCP, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.maxClients));
        ConsoleCapture console;
        const int32_t index =
            static_cast<int32_t>(Call("network_create_server", {N(c.type), N(0), N(c.maxClients)}));
        if (c.report) {
            EXPECT_EQ(index, -1);
            EXPECT_NE(console.release.m_text.find(c.report), std::string::npos) << console.release.m_text;
            EXPECT_FALSE(g_SocketTable[0].inUse);
        } else {
            // Index 0 again on each success shows that neither the refusals nor the servers
            // destroyed earlier still hold the first entry.
            ASSERT_EQ(index, 0);
            EXPECT_EQ(g_SocketTable[0].server->m_maxClients, c.maxClients);
            Call("network_destroy", {N(index)});
        }
        // Cleared so that a refusal's abort request does not carry over into the next row.
        g_ErrorAbortRequested = false;
    }
}

}  // namespace
