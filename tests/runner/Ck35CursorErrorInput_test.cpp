// A shown error lets go of every key and mouse button: a key held while the
// error was up (or while it was passed by, with errors switched off or a
// debugger taking it) reads as up afterwards, also in the steps after it,
// whether the game goes on or ends.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Room_Switch.h"
#include "runner/Run_State.h"
#include "sys/window/SysWindow.h"
#include "window/Window_Messages.h"

namespace {

using namespace runnerroom;
using testval::Num;

constexpr double kCk35CursorErrKey = 32;  // vk_space
constexpr double kCk35CursorErrLeft = 1;  // mb_left

// A debugger link that takes every error in place of the dialog (the game
// goes on, as after the dialog's "Ignore").
bool Ck35CursorErr_DebuggerTakes(const char*) { return true; }

struct Ck35CursorErrorInput : RunnerRoomGameTest {
    ErrorDisplaySettings displayWas = g_ErrorDisplay;

    Ck35CursorErrorInput()
    {
        projectName = "ErrorInput";
        extraArguments = "-noerrors";
    }
    void TearDown() override
    {
        g_ErrorDebuggerHook = nullptr;
        RunnerRoomGameTest::TearDown();
        g_ErrorAbortRequested = false;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        g_ErrorDisplay = displayWas;
    }
    static double Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_UNDEFINED ? 0.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    // The space key and the left button go down and stay down.
    static void HoldKeyAndButton()
    {
        Call("keyboard_key_press", {Num(kCk35CursorErrKey)});
        SDL_Event b{};
        b.type = SDL_MOUSEBUTTONDOWN;
        b.button.windowID = SDL_GetWindowID(SysWindow_Handle());
        b.button.button = SDL_BUTTON_LEFT;
        b.button.state = SDL_PRESSED;
        b.button.clicks = 1;
        b.button.x = 10;
        b.button.y = 10;
        ASSERT_EQ(SDL_PushEvent(&b), 1) << SDL_GetError();
        ProcessMessages();
    }
    static bool KeyHeld() { return Call("keyboard_check", {Num(kCk35CursorErrKey)}) != 0; }
    static bool ButtonHeld() { return Call("mouse_check_button", {Num(kCk35CursorErrLeft)}) != 0; }
};

TEST_F(Ck35CursorErrorInput, AShownErrorLetsGoOfHeldKeysAndButtons)
{
    struct Case {
        const char* what;
        bool debuggerTakes;
        bool abort;
    };
    // The case that ends the game comes last.
    const Case cases[] = {
        {"errors switched off", false, false},
        {"a debugger takes the error", true, false},
        {"an error that ends the game", false, true},
    };
    // The first room's start lets go of the input: it comes first.
    ASSERT_TRUE(Run_Step());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(HoldKeyAndButton());
        ASSERT_TRUE(Run_Step());
        ASSERT_TRUE(KeyHeld());
        ASSERT_TRUE(ButtonHeld());
        g_ErrorDisplay.showErrors = c.debuggerTakes;
        g_ErrorDebuggerHook = c.debuggerTakes ? Ck35CursorErr_DebuggerTakes : nullptr;
        Error_ShowMessage("Ck35CursorErr: an error", c.abort);
        EXPECT_FALSE(KeyHeld());
        EXPECT_FALSE(ButtonHeld());
        EXPECT_TRUE(g_ErrorOccurred);
        if (c.abort) {
            EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_ABORT);
            break;
        }
        // The game goes on, with the key and the button up.
        ASSERT_TRUE(Run_Step());
        EXPECT_EQ(g_RunState.running, 1);
        EXPECT_FALSE(KeyHeld());
        EXPECT_FALSE(ButtonHeld());
    }
}

}  // namespace
