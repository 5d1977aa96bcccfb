// The window's frame as a player's X server shows it. The offscreen video
// driver keeps no frame, so the check runs this program again as a child on
// its own Xvfb screen with SDL's X11 driver: a border set or taken away while
// in full screen is the window's when it returns to a window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "window/Graphics_Window.h"

extern char** environ;

namespace {

using testval::Num;

constexpr const char* kCheck16WinChildVar = "OSTREL_CHECK16WIN_X11_CHILD";

std::string Check16WinOnPath(const std::string& name)
{
    const char* path = getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::string full = dir + "/" + name;
        if (!dir.empty() && access(full.c_str(), X_OK) == 0)
            return full;
    }
    return "";
}

// Starts a program with the environment less `unset` plus `set`, its output
// (both streams) into `out` when >= 0, else to /dev/null; `keepFd` stays open.
pid_t Check16WinSpawn(const std::vector<std::string>& args, const std::vector<std::string>& set,
                      const std::vector<std::string>& unset, int out, int keepFd)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool keep = true;
        for (const std::string& name : unset) keep = keep && entry.compare(0, name.size() + 1, name + "=") != 0;
        if (keep) env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out >= 0 ? out : null, 1);
    dup2(out >= 0 ? out : null, 2);
    if (keepFd >= 0)
        fcntl(keepFd, F_SETFD, 0);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Reads what the fd gives until it closes (or a whole line came, when asked)
// or `ms` pass.
std::string Check16WinReadAll(int fd, int ms, bool oneLine)
{
    std::string text;
    char buffer[4096];
    for (int waited = 0; waited < ms; waited += 50) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        if (oneLine && text.find('\n') != std::string::npos)
            break;
    }
    return text;
}

class Check16WinX11Child : public DisplayTest {
protected:
    void SetUp() override
    {
        if (!getenv(kCheck16WinChildVar))
            GTEST_SKIP() << "run by Check16WinX11.BorderOnLeavingFullScreen";
        DisplayTest::SetUp();
        DisplayChangeCountdown = 0;
        if (Function_FindBuiltin("window_set_size") < 0)
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        if (!getenv(kCheck16WinChildVar))
            return;
        DisplayChangeCountdown = 0;
        DisplayTest::TearDown();
    }
    void Check16WinApply()
    {
        for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i) {
            ProcessMessages();
            Window_StepDisplayChange();
        }
    }
    static bool Check16WinBorderless()
    {
        return (SDL_GetWindowFlags(SysWindow_Handle()) & SDL_WINDOW_BORDERLESS) != 0;
    }
};

TEST_F(Check16WinX11Child, DISABLED_BorderSetInFullScreen)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    ASSERT_FALSE(Check16WinBorderless());
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show ? "border given back" : "border taken away");
        CallBuiltin("window_set_fullscreen", {Num(1)});
        Check16WinApply();
        ASSERT_TRUE(SysWindow_IsFullscreen());
        CallBuiltin("window_set_showborder", {Num(show ? 1 : 0)});
        CallBuiltin("window_set_fullscreen", {Num(0)});
        Check16WinApply();
        ASSERT_FALSE(SysWindow_IsFullscreen());
        EXPECT_EQ(CallBuiltin("window_get_showborder", {}).val, show ? 1 : 0);
        EXPECT_EQ(Check16WinBorderless(), !show);
    }
}

TEST(Check16WinX11, BorderOnLeavingFullScreen)
{
    const std::string server = Check16WinOnPath("Xvfb");
    if (server.empty())
        GTEST_SKIP() << "Xvfb is not installed";
    int displayPipe[2], outPipe[2];
    ASSERT_EQ(pipe2(displayPipe, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
    const pid_t xvfb = Check16WinSpawn({server, "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", "640x480x24",
                                        "-nolisten", "tcp"},
                                       {}, {}, -1, displayPipe[1]);
    close(displayPipe[1]);
    ASSERT_GT(xvfb, 0);
    const std::string number = Check16WinReadAll(displayPipe[0], 10000, true);
    close(displayPipe[0]);
    const std::string display = ":" + number.substr(0, number.find('\n'));
    ASSERT_GT(display.size(), 1u) << "Xvfb gave no display";

    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const pid_t child = Check16WinSpawn(
        {self, "--gtest_filter=Check16WinX11Child.*", "--gtest_also_run_disabled_tests"},
        {std::string(kCheck16WinChildVar) + "=1", "SDL_VIDEODRIVER=x11", "DISPLAY=" + display},
        {kCheck16WinChildVar, "SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "GTEST_OUTPUT"}, outPipe[1], -1);
    close(outPipe[1]);
    const std::string output = Check16WinReadAll(outPipe[0], 60000, false);
    close(outPipe[0]);
    // A child still running when its output stopped coming is stuck: ended.
    int status = -1;
    pid_t ended = 0;
    for (int32_t i = 0; i < 100 && ended == 0; ++i) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0)
            usleep(50000);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
