// network_create_server given a type number no socket type has: refused
// with a line saying so, like the platform types that open no socket, and
// no table entry kept.
#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct Check28Sock_ServerTypes : NetBuiltinTest {};

TEST_F(Check28Sock_ServerTypes, ATypeWithoutASocketIsRefusedWithALine)
{
    struct Case {
        int32_t type;
        const char* line;
    } cases[] = {
        {8, "Error: Can't open main server socket (no socket type 8)"},
        {100, "Error: Can't open main server socket (no socket type 100)"},
        {3, "Error: Can't open main server socket"},
        {5, "Error: Can't open main server socket"},
        {-1, "Error: Can't open main server socket"},
    };
    for (const Case& c : cases) {
        for (const char* name : {"network_create_server", "network_create_server_raw"}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(c.type));
            ConsoleCapture console;
            EXPECT_EQ(Call(name, {N(c.type), N(0), N(4)}), -1);
            EXPECT_NE(console.error.m_text.find(c.line), std::string::npos) << console.error.m_text;
            EXPECT_FALSE(g_SocketTable[0].inUse);
        }
    }
    // The entry the refusals left free takes the next server.
    EXPECT_EQ(Call("network_create_server", {N(SOCKET_TCP), N(0), N(4)}), 0);
}

}  // namespace
