// The window's frame as a player's X server shows it. The offscreen video
// driver keeps no frame, so the check runs this program again as a child on
// its own Xvfb screen with SDL's X11 driver: a border set or taken away while
// in full screen is the window's when it returns to a window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "XServerChild.h"
#include "window/Graphics_Window.h"

namespace {

using testval::Num;

constexpr const char* kCheck16WinChildVar = "OSTREL_CHECK16WIN_X11_CHILD";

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
    if (XServerChild_OnPath("Xvfb").empty())
        GTEST_SKIP() << "Xvfb is not installed";
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(XServerChild_Run("Check16WinX11Child.*", kCheck16WinChildVar, false, &status, &output));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
