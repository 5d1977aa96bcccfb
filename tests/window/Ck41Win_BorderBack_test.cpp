// The frame asked for while full screen was asked for and taken back before
// it came: the window, never in full screen, shows the frame the game asked
// for, as window_get_showborder says. Window frames are the X server's, so
// the check runs as a child on its own Xvfb screen (see XServerChild.h).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "XServerChild.h"
#include "core/Builtin_Names.h"
#include "platform/Window_State.h"
#include "window/Graphics_Window.h"

namespace Ck41Win {

using testval::Num;

constexpr const char* kCk41WinBorderChildVar = "OSTREL_CK41WIN_BORDER_CHILD";

class Ck41WinBorderBackChild : public DisplayTest {
protected:
    void SetUp() override
    {
        if (!getenv(kCk41WinBorderChildVar)) GTEST_SKIP() << "run by Ck41WinBorderBack.OnAnXServer";
        DisplayTest::SetUp();
        DisplayChangeCountdown = 0;
        if (Function_FindBuiltin("window_set_showborder") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        if (getenv(kCk41WinBorderChildVar)) DisplayTest::TearDown();
    }
    static bool Framed() { return (SDL_GetWindowFlags(SysWindow_Handle()) & SDL_WINDOW_BORDERLESS) == 0; }
    static void RunCountdown()
    {
        for (int32_t i = 0; i < 30 && DisplayChangeCountdown > 0; ++i) {
            ProcessMessages();
            Window_StepDisplayChange();
        }
        ProcessMessages();
    }
};

TEST_F(Ck41WinBorderBackChild, DISABLED_FrameAskedForOnTheWayToFullScreenAndBack)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    ASSERT_TRUE(Framed());
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show ? "frame given back" : "frame taken away");
        CallBuiltin("window_set_fullscreen", {Num(1)});
        CallBuiltin("window_set_showborder", {Num(show ? 1 : 0)});
        CallBuiltin("window_set_fullscreen", {Num(0)});
        RunCountdown();
        EXPECT_EQ(CallBuiltinResult("window_get_fullscreen", {}), 0);
        EXPECT_EQ(CallBuiltinResult("window_get_showborder", {}), show ? 1 : 0);
        EXPECT_EQ(Framed(), show);
        EXPECT_EQ(CallBuiltinResult("window_get_width", {}), kWidth);
        EXPECT_EQ(CallBuiltinResult("window_get_height", {}), kHeight);
    }
}

TEST(Ck41WinBorderBack, OnAnXServer)
{
    if (XServerChild_OnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(XServerChild_Run("Ck41WinBorderBackChild.*", kCk41WinBorderChildVar, false, &status, &output));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace Ck41Win
