// The window's size asked for while the game is in full screen, taken when
// it returns to a window, as game code does it: the asking and the display
// changes between go through the built-ins.
#include <gtest/gtest.h>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "GLDriver.h"
#include "TestValues.h"
#include "WindowTestSupport.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics_Window.h"

namespace {

using testval::Num;

class Audit19DbgWindow : public DisplayTest {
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
    void Audit19DbgSettle()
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
TEST_F(Audit19DbgWindow, ASizeAskedForInFullScreenOutlivesADisplayChangeThere)
{
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "display_reset in full screen" : "nothing in between");
        CallBuiltin("window_set_fullscreen", {Num(1)});
        Audit19DbgSettle();
        ASSERT_TRUE(SysWindow_IsFullscreen());
        const int32_t asked = reset ? 100 : 90;
        CallBuiltin("window_set_size", {Num(asked), Num(50)});
        if (reset) {
            CallBuiltin("display_reset", {Num(0), Num(0)});
            Audit19DbgSettle();
            EXPECT_TRUE(SysWindow_IsFullscreen());
        }
        CallBuiltin("window_set_fullscreen", {Num(0)});
        Audit19DbgSettle();
        ASSERT_FALSE(SysWindow_IsFullscreen());
        EXPECT_EQ(CallBuiltin("window_get_width", {}).val, asked);
        EXPECT_EQ(CallBuiltin("window_get_height", {}).val, 50);
        EXPECT_EQ(g_Render.display.backBufferWidth, asked);
    }
}

}  // namespace
