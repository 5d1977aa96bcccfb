// Window messages in orders a player or a desktop can produce (the mouse and
// touch pointers sharing the pointer table), and the texts handed to the
// desktop's dialog program.
#include <gtest/gtest.h>
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "GLDriver.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "WindowTestSupport.h"
#include "sys/window/SysDialogs.h"
#include "window/Graphics.h"
#include "window/Run_Messages.h"

namespace {

struct WinCheck7Window : testing::Test {
    ConsoleCapture consoles;
    void SetUp() override { ResetWindowAndInput(); }
    void TearDown() override { ResetWindowAndInput(); }
};

// The held left button owns pointer slot 0: a finger goes to the next free
// slot, and its lifting leaves the mouse's slot down.
TEST_F(WinCheck7Window, AFingerWhileTheMouseIsHeldKeepsOffSlotZero) {
    struct MousePath {
        const char* name;
        void (*down)(int32_t x, int32_t y);
        void (*up)(int32_t x, int32_t y);
    };
    const MousePath paths[] = {
        {"window", [](int32_t x, int32_t y) { Window_Proc(WM_LBUTTONDOWN, 0, MakePointLParam(x, y)); },
         [](int32_t x, int32_t y) { Window_Proc(WM_LBUTTONUP, 0, MakePointLParam(x, y)); }},
        {"forwarded", [](int32_t x, int32_t y) { Run_HandleParentMessage(WM_USER + 2, 1, MakePointLParam(x, y)); },
         [](int32_t x, int32_t y) { Run_HandleParentMessage(WM_USER + 3, 1, MakePointLParam(x, y)); }},
    };
    for (const MousePath& path : paths) {
        ResetWindowAndInput();
        path.down(40, 30);
        Window_Proc(WM_POINTERDOWN, 7, MakePointLParam(300, 200));
        EXPECT_EQ(g_IO.pointers[0].flags, IO_POINTER_DOWN) << path.name;
        EXPECT_EQ(g_IO.pointers[0].x, 40) << path.name;
        EXPECT_EQ(g_IO.pointers[1].id, 7) << path.name;
        EXPECT_EQ(IO_Raw().pointerBits[1], 1) << path.name;

        Window_Proc(WM_POINTERUP, 7, MakePointLParam(301, 201));
        EXPECT_EQ(g_IO.pointers[0].flags, IO_POINTER_DOWN) << path.name;
        EXPECT_EQ(g_IO.pointers[1].flags, 0) << path.name;
        EXPECT_EQ(IO_Raw().pointerBits[1], 0) << path.name;

        // With the button up, slot 0 is free for the next finger.
        path.up(41, 31);
        Window_Proc(WM_POINTERDOWN, 8, MakePointLParam(5, 6));
        EXPECT_EQ(g_IO.pointers[0].id, 8) << path.name;
        EXPECT_EQ(g_IO.pointers[1].flags, 0) << path.name;
    }
}

// A press over a finger in slot 0 takes the slot over (id 0): the finger's
// later moves and lifting no longer touch it.
TEST_F(WinCheck7Window, TheMousePressedOverAFingerKeepsTheSlot) {
    Window_Proc(WM_POINTERDOWN, 7, MakePointLParam(300, 200));
    Window_Proc(WM_LBUTTONDOWN, 0, MakePointLParam(40, 30));
    Window_Proc(WM_POINTERUPDATE, 7, MakePointLParam(310, 210));
    EXPECT_EQ(g_IO.pointers[0].flags, IO_POINTER_DOWN);
    EXPECT_EQ(g_IO.pointers[0].x, 40);
    Window_Proc(WM_POINTERUP, 7, MakePointLParam(311, 211));
    EXPECT_EQ(g_IO.pointers[0].flags, IO_POINTER_DOWN);
    EXPECT_EQ(g_IO.pointers[0].id, 0);

    // After the mouse is up a finger takes slot 0 again.
    Window_Proc(WM_LBUTTONUP, 0, MakePointLParam(40, 30));
    Window_Proc(WM_POINTERDOWN, 9, MakePointLParam(1, 2));
    EXPECT_EQ(g_IO.pointers[0].id, 9);
    EXPECT_EQ(g_IO.pointers[1].flags, 0);

    // So it does when the finger the mouse took the slot from never lifts.
    Window_Proc(WM_POINTERUP, 9, MakePointLParam(1, 2));
    Window_Proc(WM_POINTERDOWN, 10, MakePointLParam(3, 4));
    Window_Proc(WM_LBUTTONDOWN, 0, MakePointLParam(40, 30));
    Window_Proc(WM_LBUTTONUP, 0, MakePointLParam(40, 30));
    Window_Proc(WM_POINTERDOWN, 11, MakePointLParam(5, 6));
    EXPECT_EQ(g_IO.pointers[0].id, 11);
    EXPECT_EQ(g_IO.pointers[1].flags, 0);
}

}  // namespace

