// The size limits a game sets reach the window system as the limits the
// player resizes the window within: while the window is outside a limit the
// window system holds it where it is (it is not resized to the limit), and
// once a size asked for has brought it within, the game's own limit holds.
// The offscreen video driver keeps no size hints, so the check runs this
// program again as a child on its own Xvfb screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "XServerChild.h"
#include "core/Builtin_Names.h"
#include "platform/Window_State.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics_Window.h"

// Last: the X11 headers' macros (Bool, None...) would clash with names above;
// they are undefined again at the end, for the files batched after this one.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace Ck46WindowSizeHints {

using testval::Num;

constexpr const char* kCk46WindowSizeHintsChildVar = "OSTREL_CK46WINDOW_SIZEHINTS_CHILD";

// The window's minimum and maximum size as the window system has them
// (WM_NORMAL_HINTS); -1 for a limit it does not hold.
struct Ck46Hints {
    int minW = -1, minH = -1, maxW = -1, maxH = -1;
};

// Read as the property's words: no X11 macro is used, as another file of the
// batch may have undefined them before this one.
Ck46Hints Ck46ShownHints()
{
    // WM_NORMAL_HINTS: flags, x, y, width, height, min w/h, max w/h, ...
    constexpr long kMinSizeFlag = 1L << 4, kMaxSizeFlag = 1L << 5;
    constexpr int kHintWords = 18, kXSuccess = 0;
    Ck46Hints h;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(SysWindow_Handle(), &info) || info.subsystem != SDL_SYSWM_X11) return h;
    ::Display* display = info.info.x11.display;
    XSync(display, 0);
    const Atom name = XInternAtom(display, "WM_NORMAL_HINTS", 0);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, info.info.x11.window, name, 0, kHintWords, 0, 0 /* any type */, &type, &format,
                           &items, &left, &data) == kXSuccess &&
        data && format == 32 && items >= 9) {
        const long* words = reinterpret_cast<const long*>(data);
        if (words[0] & kMinSizeFlag) h.minW = int(words[5]), h.minH = int(words[6]);
        if (words[0] & kMaxSizeFlag) h.maxW = int(words[7]), h.maxH = int(words[8]);
    }
    if (data) XFree(data);
    return h;
}

class Ck46WindowSizeHintsChild : public DisplayTest {
protected:
    void SetUp() override
    {
        if (!getenv(kCk46WindowSizeHintsChildVar)) GTEST_SKIP() << "run by Ck46WindowSizeHints.OnAnXServer";
        DisplayTest::SetUp();
        DisplayChangeCountdown = 0;
        if (Function_FindBuiltin("window_set_min_width") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // A window the player can resize: the hints then carry the limits.
        SysWindow_SetResizable(true);
    }
    void TearDown() override
    {
        if (!getenv(kCk46WindowSizeHintsChildVar)) return;
        SharedRunnerBlock& b = g_SharedRunnerBlock;
        b.minTrackWidth = b.minTrackHeight = b.maxTrackWidth = b.maxTrackHeight = 0;
        DisplayChangeCountdown = 0;
        DisplayTest::TearDown();
    }
    static void Ck46Settle()
    {
        for (int32_t i = 0; i < 30 && DisplayChangeCountdown > 0; ++i) {
            ProcessMessages();
            Window_StepDisplayChange();
        }
        ProcessMessages();
    }
    static double Ck46Get(const char* name) { return CallBuiltinResult(name, {}); }
};

TEST_F(Ck46WindowSizeHintsChild, DISABLED_LimitsCloseInAsTheWindowComesWithinThem)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    CallBuiltin("window_set_min_width", {Num(300)});
    CallBuiltin("window_set_min_height", {Num(200)});
    Ck46Settle();
    EXPECT_EQ(Ck46Get("window_get_width"), kWidth);
    EXPECT_EQ(Ck46Get("window_get_height"), kHeight);
    Ck46Hints h = Ck46ShownHints();
    EXPECT_EQ(h.minW, kWidth);
    EXPECT_EQ(h.minH, kHeight);

    CallBuiltin("window_set_size", {Num(400), Num(300)});
    Ck46Settle();
    EXPECT_EQ(Ck46Get("window_get_width"), 400);
    EXPECT_EQ(Ck46Get("window_get_height"), 300);
    h = Ck46ShownHints();
    EXPECT_EQ(h.minW, 300);
    EXPECT_EQ(h.minH, 200);

    // A maximum below the size holds it where it is, then holds the game's.
    CallBuiltin("window_set_max_width", {Num(350)});
    Ck46Settle();
    EXPECT_EQ(Ck46Get("window_get_width"), 400);
    EXPECT_EQ(Ck46ShownHints().maxW, 400);
    CallBuiltin("window_set_size", {Num(200), Num(100)});
    Ck46Settle();
    EXPECT_EQ(Ck46Get("window_get_width"), 300);
    EXPECT_EQ(Ck46Get("window_get_height"), 200);
    h = Ck46ShownHints();
    EXPECT_EQ(h.minW, 300);
    EXPECT_EQ(h.minH, 200);
    EXPECT_EQ(h.maxW, 350);
}

TEST(Ck46WindowSizeHints, OnAnXServer)
{
    if (XServerChild_OnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(
        XServerChild_Run("Ck46WindowSizeHintsChild.*", kCk46WindowSizeHintsChildVar, false, &status, &output));
    const std::string end = output.substr(output.size() > 6000 ? output.size() - 6000 : 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << end;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << end;
}

}  // namespace Ck46WindowSizeHints

#undef Bool
#undef Status
#undef True
#undef False
#undef None
#undef Success
#undef Always
