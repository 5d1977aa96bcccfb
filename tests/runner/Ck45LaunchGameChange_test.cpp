// game_change's first runner when its process was started with SIGCHLD
// ignored (as some launchers leave it): the ended games would be reaped for
// it unseen, and it would wait for every process adopted on the way.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "SmallGames.h"
#include "runner/Run_GameChange.h"

namespace Ck45LaunchGameChange {

// The first runner is a forked copy of this test; the started program
// leaves a process of its own running far longer than the wait allows.
TEST(Ck45LaunchGameChange, AFirstRunnerStartedWithChildSignalsIgnoredWaitsOnlyForTheChain)
{
    smallgames::TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string strayPid = folder.path + "/stray.pid";
    fflush(stdout);
    fflush(stderr);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        signal(SIGCHLD, SIG_IGN);
        const std::string arguments = "-c \"sleep 30 </dev/null >/dev/null 2>&1 & echo $! > '" + strayPid + "'\"";
        if (!Runner_LaunchGame("/bin/sh", arguments.c_str(), "")) _exit(3);
        _exit(Runner_FinishLaunch());
    }
    int status = -1;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {  // up to 10 s
        ended = waitpid(first, &status, WNOHANG) == first;
        if (!ended) usleep(100 * 1000);
    }
    if (!ended) {
        kill(first, SIGKILL);
        waitpid(first, &status, 0);
    }
    if (FILE* f = fopen(strayPid.c_str(), "r")) {
        int pid = 0;
        if (fscanf(f, "%d", &pid) == 1 && pid > 0) kill(pid, SIGKILL);
        fclose(f);
    }
    EXPECT_TRUE(ended) << "the first runner still waits while the stray process runs";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace Ck45LaunchGameChange