namespace {

// A stand-in "zenity" first on PATH that prints the value of its --text= or
// --file-filter= argument as the answer, so the test reads what the dialog
// program was handed.
struct WinCheck7DialogProgram : testing::Test {
    ConsoleCapture consoles;
    std::string dir, oldPath;
    void SetUp() override {
        char pattern[] = "/tmp/wincheck7_dialog_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        const std::string script = dir + "/zenity";
        FILE* f = fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("#!/bin/sh\nfor a; do case \"$a\" in --text=*|--file-filter=*) printf '%s' \"${a#*=}\";; esac; done\n", f);
        fclose(f);
        chmod(script.c_str(), 0755);
        const char* path = getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        unlink((dir + "/zenity").c_str());
        rmdir(dir.c_str());
    }
};

// The entry prompt shows as written: the program's escapes and mnemonic
// marks are doubled, markup characters pass as they are (the program shows
// them as text); a filter's globs separated by ';' reach it separated by spaces.
TEST_F(WinCheck7DialogProgram, TextsReachTheProgramAsWritten) {
    struct DialogCase {
        SysDialogKind kind;
        const char* prompt;
        const char* filter;
        const char* handed;
    };
    const DialogCase cases[] = {
        {SYS_DIALOG_INPUT, "Name <b>&amp;</b>", "", "Name <b>&amp;</b>"},
        {SYS_DIALOG_INPUT, "player_name in C:\\saves\\n", "", "player__name in C:\\\\saves\\\\n"},
        // Each choice as "description | globs", one after the other.
        {SYS_DIALOG_OPEN_FILE, "", "Images|*.png;*.jpg|All|*.*", "Images | *.png *.jpgAll | *.*"},
    };
    for (const DialogCase& c : cases) {
        SysDialogRequest request;
        request.kind = c.kind;
        request.prompt = c.prompt;
        request.filter = c.filter;
        SysDialogAnswer answer;
        ASSERT_TRUE(SysDialog_Run(request, &answer)) << c.prompt;
        EXPECT_TRUE(answer.ok) << c.prompt;
        EXPECT_EQ(answer.text, c.handed) << c.prompt;
    }
}

}  // namespace

namespace {

// On a window of the offscreen driver: SDL's own events, in the order SDL
// sends them for a touch (the mouse it makes of the touch first).
struct WinCheck7TouchWindow : GLTest {
    ConsoleCapture consoles;
    void SetUp() override {
        GLTest::SetUp();
        ResetWindowAndInput();
        g_WindowSettings.openGL = false;
        ASSERT_TRUE(Window_Create(400, 200)) << consoles.error.Text();
        ProcessMessages();
    }
    void TearDown() override {
        Window_Destroy();
        ProcessMessages();
        ResetWindowAndInput();
    }
    static void PushTouchMouse(uint32_t type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(SysWindow_Handle());
            e.motion.which = SDL_TOUCH_MOUSEID;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = SDL_GetWindowID(SysWindow_Handle());
            e.button.which = SDL_TOUCH_MOUSEID;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void PushFinger(uint32_t type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 3;
        e.tfinger.x = x;
        e.tfinger.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
};

// One finger is one pointer: the mouse SDL makes of it shares slot 0 with it
// rather than pushing the finger on to a second device.
TEST_F(WinCheck7TouchWindow, OneFingerWithItsMouseIsOnePointer) {
    PushTouchMouse(SDL_MOUSEMOTION, 200, 50);
    PushTouchMouse(SDL_MOUSEBUTTONDOWN, 200, 50);
    PushFinger(SDL_FINGERDOWN, 0.5f, 0.25f);
    EXPECT_TRUE(ProcessMessages());
    EXPECT_TRUE(IO_Raw().mouseHeld[0]);
    EXPECT_EQ(g_IO.pointers[0].flags, IO_POINTER_DOWN);
    EXPECT_EQ(g_IO.pointers[0].x, 200);
    EXPECT_EQ(g_IO.pointers[1].flags, 0);
    EXPECT_EQ(IO_Raw().pointerBits[1], 0);

    PushTouchMouse(SDL_MOUSEBUTTONUP, 200, 50);
    PushFinger(SDL_FINGERUP, 0.5f, 0.25f);
    EXPECT_TRUE(ProcessMessages());
    EXPECT_FALSE(IO_Raw().mouseHeld[0]);
    EXPECT_EQ(g_IO.pointers[0].flags, 0);
    EXPECT_EQ(g_IO.pointers[1].flags, 0);

    // Mouse messages made of a touch whose own message never comes still arrive.
    PushTouchMouse(SDL_MOUSEBUTTONDOWN, 10, 20);
    EXPECT_TRUE(ProcessMessages());
    EXPECT_TRUE(IO_Raw().mouseHeld[0]);
}

}  // namespace

namespace {

// Positions a script may ask for that the window system reads as requests of
// its own ("centred", "anywhere") are still positions: far off every screen,
// so the next display change brings the window back to the nearest edge.
class WinCheck7Position : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        DisplayChangeCountdown = 0;
        if (Function_FindBuiltin("window_set_position") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override {
        DisplayChangeCountdown = 0;
        DisplayTest::TearDown();
    }
};

TEST_F(WinCheck7Position, PositionsTheWindowSystemReservesAreStillPositions) {
    SysRect m;
    ASSERT_TRUE(SysWindow_GetMonitorRect(0, &m));
    const double asks[][2] = {{-2147483648.0, -2147483648.0}, {805240832.0, 0}, {536805376.0, 0}};
    for (const auto& at : asks) {
        SCOPED_TRACE(at[0]);
        CallBuiltin("window_set_position", {testval::Num(at[0]), testval::Num(at[1])});
        ASSERT_TRUE(Graphics_ApplyDisplayChange());
        const double x = CallBuiltin("window_get_x", {}).val, y = CallBuiltin("window_get_y", {}).val;
        EXPECT_EQ(x, at[0] < 0 ? m.left : m.right - kWidth);
        EXPECT_EQ(y, at[1] < 0 ? m.top : at[1]);
    }
}

}  // namespace
