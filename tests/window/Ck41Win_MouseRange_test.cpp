// display_mouse_set and window_mouse_set given places that no int32 holds, on
// an X server (the offscreen driver has no pointer to move): held at the
// range's end, so on the desktop's nearest edge, never at the low word's place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "XServerChild.h"
#include "core/Builtin_Names.h"
#include "platform/Window_State.h"

namespace Ck41Win {

using testval::Num;

constexpr const char* kCk41WinMouseChildVar = "OSTREL_CK41WIN_MOUSE_CHILD";
constexpr double kMouseWrap = 4294967296.0;  // 2^32: adds nothing to the low word

class Ck41WinMouseRangeChild : public DisplayTest {
protected:
    void SetUp() override
    {
        if (!getenv(kCk41WinMouseChildVar)) GTEST_SKIP() << "run by Ck41WinMouseRange.OnAnXServer";
        DisplayTest::SetUp();
        if (Function_FindBuiltin("display_mouse_set") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_SharedRunnerBlock.focus = 1;  // no window manager gives it on a bare server
    }
    void TearDown() override
    {
        if (getenv(kCk41WinMouseChildVar)) DisplayTest::TearDown();
    }
};

TEST_F(Ck41WinMouseRangeChild, DISABLED_PlacesPastTheRangeStopAtTheDesktopsEdge)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    CallBuiltin("window_set_position", {Num(100), Num(120)});
    ProcessMessages();
    const int32_t wy = int32_t(CallBuiltinResult("window_get_y", {}));
    const int32_t right = kXServerChildScreenW - 1, bottom = kXServerChildScreenH - 1;
    const struct {
        const char* name;
        double x, y;
        int32_t seenX, seenY;
    } places[] = {
        {"display_mouse_set", kMouseWrap + 100, 120, right, 120},
        {"display_mouse_set", 50, -kMouseWrap + 60, 50, 0},
        {"display_mouse_set", 30, kMouseWrap + 40, 30, bottom},
        {"window_mouse_set", kMouseWrap + 10, 20, right, wy + 20},
        {"window_mouse_set", -kMouseWrap + 10, 30, 0, wy + 30},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(std::string(p.name) + " " + std::to_string(p.x) + ", " + std::to_string(p.y));
        CallBuiltin(p.name, {Num(p.x), Num(p.y)});
        EXPECT_EQ(CallBuiltinResult("display_mouse_get_x", {}), p.seenX);
        EXPECT_EQ(CallBuiltinResult("display_mouse_get_y", {}), p.seenY);
    }
}

TEST(Ck41WinMouseRange, OnAnXServer)
{
    if (XServerChild_OnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(XServerChild_Run("Ck41WinMouseRangeChild.*", kCk41WinMouseChildVar, false, &status, &output));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace Ck41Win
