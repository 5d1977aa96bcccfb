// The runner process as a user meets it: a crash of the running game leaves
// its report where the command line or the save folder says, even when that
// folder and the ones above it do not exist yet.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SmallGames.h"
#include "core/StackTrace.h"
#include "runner/Run_Crash.h"

namespace check32boot {

namespace fs = std::filesystem;

std::vector<fs::path> Check32BootReports(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".crash") found.push_back(it->path());
    return found;
}

struct Check32BootCrashRun {
    bool reachedLoop = false;
    int status = 0;
    std::string output;
};

// Starts the runner in `folder` with a window, waits for its frame loop, then crashes it
// with a segmentation fault and collects its standard output until it ends.
Check32BootCrashRun Check32BootCrashRunner(const std::string& folder, const std::vector<std::string>& arguments)
{
    Check32BootCrashRun r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        // Standard output only: the crash lines are the error console's.
        dup2(fds[1], 1);
        const int nothing = open("/dev/null", O_WRONLY);
        if (nothing >= 0) dup2(nothing, 2);
        close(fds[0]);
        close(fds[1]);
        // A report that misses its folder lands here, not in the tests' folder.
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(OSTREL_EXECUTABLE));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(OSTREL_EXECUTABLE, argv.data());
        _exit(127);
    }
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            r.output.append(buffer, static_cast<size_t>(n));
        }
        if (!r.reachedLoop && r.output.find("Entering main loop.\n") != std::string::npos) {
            r.reachedLoop = true;
            kill(pid, SIGSEGV);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(fds[0]);
    waitpid(pid, &r.status, 0);
    return r;
}

}  // namespace check32boot

// A report asked for into a folder whose parents are missing is written: the
// folders are made as a saved file's would be, and the path keeps one separator.
TEST(Check32Boot_CrashReport, FolderWithMissingParentsIsMade)
{
    smallgames::TempFolder root;
    ASSERT_FALSE(root.path.empty());
    StackTraceScope node("txs_Script_check32boot", 7);
    for (const std::string tail : {"/fresh/reports", "/other/deeper/reports/"}) {
        SCOPED_TRACE(tail);
        const std::string folder = root.path + tail;
        char path[1200];
        ASSERT_TRUE(Crash_WriteReport(folder.c_str(), "Segmentation fault", path, sizeof path));
        EXPECT_EQ(std::string(path).find("//"), std::string::npos) << path;
        ASSERT_EQ(check32boot::Check32BootReports(folder).size(), 1u);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str().find("Reason: Segmentation fault\n"), 0u) << text.str();
        EXPECT_NE(text.str().find("txs_Script_check32boot (line 7)\n"), std::string::npos) << text.str();
    }
}

// A report that cannot be created says which file and the system's reason,
// on standard output with the other crash lines.
TEST(Check32Boot_CrashReport, UncreatableReportNamesTheError)
{
    smallgames::TempFolder root;
    ASSERT_FALSE(root.path.empty());
    const std::string blocker = root.path + "/file";
    std::ofstream(blocker) << "x";
    testing::internal::CaptureStdout();
    char path[1200];
    const bool written = Crash_WriteReport((blocker + "/reports").c_str(), "Segmentation fault", path, sizeof path);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(written);
    EXPECT_NE(said.find("CreateFile " + blocker + "/reports/"), std::string::npos) << said;
    EXPECT_NE(said.find(".crash failed. Error: " + std::to_string(ENOTDIR) + " \n"), std::string::npos) << said;
}

// The real runner, crashed in its frame loop with "-minidump": it prints the
// crash lines, writes the report into the named folder (made with its
// parents) or else into the save folder of a game that never saved, and ends
// with exit code 1.
TEST(Check32Boot_CrashReport, RunnerCrashedInItsLoopWritesTheReportAndExitsWithOne)
{
    smallgames::TempFolder root;
    ASSERT_FALSE(root.path.empty());
    const std::string game = smallgames::WriteOneRoomGame(root.path, "Check32Boot");
    const std::string save = root.path + "/fresh/save";
    const std::string named = root.path + "/dumps/a";
    struct {
        std::vector<std::string> arguments;
        std::string reports;
    } cases[] = {
        {{"-noaudio", "-game", game, "-savedir", save, "-minidump", "-minidumpdir", named}, named},
        {{"-noaudio", "-game", game, "-savedir", save, "-minidump"}, save},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reports);
        const check32boot::Check32BootCrashRun r = check32boot::Check32BootCrashRunner(root.path, c.arguments);
        ASSERT_TRUE(r.reachedLoop) << r.output;
        ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
        EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.output;
        EXPECT_NE(r.output.find("\nException detected during headless!\nTXS stack frame is!\n"), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("Minidump created.\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Exception happened signal=" + std::to_string(SIGSEGV)), std::string::npos) << r.output;
        EXPECT_EQ(check32boot::Check32BootReports(c.reports).size(), 1u) << r.output;
    }
}
