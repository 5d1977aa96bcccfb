// display_mouse_set and window_mouse_set on a player's X server: a place off
// the desktop puts the pointer on the desktop's nearest edge. The offscreen
// video driver has no pointer to move, so the check runs this program again as
// a child on its own 640 x 480 Xvfb screen with SDL's X11 driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "XServerChild.h"
#include "core/Builtin_Names.h"
#include "platform/Window_State.h"

namespace {

using testval::Num;

constexpr const char* kCk34OsMouseChildVar = "OSTREL_CK34OS_MOUSE_CHILD";

class Ck34OsMouseChild : public DisplayTest {
protected:
    void SetUp() override
    {
        if (!getenv(kCk34OsMouseChildVar)) GTEST_SKIP() << "run by Ck34OsMouseSet.OnAnXServer";
        DisplayTest::SetUp();
        if (Function_FindBuiltin("display_mouse_set") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // The pointer is moved only while the game has the focus, which no
        // window manager gives on a bare server.
        g_SharedRunnerBlock.focus = 1;
    }
    void TearDown() override
    {
        if (getenv(kCk34OsMouseChildVar)) DisplayTest::TearDown();
    }
};

TEST_F(Ck34OsMouseChild, DISABLED_PlacesOffTheDesktopStopAtItsEdge)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    const int32_t right = kXServerChildScreenW - 1, bottom = kXServerChildScreenH - 1;
    const struct {
        double x, y;
        int32_t seenX, seenY;
    } places[] = {
        {100, 120, 100, 120},
        {1000, 300, right, 300},
        {-100, -100, 0, 0},
        // Past the 16 bits of the protocol: not wrapped round to the left or the top.
        {32768, 5, right, 5},
        {65636, 100, right, 100},
        {70000, 70000, right, bottom},
        {-65436, 50, 0, 50},
        {2000000000, -2000000000, right, 0},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        CallBuiltin("display_mouse_set", {Num(p.x), Num(p.y)});
        EXPECT_EQ(CallBuiltinResult("display_mouse_get_x", {}), p.seenX);
        EXPECT_EQ(CallBuiltinResult("display_mouse_get_y", {}), p.seenY);
    }
}

// window_mouse_set holds its place the same way: the window's place plus the
// place given stays on the desktop.
TEST_F(Ck34OsMouseChild, DISABLED_WindowPlacesOffTheDesktopStopAtItsEdge)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    CallBuiltin("window_set_position", {Num(100), Num(120)});
    ProcessMessages();
    const int32_t wx = int32_t(CallBuiltinResult("window_get_x", {}));
    const int32_t wy = int32_t(CallBuiltinResult("window_get_y", {}));
    ASSERT_EQ(wx, 100);
    ASSERT_EQ(wy, 120);
    const int32_t right = kXServerChildScreenW - 1, bottom = kXServerChildScreenH - 1;
    const struct {
        double x, y;
        int32_t seenX, seenY;
    } places[] = {
        {10, 20, wx + 10, wy + 20},
        {1000, 10, right, wy + 10},
        {-500, -500, 0, 0},
        // Past the 16 bits of the protocol: not wrapped round to the other side.
        {65546, 30, right, wy + 30},
        {-65526, 40, 0, wy + 40},
        {32768, 50, right, wy + 50},
        {20, 65556, wx + 20, bottom},
        {2000000000, -2000000000, right, 0},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        CallBuiltin("window_mouse_set", {Num(p.x), Num(p.y)});
        EXPECT_EQ(CallBuiltinResult("display_mouse_get_x", {}), p.seenX);
        EXPECT_EQ(CallBuiltinResult("display_mouse_get_y", {}), p.seenY);
    }
}

TEST(Ck34OsMouseSet, OnAnXServer)
{
    if (XServerChild_OnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(XServerChild_Run("Ck34OsMouseChild.*", kCk34OsMouseChildVar, false, &status, &output));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests"), std::string::npos) << output;
}

}  // namespace
