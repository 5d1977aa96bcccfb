// display_mouse_set on a player's X server: a place off the desktop puts the
// pointer on the desktop's nearest edge. The offscreen video driver has no
// pointer to move, so the check runs this program again as a child on its own
// 640 x 480 Xvfb screen with SDL's X11 driver.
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
#include "core/Builtin_Names.h"
#include "platform/Window_State.h"

extern char** environ;

namespace {

using testval::Num;

constexpr const char* kCk34OsMouseChildVar = "OSTREL_CK34OS_MOUSE_CHILD";
constexpr int32_t kCk34OsScreenW = 640, kCk34OsScreenH = 480;

std::string Ck34OsOnPath(const std::string& name)
{
    const char* path = getenv("PATH");
    std::string rest = std::string(path ? path : "") + ":/usr/bin";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::string full = dir + "/" + name;
        if (!dir.empty() && access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

// Starts a program with this environment less `unset` plus `set`; its output
// (both streams) goes to `out` when >= 0, else to /dev/null; `keepFd` stays open.
pid_t Ck34OsSpawn(const std::vector<std::string>& args, const std::vector<std::string>& set,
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
    if (pid != 0) return pid;
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out >= 0 ? out : null, 1);
    dup2(out >= 0 ? out : null, 2);
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// What the fd gives until it closes (or a whole line came, when asked) or
// `ms` pass.
std::string Ck34OsRead(int fd, int ms, bool oneLine)
{
    std::string text;
    char buffer[4096];
    for (int waited = 0; waited < ms; waited += 50) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        if (oneLine && text.find('\n') != std::string::npos) break;
    }
    return text;
}

class Ck34OsMouseChild : public DisplayTest {
protected:
    void SetUp() override
    {
        if (!getenv(kCk34OsMouseChildVar)) GTEST_SKIP() << "run by Ck34OsMouseSet.OnAnXServer";
        DisplayTest::SetUp();
        if (Function_FindBuiltin("display_mouse_set") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // The pointer is moved only while the game has the focus, which no
        // window manager gives on a bare server.
        g_SharedRunnerBlock.focus = 1;
    }
    void TearDown() override
    {
        if (getenv(kCk34OsMouseChildVar)) DisplayTest::TearDown();
    }
};

TEST_F(Ck34OsMouseChild, DISABLED_PlacesOffTheDesktopStopAtItsEdge)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    const int32_t right = kCk34OsScreenW - 1, bottom = kCk34OsScreenH - 1;
    const struct {
        double x, y;
        int32_t seenX, seenY;
    } places[] = {
        {100, 120, 100, 120},
        {1000, 300, right, 300},
        {-100, -100, 0, 0},
        // Past the 16 bits of the protocol: not wrapped round to the left or the top.
        {32768, 5, right, 5},
        {65636, 100, right, 100},
        {70000, 70000, right, bottom},
        {-65436, 50, 0, 50},
        {2000000000, -2000000000, right, 0},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        CallBuiltin("display_mouse_set", {Num(p.x), Num(p.y)});
        EXPECT_EQ(CallBuiltinResult("display_mouse_get_x", {}), p.seenX);
        EXPECT_EQ(CallBuiltinResult("display_mouse_get_y", {}), p.seenY);
    }
}

TEST(Ck34OsMouseSet, OnAnXServer)
{
    const std::string server = Ck34OsOnPath("Xvfb");
    if (server.empty()) GTEST_SKIP() << "Xvfb is not installed";
    int displayPipe[2], outPipe[2];
    ASSERT_EQ(pipe2(displayPipe, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
    const std::string screen = std::to_string(kCk34OsScreenW) + "x" + std::to_string(kCk34OsScreenH) + "x24";
    const pid_t xvfb =
        Ck34OsSpawn({server, "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                    {}, {}, -1, displayPipe[1]);
    close(displayPipe[1]);
    ASSERT_GT(xvfb, 0);
    const std::string number = Ck34OsRead(displayPipe[0], 10000, true);
    close(displayPipe[0]);
    const std::string display = ":" + number.substr(0, number.find('\n'));
    if (display.size() <= 1) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
        FAIL() << "Xvfb gave no display";
    }
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const pid_t child = Ck34OsSpawn(
        {self, "--gtest_filter=Ck34OsMouseChild.*", "--gtest_also_run_disabled_tests"},
        {std::string(kCk34OsMouseChildVar) + "=1", "SDL_VIDEODRIVER=x11", "DISPLAY=" + display},
        {kCk34OsMouseChildVar, "SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "GTEST_OUTPUT"}, outPipe[1], -1);
    close(outPipe[1]);
    const std::string output = Ck34OsRead(outPipe[0], 120000, false);
    close(outPipe[0]);
    // A child still running when its output stopped coming is stuck: ended.
    int status = -1;
    pid_t ended = 0;
    for (int32_t i = 0; i < 100 && ended == 0; ++i) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0) usleep(50000);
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
