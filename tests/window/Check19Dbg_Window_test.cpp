// The window's size and place through display changes, as game code and a
// player change them: a size asked for in full screen, taken when the game
// returns to a window, and the place of a window whose size changed.
#include <SDL.h>
#include <gtest/gtest.h>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "GLDriver.h"
#include "TestValues.h"
#include "WindowTestSupport.h"
#include "render/Render_State.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics_Window.h"

namespace {

using testval::Num;

class Check19DbgWindow : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        DisplayChangeCountdown = 0;
        if (Function_FindBuiltin("window_set_size") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        DisplayChangeCountdown = 0;
        DisplayTest::TearDown();
    }
    void Check19DbgSettle()
    {
        for (int32_t i = 0; i < 30 && DisplayChangeCountdown > 0; ++i) {
            ProcessMessages();
            Window_StepDisplayChange();
        }
        ASSERT_EQ(DisplayChangeCountdown, 0);
    }
};

// A size asked for in full screen is the window's when it goes back to a
// window. A display change that stayed in full screen in between (a
// display_reset for another sampling or vsync setting) forgot it: the swap
// chain's resize clears the size asked for, and the window came back at its
// old size.
TEST_F(Check19DbgWindow, ASizeAskedForInFullScreenOutlivesADisplayChangeThere)
{
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "display_reset in full screen" : "nothing in between");
        CallBuiltin("window_set_fullscreen", {Num(1)});
        Check19DbgSettle();
        ASSERT_TRUE(SysWindow_IsFullscreen());
        const int32_t asked = reset ? 100 : 90;
        CallBuiltin("window_set_size", {Num(asked), Num(50)});
        if (reset) {
            CallBuiltin("display_reset", {Num(0), Num(0)});
            Check19DbgSettle();
            EXPECT_TRUE(SysWindow_IsFullscreen());
        }
        CallBuiltin("window_set_fullscreen", {Num(0)});
        Check19DbgSettle();
        ASSERT_FALSE(SysWindow_IsFullscreen());
        EXPECT_EQ(CallBuiltin("window_get_width", {}).val, asked);
        EXPECT_EQ(CallBuiltin("window_get_height", {}).val, 50);
        EXPECT_EQ(g_Render.display.backBufferWidth, asked);
    }
}

// Where the window is once a size change is applied. The change centred the
// window whenever the size differed from the one in effect: a window the
// player resized by its frame jumped to the middle of the screen ten frames
// later, and window_set_rectangle, or a place asked for after the size, was
// lost. They now stay where they were put; a size asked for alone still
// centres the window.
TEST_F(Check19DbgWindow, AResizedWindowStaysWhereThePlayerOrTheGamePutIt)
{
    enum How { kPlayer, kRectangle, kSizeThenPlace, kPlaceThenSize };
    struct Case {
        const char* what;
        How how;
        bool stays;
    };
    const Case cases[] = {{"the player resizes the window by its frame", kPlayer, true},
                          {"window_set_rectangle", kRectangle, true},
                          {"window_set_size, then window_set_position", kSizeThenPlace, true},
                          {"window_set_position, then window_set_size", kPlaceThenSize, false}};
    int32_t side = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        side += 10;
        CallBuiltin("window_set_position", {Num(10), Num(20)});
        Check19DbgSettle();
        ASSERT_EQ(CallBuiltin("window_get_x", {}).val, 10);
        switch (c.how) {
        case kPlayer:
            SDL_SetWindowSize(SysWindow_Handle(), side, 90);
            ProcessMessages();
            ASSERT_EQ(DisplayChangeCountdown, 10) << "taken as the player's resize";
            break;
        case kRectangle: CallBuiltin("window_set_rectangle", {Num(10), Num(20), Num(side), Num(90)}); break;
        case kSizeThenPlace:
            CallBuiltin("window_set_size", {Num(side), Num(90)});
            CallBuiltin("window_set_position", {Num(10), Num(20)});
            break;
        case kPlaceThenSize: CallBuiltin("window_set_size", {Num(side), Num(90)}); break;
        }
        Check19DbgSettle();
        EXPECT_EQ(g_Render.display.backBufferWidth, side);
        EXPECT_EQ(CallBuiltin("window_get_width", {}).val, side);
        const bool atPlace = CallBuiltin("window_get_x", {}).val == 10 && CallBuiltin("window_get_y", {}).val == 20;
        EXPECT_EQ(atPlace, c.stays) << CallBuiltin("window_get_x", {}).val << ", " << CallBuiltin("window_get_y", {}).val;
    }
}

}  // namespace
