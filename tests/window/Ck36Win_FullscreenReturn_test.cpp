// The window back from full screen on a player's X server: the size message
// the window system sends after the return is no resize by the player, so no
// second display change follows the one that brought the window back (the
// swap chain is not resized again, the window stays where it was put); a
// resize by the player right after the return still gets its change. The
// offscreen video driver sends no such message for a shown window, so the
// check runs this program again as a child on its own Xvfb screen with SDL's
// X11 driver, bare and under a window manager (openbox).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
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

namespace {

using testval::Num;

constexpr const char* kCk36WinReturnChildVar = "OSTREL_CK36WIN_RETURN_CHILD";

// How often the display code resized the swap chain, by its debug lines.
int32_t Ck36WinSwapChainResizes(const std::string& debugText)
{
    int32_t n = 0;
    const std::string line = "Resizing swap chain...";
    for (size_t at = debugText.find(line); at != std::string::npos; at = debugText.find(line, at + 1)) ++n;
    return n;
}

class Ck36WinReturnChild : public ShownWindowChild {
protected:
    void SetUp() override
    {
        if (!getenv(kCk36WinReturnChildVar)) GTEST_SKIP() << "run by Ck36WinFullscreenReturn.*";
        DisplayTest::SetUp();
        DisplayChangeCountdown = 0;
        if (Function_FindBuiltin("window_set_fullscreen") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // Shown, as a game's window is: the window system reports its sizes.
        SysWindow_Show();
        // Under a manager, framed before the checks start.
        for (int32_t i = 0; i < 100 && SysX11_IsManaged(SysWindow_Handle()) && !Framed(); ++i) {
            ProcessMessages();
            SDL_Delay(10);
        }
    }
    void TearDown() override
    {
        if (getenv(kCk36WinReturnChildVar)) DisplayTest::TearDown();
    }
    void Frames(int32_t count) { ShownWindowChild::Frames(count, 5); }
};

TEST_F(Ck36WinReturnChild, DISABLED_NoSecondDisplayChangeAfterTheReturn)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    CallBuiltin("window_set_rectangle", {Num(40), Num(30), Num(320), Num(200)});
    Frames(15);
    ASSERT_EQ(DisplayChangeCountdown, 0);
    CallBuiltin("window_set_fullscreen", {Num(1)});
    Frames(15);
    ASSERT_EQ(g_SharedRunnerBlock.fullscreenActive, 1);

    CallBuiltin("window_set_fullscreen", {Num(0)});
    Frames(11);
    ASSERT_EQ(g_SharedRunnerBlock.fullscreenActive, 0);
    ASSERT_EQ(g_Render.display.backBufferWidth, 320);
    ASSERT_EQ(g_Render.display.backBufferHeight, 200);
    const double x = Get("window_get_x"), y = Get("window_get_y");
    const int32_t resizes = Ck36WinSwapChainResizes(capture.debug.m_text);
    Frames(30);
    EXPECT_EQ(DisplayChangeCountdown, 0);
    EXPECT_EQ(Ck36WinSwapChainResizes(capture.debug.m_text), resizes);
    EXPECT_EQ(Get("window_get_x"), x);
    EXPECT_EQ(Get("window_get_y"), y);
    EXPECT_EQ(Get("window_get_width"), 320);
    EXPECT_EQ(Get("window_get_height"), 200);

    // The player's own resize still counts.
    SDL_SetWindowSize(SysWindow_Handle(), 240, 160);
    for (int32_t i = 0; i < 200 && DisplayChangeCountdown == 0; ++i) Frames(1);
    EXPECT_GT(DisplayChangeCountdown, 0);
    Frames(12);
    EXPECT_EQ(g_Render.display.backBufferWidth, 240);
    EXPECT_EQ(g_Render.display.backBufferHeight, 160);
}

void Ck36WinRunReturnChild(bool windowManager)
{
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(
        XServerChild_Run("Ck36WinReturnChild.*", kCk36WinReturnChildVar, windowManager, &status, &output));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(Ck36WinFullscreenReturn, OnABareXServer)
{
    if (XServerChild_OnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    Ck36WinRunReturnChild(false);
}

TEST(Ck36WinFullscreenReturn, UnderAWindowManager)
{
    if (XServerChild_OnPath("Xvfb").empty() || XServerChild_OnPath("openbox").empty())
        GTEST_SKIP() << "Xvfb or openbox is not installed";
    Ck36WinRunReturnChild(true);
}

}  // namespace
