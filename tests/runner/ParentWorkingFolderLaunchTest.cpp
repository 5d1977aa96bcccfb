// A game started with game_change finds the working folder of the game that
// started it in its environment (and only that one, not one inherited from
// further up the chain). The launch runs in a child copy of this test program,
// for a started game turns the launching process into the waiting first runner
// of a chain; the started program is env, which prints its environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ChildProcess.h"
#include "platform/LoadSave.h"
#include "platform/SharedRunnerBlock.h"
#include "runner/Run_GameChange.h"

namespace {

constexpr const char* kParentLaunchSwitch = "CHECK28PARENT_LAUNCH_WORKING";

}  // namespace

// The child's side: its working folder is the switch's value ("-" for none).
TEST(Check28ParentLaunchChild, StartsEnvWithItsWorkingFolder)
{
    const char* mode = getenv(kParentLaunchSwitch);
    if (mode == nullptr) GTEST_SKIP() << "runs only as the child of the tests below";
    if (!SharedRunnerBlock_Init()) _exit(1);
    LoadSave_SetWorkingDirectory(std::string(mode) == "-" ? nullptr : mode);
    fflush(stdout);
    if (!Runner_LaunchGame("/usr/bin/env", "", "")) _exit(3);
    Runner_FinishLaunch();
    _exit(0);
}

TEST(Check28ParentLaunch, StartedGameGetsThisGamesWorkingFolder)
{
    if (getenv(kParentLaunchSwitch)) GTEST_SKIP();
    const std::string variable = PARENT_WORKING_DIR_VARIABLE;
    // An older value in this environment (this game's own parent) is not passed on.
    const std::string prefix = variable + "=/grandparent/ ";
    const ChildRun r = RunChildProcess(TestSelfPath(), "--gtest_filter=Check28ParentLaunchChild.*",
                                       prefix + kParentLaunchSwitch + "='/games/first one/' ");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("\n" + variable + "=/games/first one/\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("/grandparent/"), std::string::npos) << r.output;
    // The block's variable stands beside it.
    EXPECT_NE(r.output.find(std::string("\n") + SHARED_RUNNER_BLOCK_VARIABLE + "=3\n"), std::string::npos)
        << r.output;

    // A game without a working folder passes none on.
    const ChildRun none = RunChildProcess(TestSelfPath(), "--gtest_filter=Check28ParentLaunchChild.*",
                                          prefix + kParentLaunchSwitch + "='-' ");
    EXPECT_EQ(none.exitCode, 0) << none.output;
    EXPECT_EQ(none.output.find(variable + "="), std::string::npos) << none.output;
}
