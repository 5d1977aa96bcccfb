// What the runner executable says about switches it cannot honour for the
// game it is given, started as a user would start it; and how long the first
// runner of a game_change chain waits.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SmallGames.h"
#include "runner/Run_GameChange.h"

namespace switchlines {

// The real runner with these arguments.
ChildRun RunRunner(const std::string& arguments) { return RunChildProcess(OSTREL_EXECUTABLE, arguments); }


}  // namespace switchlines

// "-profiledump" on a game whose data disables debugging writes no report:
// that is said on the error console, and the game still runs. A game that
// allows debugging writes the report, without the line.
TEST(Check26Start_ProfileDump, AGameThatDisablesDebuggingSaysNoReportIsWritten)
{
    const std::string refusal = "-profiledump: the game's data disables debugging; no profile is written to ";
    for (const uint8_t debugDisable : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(static_cast<int>(debugDisable));
        smallgames::TempFolder folder;
        ASSERT_FALSE(folder.path.empty());
        const std::string game = smallgames::WriteOneRoomGame(folder.path, "SwitchLines", debugDisable);
        const std::string report = folder.path + "/profile.txt";
        const ChildRun r = switchlines::RunRunner("-game " + game + " -headless -savedir " + folder.path +
                                                  "/save -profiledump " + report + " 0");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("Run_Start\n"), std::string::npos) << r.output;
        if (debugDisable) {
            EXPECT_NE(r.output.find(refusal + report + "\n"), std::string::npos) << r.output;
            EXPECT_FALSE(std::filesystem::exists(report));
        } else {
            EXPECT_EQ(r.output.find(refusal), std::string::npos) << r.output;
            EXPECT_TRUE(std::filesystem::exists(report)) << r.output;
        }
    }
}

// game_change's first runner waits for the chain of games, not for every
// process adopted on the way: a started program that leaves a process of its
// own running (as a browser opened by a game stays) ends the wait when it
// ends. The first runner is a forked copy of this test, which would be left
// waiting for the stray one.
TEST(Check26Start_GameChange, TheFirstRunnerDoesNotWaitForAStrayProcessOfTheChain)
{
    smallgames::TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string strayPid = folder.path + "/stray.pid";
    fflush(stdout);
    fflush(stderr);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        // The stray process sleeps far longer than the wait below allows.
        const std::string arguments = "-c \"sleep 60 </dev/null >/dev/null 2>&1 & echo $! > '" + strayPid + "'\"";
        if (!Runner_LaunchGame("/bin/sh", arguments.c_str(), "")) _exit(3);
        _exit(Runner_FinishLaunch());
    }
    int status = -1;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {  // up to 20 s
        ended = waitpid(first, &status, WNOHANG) == first;
        if (!ended) usleep(100 * 1000);
    }
    if (!ended) {
        kill(first, SIGKILL);
        waitpid(first, &status, 0);
    }
    // The stray process goes whatever the outcome.
    if (FILE* f = fopen(strayPid.c_str(), "r")) {
        int pid = 0;
        if (fscanf(f, "%d", &pid) == 1 && pid > 0) kill(pid, SIGKILL);
        fclose(f);
    }
    EXPECT_TRUE(ended) << "the first runner still waits while the stray process runs";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
