// The debugger link and its code services at their edges: a debug server
// opened to other machines and the game after it, and the bytecode listing of
// numbers whose digits fill more than a short line.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkLines.h"
#include "net/Net_Socket.h"
#include "net/Net_Table.h"

namespace Ck44Debug {

struct Ck44DebugLinkServer : ::testing::Test {
    bool savedAll = g_NetSettings.allInterfaces;
    void SetUp() override
    {
        Network_Init();
        Debug_LinkReset();
    }
    void TearDown() override
    {
        Debug_LinkReset();
        g_NetSettings.allInterfaces = savedAll;
    }
};

// A debug server named an address off loopback answers peers from other
// machines, and so does every listener of that game; the game's end takes the
// switch back, so that the next game of the process (a follow-on game, whose
// command line names only its file) refuses them again. A switch that was
// already on (the environment's) stays on.
TEST_F(Ck44DebugLinkServer, RemoteDebugServerLeavesTheNextGameRefusingOtherMachines)
{
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "switch on before" : "switch off before");
        g_NetSettings.allInterfaces = before;
        ConsoleCapture consoles;
        ASSERT_TRUE(Debug_LinkStart(0, "0.0.0.0", 0));
        EXPECT_NE(std::string(consoles.error.Text()).find("WARNING: the debug server listens"), std::string::npos);
        EXPECT_TRUE(g_NetSettings.allInterfaces) << "this game answers other machines";
        Debug_LinkReset();  // the game's end
        EXPECT_EQ(g_NetSettings.allInterfaces, before);
    }
}

std::vector<uint8_t> Ck44DebugPushDouble(double d)
{
    std::vector<uint8_t> code(12);
    const uint32_t word = 0xC0000000u;  // push, first type double
    memcpy(code.data(), &word, 4);
    memcpy(code.data() + 4, &d, 8);
    return code;
}

// A double operand is listed with all its "%f" digits, however many: the
// largest has 309 before the point.
TEST(Ck44DebugListing, DoubleOperandKeepsAllItsDigits)
{
    for (const double d : {1e300, -DBL_MAX, 2.5}) {
        SCOPED_TRACE(d);
        const std::vector<uint8_t> code = Ck44DebugPushDouble(d);
        int32_t next = 0;
        const std::string line = Debug_ListInstruction(code.data(), static_cast<int32_t>(code.size()), 0, &next);
        EXPECT_EQ(next, 12);
        char expected[400];
        snprintf(expected, sizeof expected, "%f", d);
        ASSERT_GE(line.size(), 57u);
        EXPECT_EQ(line.substr(57), expected);
    }
}

}  // namespace Ck44Debug
