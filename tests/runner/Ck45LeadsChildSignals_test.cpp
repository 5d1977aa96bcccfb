// A runner started with SIGCHLD ignored (as some launchers leave it): the
// dialog programs it starts would be reaped for it unseen, and every answer
// read as a cancel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SmallGames.h"
#include "platform/SharedRunnerBlock.h"
#include "runner/Run_Main.h"
#include "sys/window/SysDialogs.h"

namespace Ck45LeadsChildSignals {

// Exit codes of the forked runner.
constexpr int kCk45LeadsAnswered = 0, kCk45LeadsCancelled = 4, kCk45LeadsNoDialog = 5;

// A forked copy of this test plays the runner: child signals ignored, the
// process start as Run_Main makes it ("-help" ends it there), then a dialog
// whose program, a stand-in kdialog alone on PATH, answers and exits 0.
TEST(Ck45LeadsChildSignals, ARunnerStartedWithChildSignalsIgnoredReadsDialogAnswers)
{
    smallgames::TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string program = folder.path + "/kdialog";
    FILE* f = fopen(program.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("#!/bin/sh\nprintf typed\nexit 0\n", f);
    fclose(f);
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);

    fflush(stdout);
    fflush(stderr);
    const pid_t runner = fork();
    ASSERT_GE(runner, 0);
    if (runner == 0) {
        signal(SIGCHLD, SIG_IGN);
        const int nothing = open("/dev/null", O_WRONLY);
        if (nothing >= 0) {
            dup2(nothing, STDOUT_FILENO);
            dup2(nothing, STDERR_FILENO);
        }
        unsetenv(SHARED_RUNNER_BLOCK_VARIABLE);
        setenv("PATH", folder.path.c_str(), 1);
        Run_Main((folder.path + "/ostrel").c_str(), "-help");
        SysDialog_SetBackend(nullptr);
        SysDialogRequest request;
        request.kind = SYS_DIALOG_INPUT;
        request.caption = "Name";
        SysDialogAnswer answer;
        if (!SysDialog_Run(request, &answer)) _exit(kCk45LeadsNoDialog);
        _exit(answer.ok && answer.text == "typed" ? kCk45LeadsAnswered : kCk45LeadsCancelled);
    }
    int status = -1;
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {  // up to 30 s
        ended = waitpid(runner, &status, WNOHANG) == runner;
        if (!ended) usleep(100 * 1000);
    }
    if (!ended) {
        kill(runner, SIGKILL);
        waitpid(runner, &status, 0);
    }
    unlink(program.c_str());
    ASSERT_TRUE(ended) << "the runner did not end";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), kCk45LeadsAnswered) << "4: the answer was taken as cancelled";
}

}  // namespace Ck45LeadsChildSignals
