// The game window at the edges of what scripts can ask, on a real window
// (offscreen driver) with graphics started: sizes against the window's size
// limits (the display takes the size the window has), and positions at the
// ends of the coordinate range.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "../graphics/Device_Support.h"
#include "WindowDisplayTest.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "platform/LoadSave.h"
#include "platform/Window_State.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Texture.h"
#include "render/Render_State.h"
#include "window/Graphics_Window.h"
#include "window/Window_Messages.h"

namespace {

using testval::Num;
using testval::Str;

// Width and height of a PNG file; 0 x 0 when it cannot be read.
void WinEdgeWindow_PNGSize(const std::string& path, uint32_t* w, uint32_t* h)
{
    *w = *h = 0;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
        *w = image.width;
        *h = image.height;
    }
    png_image_free(&image);
}

class WinEdgeWindow : public WindowDisplayTest {
protected:
    void TearDown() override
    {
        ClearTrackLimits();
        WindowDisplayTest::TearDown();
    }
    double Get(const char* name) { return CallBuiltin(name, {}).val; }
};

struct WinEdgeLimitCase {
    const char* what;
    const char* limit[2];
    int32_t value[2];
    int32_t ask[2];
    int32_t got[2];
};

const WinEdgeLimitCase kWinEdgeLimitCases[] = {
    {"a maximum below the size asked for", {"window_set_max_width", "window_set_max_height"}, {100, 300}, {640, 360},
     {100, 300}},
    {"a minimum above it", {"window_set_min_width", "window_set_min_height"}, {300, 200}, {200, 100}, {300, 200}},
};

// Each case on a window of its own, which starts without limits.
class WinEdgeLimitCases : public WinEdgeWindow, public testing::WithParamInterface<size_t> {};

TEST_P(WinEdgeLimitCases, DisplayTakesTheSizeTheLimitsLeaveTheWindow)
{
    char dir[] = "/tmp/ostrel_winedge_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    LoadSave_SetSaveFolder(dir);
    const std::string shot = std::string(dir) + "/shot.png";
    {
        const WinEdgeLimitCase& c = kWinEdgeLimitCases[GetParam()];
        SCOPED_TRACE(c.what);
        CallBuiltin(c.limit[0], {Num(c.value[0])});
        CallBuiltin(c.limit[1], {Num(c.value[1])});
        CallBuiltin("window_set_size", {Num(c.ask[0]), Num(c.ask[1])});
        for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i)
            Window_StepDisplayChange();
        ASSERT_EQ(DisplayChangeCountdown, 0);
        EXPECT_EQ(Get("window_get_width"), c.got[0]);
        EXPECT_EQ(Get("window_get_height"), c.got[1]);
        EXPECT_EQ(g_SharedRunnerBlock.clientWidth, c.got[0]);
        EXPECT_EQ(g_SharedRunnerBlock.clientHeight, c.got[1]);
        EXPECT_EQ(g_Render.display.backBufferWidth, c.got[0]);
        EXPECT_EQ(g_Render.display.backBufferHeight, c.got[1]);
        ASSERT_NE(g_Render.display.frameTexture, nullptr);
        EXPECT_EQ(g_Render.display.frameTexture->width, c.got[0]);

        // The saved screen is the window's client area.
        ASSERT_TRUE(Start_Frame());
        GR_Clear(PackRGBA(9, 8, 7), 1.0f, 1);
        CallBuiltin("screen_save", {Str(shot.c_str())});
        End_Frame(false);
        uint32_t w = 0, h = 0;
        WinEdgeWindow_PNGSize(shot, &w, &h);
        EXPECT_EQ(w, uint32_t(c.got[0]));
        EXPECT_EQ(h, uint32_t(c.got[1]));
        unlink(shot.c_str());
    }
    LoadSave_SetSaveFolder(nullptr);
    rmdir(dir);
}

// A window moved to the far ends of the coordinate range by a script comes
// back onto the nearest monitor at the next display change, its size kept.
TEST_F(WinEdgeWindow, WindowAtTheEndsOfTheCoordinateRangeComesBack)
{
    SysRect m;
    ASSERT_TRUE(SysWindow_GetMonitorRect(0, &m));
    const double ends[][2] = {{2147483600.0, 2147483600.0}, {2147483647.0, 0}, {-2147483600.0, -2147483600.0}};
    for (const auto& at : ends) {
        SCOPED_TRACE(at[0]);
        CallBuiltin("window_set_position", {Num(at[0]), Num(at[1])});
        ASSERT_TRUE(Graphics_ApplyDisplayChange());
        const double x = Get("window_get_x"), y = Get("window_get_y");
        EXPECT_GE(x, m.left);
        EXPECT_LE(x, m.right - kWidth);
        EXPECT_GE(y, m.top);
        EXPECT_LE(y, m.bottom - kHeight);
        EXPECT_EQ(Get("window_get_width"), kWidth);
        EXPECT_EQ(Get("window_get_height"), kHeight);
    }
}

// The display code's own resizes leave no size message to pass over once
// they are done, whether the window changed size (the game asked for one) or
// kept it (a display reset): the player's next resize still counts.
TEST_F(WinEdgeWindow, PlayersResizeAfterADisplayChangeCounts)
{
    struct {
        const char* what;
        const char* call;
        std::vector<RValue> args;
    } const changes[] = {
        {"a display reset", "display_reset", {Num(0), Num(0)}},
        {"a size asked for", "window_set_size", {Num(300), Num(150)}},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        ProcessMessages();
        CallBuiltin(c.call, c.args);
        // Frames as the runner runs them: messages, then the countdown's step.
        for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i) {
            ProcessMessages();
            Window_StepDisplayChange();
        }
        ProcessMessages();
        ASSERT_EQ(DisplayChangeCountdown, 0);

        SysWindow_SetClientSize(200, 100);  // as the player drags the frame
        ProcessMessages();
        EXPECT_EQ(DisplayChangeCountdown, 10);
        EXPECT_EQ(g_WindowState.pendingWidth, 200);
        EXPECT_EQ(g_WindowState.pendingHeight, 100);
        for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i)
            Window_StepDisplayChange();
        EXPECT_EQ(g_Render.display.backBufferWidth, 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, WinEdgeLimitCases, testing::Range<size_t>(0, std::size(kWinEdgeLimitCases)));

}  // namespace
