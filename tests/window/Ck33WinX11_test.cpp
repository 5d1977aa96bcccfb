// The clipboard, the window's place and its frame on a player's X server. The offscreen
// video driver keeps the clipboard's text in SDL itself and places windows
// anywhere, so the checks run this program again as a child on its own Xvfb
// screen with SDL's X11 driver: a text longer than one request to the server
// can carry is not sent (the server would refuse it, and Xlib would end the
// game), while one just short of that is set and read back whole; a place past
// the 16 bits the server keeps it in does not wrap round to the other side;
// under a window manager (openbox), the frame taken away or given back
// leaves the client area where it was.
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
#include "sys/window/SysWindow_X11.h"
#include "window/Graphics_Window.h"

extern char** environ;

namespace {

using testval::Num;
using testval::Str;

constexpr const char* kCk33WinX11ChildVar = "OSTREL_CK33WIN_X11_CHILD";

std::string Ck33WinClipOnPath(const std::string& name)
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
pid_t Ck33WinClipSpawn(const std::vector<std::string>& args, const std::vector<std::string>& set,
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
std::string Ck33WinClipRead(int fd, int ms, bool oneLine)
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

class Ck33WinX11Child : public DisplayTest {
protected:
    void SetUp() override
    {
        if (!getenv(kCk33WinX11ChildVar)) GTEST_SKIP() << "run by Ck33WinX11.ChecksOnAnXServer";
        DisplayTest::SetUp();
        DisplayChangeCountdown = 0;
        if (Function_FindBuiltin("clipboard_set_text") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        if (Function_FindBuiltin("window_set_position") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        if (getenv(kCk33WinX11ChildVar)) DisplayTest::TearDown();
    }
    static std::string Ck33WinClipText()
    {
        RValue r = CallBuiltin("clipboard_get_text", {});
        std::string text = r.pRefString && r.pRefString->text ? r.pRefString->text : "";
        RValue_Free(&r);
        return text;
    }
};

TEST_F(Ck33WinX11Child, DISABLED_LongClipboardTexts)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    const size_t limit = SysX11_MaxPropertyBytes(SysWindow_Handle());
    ASSERT_GT(limit, size_t(65536));

    // As long as one request carries: the whole text, both ways.
    const std::string longest(limit, 'a');
    CallBuiltin("clipboard_set_text", {Str(longest.c_str())});
    EXPECT_EQ(CallBuiltinResult("clipboard_has_text", {}), 1);
    EXPECT_EQ(Ck33WinClipText().size(), limit);

    // One byte more: not sent, said, and the clipboard keeps its text.
    CallBuiltin("clipboard_set_text", {Str("kept")});
    const std::string tooLong(limit + 1, 'b');
    CallBuiltin("clipboard_set_text", {Str(tooLong.c_str())});
    ProcessMessages();
    EXPECT_EQ(Ck33WinClipText(), "kept");
    EXPECT_NE(capture.error.m_text.find("Clipboard text of " + std::to_string(limit + 1) + " bytes not set"),
              std::string::npos)
        << capture.error.m_text;

    // The clipboard still works afterwards.
    CallBuiltin("clipboard_set_text", {Str("caf\xc3\xa9")});
    EXPECT_EQ(Ck33WinClipText(), "caf\xc3\xa9");
}

// A place far off every screen stays on its side of them: the next display
// change brings the window back onto the monitor's nearest edge.
TEST_F(Ck33WinX11Child, DISABLED_PlacesPastTheProtocolsRange)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    SysRect m;
    ASSERT_TRUE(SysWindow_GetMonitorRect(0, &m));
    struct Ck33WinPlace {
        double x, y;
        bool lowX, lowY;  // beyond the left, the top
    };
    const Ck33WinPlace places[] = {
        {-100000, -100000, true, true}, {100000, 100000, false, false}, {-40000, 70000, true, false}};
    for (const Ck33WinPlace& p : places) {
        SCOPED_TRACE(p.x);
        CallBuiltin("window_set_position", {Num(p.x), Num(p.y)});
        ProcessMessages();
        const double x = CallBuiltinResult("window_get_x", {}), y = CallBuiltinResult("window_get_y", {});
        EXPECT_TRUE(p.lowX ? x < m.left - kWidth : x > m.right) << x;
        EXPECT_TRUE(p.lowY ? y < m.top - kHeight : y > m.bottom) << y;
        CallBuiltin("display_reset", {Num(0), Num(0)});
        for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i) {
            ProcessMessages();
            Window_StepDisplayChange();
        }
        ProcessMessages();
        EXPECT_EQ(CallBuiltinResult("window_get_x", {}), p.lowX ? m.left : m.right - kWidth);
        EXPECT_EQ(CallBuiltinResult("window_get_y", {}), p.lowY ? m.top : m.bottom - kHeight);
    }
}

// The window manager's child: the same window, framed by openbox.
class Ck33WinX11ManagedChild : public Ck33WinX11Child {
protected:
    void SetUp() override
    {
        Ck33WinX11Child::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The manager may still be starting: it frames the window once it runs.
        SysWindow_Show();
        for (int32_t i = 0; i < 500 && !SysX11_IsManaged(SysWindow_Handle()); ++i) SDL_Delay(10);
        ASSERT_TRUE(SysX11_IsManaged(SysWindow_Handle())) << "no window manager came";
        for (int32_t i = 0; i < 100 && !Ck33WinFramed(); ++i) {
            ProcessMessages();
            SDL_Delay(10);
        }
        ASSERT_TRUE(Ck33WinFramed()) << "the window manager gave the window no frame";
    }
    static bool Ck33WinFramed()
    {
        int32_t top = 0, left = 0, bottom = 0, right = 0;
        SysWindow_GetBorders(&top, &left, &bottom, &right);
        return top > 0;
    }
};

// Taking the frame away and giving it back keeps the client area where it
// is, under a manager that puts the frame where the window stood.
TEST_F(Ck33WinX11ManagedChild, DISABLED_BorderKeepsTheClientAreaInPlace)
{
    CallBuiltin("window_set_position", {Num(100), Num(120)});
    ProcessMessages();
    ASSERT_EQ(CallBuiltinResult("window_get_x", {}), 100);
    ASSERT_EQ(CallBuiltinResult("window_get_y", {}), 120);
    for (const bool show : {false, true, false, true}) {
        SCOPED_TRACE(show ? "frame given back" : "frame taken away");
        CallBuiltin("window_set_showborder", {Num(show ? 1 : 0)});
        for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i) {
            ProcessMessages();
            SDL_Delay(5);
            Window_StepDisplayChange();
        }
        ProcessMessages();
        EXPECT_EQ(Ck33WinFramed(), show);
        EXPECT_EQ(CallBuiltinResult("window_get_x", {}), 100);
        EXPECT_EQ(CallBuiltinResult("window_get_y", {}), 120);
        EXPECT_EQ(CallBuiltinResult("window_get_width", {}), kWidth);
        EXPECT_EQ(CallBuiltinResult("window_get_height", {}), kHeight);
    }
}

