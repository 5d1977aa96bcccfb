// Starting another game while this one is in full screen: the launch is made
// and a warning says the started game cannot take the window over smoothly.
// Once a game is started, a second start in the same process is refused.
// The launches run in a child copy of this test program, for a started game
// turns the launching process into the waiting first runner of a chain.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "ConsoleCapture.h"
#include "core/Error.h"
#include "core/Room_Switch.h"
#include "platform/SharedRunnerBlock.h"
#include "runner/Run_GameChange.h"
#include "runner/Run_Room.h"

namespace {

constexpr const char* kChildSwitch = "MEMGCOS_GAMECHANGE_FULLSCREEN";
constexpr const char* kWarning =
    "WARNING: game_change() called while in full-screen mode! This will not transition cleanly due to mode "
    "switching. Use of windowed/borderless full-screen is suggested instead.\n";

// Runs the child test with its mode: "1" or "0" (the window in full screen or
// not), or a folder in which two launches try to make one file each.
ChildRun RunChild(const std::string& mode)
{
    return RunChildProcess(TestSelfPath(), "--gtest_filter=MemGcOsGameChangeChild.*",
                           std::string(kChildSwitch) + "='" + mode + "' ");
}

}  // namespace

// The child's side (selected only by LaunchFrom).
TEST(MemGcOsGameChangeChild, LaunchesAndPrintsItsErrorConsole)
{
    const char* mode = getenv(kChildSwitch);
    if (mode == nullptr) GTEST_SKIP() << "runs only as the child of the tests below";
    if (!SharedRunnerBlock_Init()) _exit(1);
    const std::string folder = mode;
    if (folder == "restart") {
        // game_change, then game_restart in the same frame.
        std::string text;
        int32_t code = 0;
        {
            ConsoleCapture consoles;
            if (!Runner_LaunchGame("/bin/true", "", "")) _exit(3);
            g_RoomSwitchCode = ROOM_SWITCH_ABORT;
            Command_GameRestart();
            code = g_RoomSwitchCode;
            Runner_FinishLaunch();
            text = consoles.error.Text();
        }
        printf("<<code %d %s>>\n", code, text.c_str());
        fflush(stdout);
        _exit(0);
    }
    const bool twice = folder.size() > 1;
    g_SharedRunnerBlock.fullscreenWanted = folder == "1" ? 1 : 0;
    std::string text;
    bool started = false, second = false;
    {
        ConsoleCapture consoles;
        if (twice) {
            started = Runner_LaunchGame("/usr/bin/touch", ("\"" + folder + "/first\"").c_str(), "");
            second = Runner_LaunchGame("/usr/bin/touch", ("\"" + folder + "/second\"").c_str(), "");
        } else {
            started = Runner_LaunchGame("/bin/true", "", "");
        }
        if (started) Runner_FinishLaunch();
        text = consoles.error.Text();
    }
    printf("<<%s>>\n", text.c_str());
    fflush(stdout);
    _exit(!started ? 3 : second ? 4 : 0);
}

TEST(MemGcOsGameChange, LaunchFromFullScreenWarnsAndStillStarts)
{
    if (getenv(kChildSwitch)) GTEST_SKIP();
    const ChildRun full = RunChild("1");
    EXPECT_EQ(full.exitCode, 0) << full.output;
    EXPECT_NE(full.output.find(kWarning), std::string::npos) << full.output;

    const ChildRun windowed = RunChild("0");
    EXPECT_EQ(windowed.exitCode, 0) << windowed.output;
    EXPECT_NE(windowed.output.find("<<"), std::string::npos) << windowed.output;
    EXPECT_EQ(windowed.output.find("WARNING: game_change()"), std::string::npos) << windowed.output;
}

// Another instance calling game_change in the same frame starts nothing more:
// the first launch stands and the second is refused with a line.
TEST(MemGcOsGameChange, SecondLaunchOfTheSameProcessIsRefused)
{
    if (getenv(kChildSwitch)) GTEST_SKIP();
    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("memgcos game change " + std::to_string(getpid())))
                                   .string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const ChildRun r = RunChild(folder);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(folder + "/first")) << r.output;
    EXPECT_FALSE(std::filesystem::exists(folder + "/second")) << r.output;
    EXPECT_NE(r.output.find("a game was started already"), std::string::npos) << r.output;
    std::filesystem::remove_all(folder);
}

// A restart asked for after a game was started leaves this one ending: it
// would otherwise run its own game again beside the started one.
TEST(MemGcOsGameChange, RestartAfterALaunchLeavesTheGameEnding)
{
    if (getenv(kChildSwitch)) GTEST_SKIP();
    const ChildRun r = RunChild("restart");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("<<code " + std::to_string(ROOM_SWITCH_ABORT) + " "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("game_restart: another game was started; this one ends"), std::string::npos) << r.output;
}
