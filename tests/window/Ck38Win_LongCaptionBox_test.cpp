// A window caption longer than the X server takes in one request: the window
// shows it cut short, and so must the boxes titled with it (show_message,
// show_question), or the box is refused by the server and never shows. The
// offscreen video driver shows no box, so the check runs this program again
// as a child on its own Xvfb screen with SDL's X11 driver, looks for the box
// on the screen, and ends it (SDL shows each box from a process of its own).
#include <gtest/gtest.h>

#include <SDL.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "XServerChild.h"
#include "core/Builtin_Names.h"
#include "sys/window/SysWindow.h"
#include "sys/window/SysWindow_X11.h"

#include <X11/Xlib.h>

namespace Ck38Win {

using testval::Str;

constexpr const char* kLongCaptionChildVar = "OSTREL_CK38WIN_CAPTION_CHILD";

// The processes this one started (the box SDL shows), by /proc.
std::vector<pid_t> Ck38WinOwnChildren()
{
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (!proc) return out;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(atoi(e->d_name));
        if (pid <= 0) continue;
        const std::string path = std::string("/proc/") + e->d_name + "/stat";
        FILE* f = fopen(path.c_str(), "r");
        if (!f) continue;
        char line[1024] = {};
        const bool read = fgets(line, sizeof line, f) != nullptr;
        fclose(f);
        // "pid (name) state ppid ...": the name may hold spaces, its ')' is the last.
        const char* close = read ? strrchr(line, ')') : nullptr;
        int parent = 0;
        if (close && sscanf(close + 1, " %*c %d", &parent) == 1 && parent == getpid()) out.push_back(pid);
    }
    closedir(proc);
    return out;
}

// The start of a window's title (_NET_WM_NAME), "" without one.
std::string Ck38WinTitleStart(Display* display, Window window, size_t length)
{
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, name, 0, long(length + 3) / 4, False, AnyPropertyType, &type, &format,
                           &items, &left, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    return title.substr(0, length);
}

// Whether a window titled with `prefix` is on the screen (a connection of its own).
bool Ck38WinTitledWindowShown(Display* display, const std::string& prefix)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
    bool shown = false;
    for (unsigned int i = 0; i < count && !shown; ++i) {
        XWindowAttributes a;
        shown = XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                Ck38WinTitleStart(display, children[i], prefix.size()) == prefix;
    }
    if (children) XFree(children);
    return shown;
}

class Ck38WinLongCaptionChild : public DisplayTest {
protected:
    void SetUp() override
    {
        if (!getenv(kLongCaptionChildVar)) GTEST_SKIP() << "run by Ck38WinLongCaption.*";
        DisplayTest::SetUp();
        if (Function_FindBuiltin("window_set_caption") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("show_message") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        if (Function_FindBuiltin("show_question") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
    }
    void TearDown() override
    {
        if (getenv(kLongCaptionChildVar)) DisplayTest::TearDown();
    }
    // Calls the box built-in; true when its box came up on the screen titled
    // with the caption (the box is then ended, and the call returns). SDL
    // makes the box's process by forking this one, whose other threads (the
    // GL driver's, the sanitizer's) may hold a lock then, which leaves that
    // process stuck now and then: a box that never comes is asked for again.
    static bool BoxWasShown(const char* builtin, const std::string& titlePrefix)
    {
        for (int32_t attempt = 0; attempt < 3; ++attempt) {
            std::atomic<bool> up{false};
            std::thread watch([&up, &titlePrefix] {
                // Nothing from this thread while the box's process is made
                // (at once), so that it holds no lock then.
                SDL_Delay(1000);
                Display* display = XOpenDisplay(nullptr);
                for (int32_t i = 0; i < 30 && display && !up; ++i) {
                    SDL_Delay(100);
                    up = Ck38WinTitledWindowShown(display, titlePrefix);
                }
                if (display) XCloseDisplay(display);
                for (const pid_t box : Ck38WinOwnChildren()) kill(box, SIGKILL);
            });
            RValue r = CallBuiltin(builtin, {Str("A box under a long caption")});
            RValue_Release(&r);
            watch.join();
            if (up) return true;
        }
        return false;
    }
};

TEST_F(Ck38WinLongCaptionChild, DISABLED_BoxesShowUnderALongCaption)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    const size_t limit = SysX11_MaxPropertyBytes(SysWindow_Handle());
    ASSERT_GT(limit, size_t(0));
    // Each box under a caption of its own letter, so that no other window
    // can pass for it.
    const struct {
        const char* builtin;
        char letter;
    } boxes[] = {{"show_message", 'm'}, {"show_question", 'q'}};
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.builtin);
        const std::string caption(limit + 16, box.letter);
        CallBuiltin("window_set_caption", {Str(caption.c_str())});
        // The game keeps its caption whole.
        RValue r = CallBuiltin("window_get_caption", {});
        EXPECT_EQ(std::string(RValue_GetText(&r)), caption);
        RValue_Release(&r);
        EXPECT_TRUE(BoxWasShown(box.builtin, caption.substr(0, 64))) << capture.error.m_text.substr(0, 200);
    }
}

TEST(Ck38WinLongCaption, BoxesOnABareXServer)
{
    if (XServerChild_OnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(
        XServerChild_Run("Ck38WinLongCaptionChild.*", kLongCaptionChildVar, false, &status, &output));
    // The end of the child's report: its failures come after the consoles' lines.
    const std::string end = output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << end;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << end;
}

}  // namespace Ck38Win
