// The command line as the process entry builds it from the program's
// arguments, read back by the switch parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_Main.h"

namespace Ck45LaunchCommandLine {

// Each argument keeps its place in the list the game reads, also one that
// the dropped double quotes leave empty.
TEST(Ck45LaunchCommandLine, AnArgumentOfQuotesOnlyKeepsItsPlace)
{
    ConsoleCapture consoles;
    const struct {
        std::vector<const char*> argv;
        std::vector<std::string> tokens;
    } cases[] = {
        {{"ostrel", "\"", "second"}, {"", "second"}},
        {{"ostrel", "first", "\"\"", "third"}, {"first", "", "third"}},
        {{"ostrel", "\"\"\"", "\"a b\"", "\"c\""}, {"", "a b", "c"}},
        {{"ostrel", "-dir", "\"", "-game", "x.win"}, {"-dir", "", "-game", "x.win"}},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
        const std::string line = Run_JoinArguments(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(line);
        LaunchSettings_Reset();
        CommandLineSwitches(line.c_str());
        EXPECT_EQ(g_RunState.arguments, c.tokens);
    }
    // The value of "-dir" is the empty argument, not the switch after it.
    EXPECT_EQ(g_RunState.launch.dirOption.value_or("none"), "");
    EXPECT_EQ(g_RunState.launch.gameFile.value_or(""), "x.win");
    EXPECT_FALSE(g_RunState.launch.operandMissing);
    LaunchSettings_Reset();
}

}  // namespace Ck45LaunchCommandLine
