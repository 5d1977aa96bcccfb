// Starting another game while this one is in full screen: the launch is made
// and a warning says the started game cannot take the window over smoothly.
// The launch runs in a child copy of this test program, for a started game
// turns the launching process into the waiting first runner of a chain.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ChildProcess.h"
#include "ConsoleCapture.h"
#include "platform/SharedRunnerBlock.h"
#include "runner/Run_GameChange.h"

namespace {

constexpr const char* kChildSwitch = "MEMGCOS_GAMECHANGE_FULLSCREEN";
constexpr const char* kWarning =
    "WARNING: game_change() called while in full-screen mode! This will not transition cleanly due to mode "
    "switching. Use of windowed/borderless full-screen is suggested instead.\n";

std::string SelfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The error console of one launch of /bin/true, the window in full screen or not.
ChildRun LaunchFrom(bool fullScreen)
{
    return RunChildProcess(SelfPath(), "--gtest_filter=MemGcOsGameChangeChild.*",
                           std::string(kChildSwitch) + "=" + (fullScreen ? "1" : "0") + " ");
}

}  // namespace

// The child's side (selected only by LaunchFrom).
TEST(MemGcOsGameChangeChild, LaunchesAndPrintsItsErrorConsole)
{
    const char* fullScreen = getenv(kChildSwitch);
    if (fullScreen == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    if (!SharedRunnerBlock_Init()) _exit(1);
    g_SharedRunnerBlock.fullscreenWanted = fullScreen[0] == '1' ? 1 : 0;
    std::string text;
    bool started = false;
    {
        ConsoleCapture consoles;
        started = Runner_LaunchGame("/bin/true", "", "");
        if (started) Runner_FinishLaunch();
        text = consoles.error.Text();
    }
    printf("<<%s>>\n", text.c_str());
    fflush(stdout);
    _exit(started ? 0 : 3);
}

TEST(MemGcOsGameChange, LaunchFromFullScreenWarnsAndStillStarts)
{
    if (getenv(kChildSwitch)) GTEST_SKIP();
    const ChildRun full = LaunchFrom(true);
    EXPECT_EQ(full.exitCode, 0) << full.output;
    EXPECT_NE(full.output.find(kWarning), std::string::npos) << full.output;

    const ChildRun windowed = LaunchFrom(false);
    EXPECT_EQ(windowed.exitCode, 0) << windowed.output;
    EXPECT_NE(windowed.output.find("<<"), std::string::npos) << windowed.output;
    EXPECT_EQ(windowed.output.find("WARNING: game_change()"), std::string::npos) << windowed.output;
}
