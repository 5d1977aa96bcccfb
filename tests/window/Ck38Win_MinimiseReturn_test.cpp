// The window minimised by the player and brought back, under a window
// manager: the size message of the minimise starts a display change that
// keeps the size, and the window must come back where it was, whether the
// change is applied while it is minimised or while the manager brings it back
// (reporting the places on its way). The offscreen video driver minimises no
// window, so the check runs this program again as a child on its own Xvfb
// screen with SDL's X11 driver under openbox.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "ShownWindowChild.h"
#include "XServerChild.h"
#include "core/Builtin_Names.h"
#include "platform/Window_State.h"
#include "sys/window/SysWindow_X11.h"
#include "window/Graphics_Window.h"
#include "window/Window_Messages.h"

namespace Ck38Win {

using testval::Num;

constexpr const char* kMinimiseChildVar = "OSTREL_CK38WIN_MINIMISE_CHILD";

class Ck38WinMinimiseChild : public ShownWindowChild {
protected:
    void SetUp() override
    {
        if (!getenv(kMinimiseChildVar)) GTEST_SKIP() << "run by Ck38WinMinimiseReturn.*";
        DisplayTest::SetUp();
        DisplayChangeCountdown = 0;
        if (Function_FindBuiltin("window_set_position") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        SysWindow_Show();
        for (int32_t i = 0; i < 100 && !Framed(); ++i) Frames(1);
    }
    void TearDown() override
    {
        if (getenv(kMinimiseChildVar)) DisplayTest::TearDown();
    }
    void Frames(int32_t count) { ShownWindowChild::Frames(count, 10); }
};

TEST_F(Ck38WinMinimiseChild, DISABLED_ComesBackWhereItWas)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    ASSERT_TRUE(SysX11_IsManaged(SysWindow_Handle()));
    // Frames minimised: the display change the minimise starts is applied
    // while the window is down, or not before it is on its way back.
    for (const int32_t down : {20, 2}) {
        SCOPED_TRACE(down);
        CallBuiltin("window_set_position", {Num(60), Num(50)});
        Frames(20);
        ASSERT_EQ(DisplayChangeCountdown, 0);
        const double x = Get("window_get_x"), y = Get("window_get_y");

        SDL_MinimizeWindow(SysWindow_Handle());
        for (int32_t i = 0; i < 100 && !SysWindow_IsMinimized(); ++i) Frames(1);
        ASSERT_TRUE(SysWindow_IsMinimized());
        Frames(down);
        SDL_RestoreWindow(SysWindow_Handle());
        for (int32_t i = 0; i < 100 && SysWindow_IsMinimized(); ++i) Frames(1);
        ASSERT_FALSE(SysWindow_IsMinimized());
        Frames(40);

        EXPECT_EQ(DisplayChangeCountdown, 0);
        EXPECT_EQ(Get("window_get_x"), x);
        EXPECT_EQ(Get("window_get_y"), y);
        EXPECT_EQ(Get("window_get_width"), kWidth);
        EXPECT_EQ(Get("window_get_height"), kHeight);
        EXPECT_EQ(g_Render.display.backBufferWidth, kWidth);
        EXPECT_EQ(g_Render.display.backBufferHeight, kHeight);
    }
}

TEST(Ck38WinMinimiseReturn, UnderAWindowManager)
{
    if (XServerChild_OnPath("Xvfb").empty() || XServerChild_OnPath("openbox").empty())
        GTEST_SKIP() << "Xvfb or openbox is not installed";
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(XServerChild_Run("Ck38WinMinimiseChild.*", kMinimiseChildVar, true, &status, &output));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace Ck38Win