// Runs the child tests of `filter` on a new Xvfb screen (with openbox on it
// when asked); the child's exit status and output.
void Ck33WinX11RunChildren(const std::string& filter, bool windowManager, int* status, std::string* output)
{
    *status = -1;
    const std::string server = Ck33WinClipOnPath("Xvfb");
    int displayPipe[2], outPipe[2];
    ASSERT_EQ(pipe2(displayPipe, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
    const pid_t xvfb = Ck33WinClipSpawn(
        {server, "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", "640x480x24", "-nolisten", "tcp"}, {},
        {}, -1, displayPipe[1]);
    close(displayPipe[1]);
    ASSERT_GT(xvfb, 0);
    const std::string number = Ck33WinClipRead(displayPipe[0], 10000, true);
    close(displayPipe[0]);
    const std::string display = ":" + number.substr(0, number.find('\n'));
    if (display.size() <= 1) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
        FAIL() << "Xvfb gave no display";
    }
    pid_t manager = -1;
    if (windowManager)
        manager = Ck33WinClipSpawn({Ck33WinClipOnPath("openbox")}, {"DISPLAY=" + display}, {"DISPLAY"}, -1, -1);

    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const pid_t child = Ck33WinClipSpawn(
        {self, "--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"},
        {std::string(kCk33WinX11ChildVar) + "=1", "SDL_VIDEODRIVER=x11", "DISPLAY=" + display},
        {kCk33WinX11ChildVar, "SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "GTEST_OUTPUT"}, outPipe[1], -1);
    close(outPipe[1]);
    *output = Ck33WinClipRead(outPipe[0], 120000, false);
    close(outPipe[0]);
    // A child still running when its output stopped coming is stuck: ended.
    pid_t ended = 0;
    for (int32_t i = 0; i < 100 && ended == 0; ++i) {
        ended = waitpid(child, status, WNOHANG);
        if (ended == 0) usleep(50000);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, status, 0);
    }
    if (manager > 0) {
        kill(manager, SIGTERM);
        waitpid(manager, nullptr, 0);
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
}

TEST(Ck33WinX11, ChecksOnAnXServer)
{
    if (Ck33WinClipOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    int status = -1;
    std::string output;
    Ck33WinX11RunChildren("Ck33WinX11Child.*", false, &status, &output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests"), std::string::npos) << output;
}

TEST(Ck33WinX11, ChecksUnderAWindowManager)
{
    if (Ck33WinClipOnPath("Xvfb").empty() || Ck33WinClipOnPath("openbox").empty())
        GTEST_SKIP() << "Xvfb or openbox is not installed";
    int status = -1;
    std::string output;
    Ck33WinX11RunChildren("Ck33WinX11ManagedChild.*", true, &status, &output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
