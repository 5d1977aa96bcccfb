// The GUI size built-ins: the width and height the GUI layer reports for the
// scales a script may set, extreme ones included.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "ServicesTestUtil.h"
#include "input/IO_Mapping.h"
#include "render/Render_State.h"
#include "services/Function_OS.h"

using namespace services_test;

namespace {

struct GuiSizeTest : ServicesTest {
    GUISettings saved;
    int32_t savedWidth = 0, savedHeight = 0;
    void SetUp() override
    {
        ServicesTest::SetUp();
        saved = g_IO.gui;
        savedWidth = g_Render.display.backBufferWidth;
        savedHeight = g_Render.display.backBufferHeight;
        // A 1280 x 720 display (the window's back buffer), the GUI layer maximised over it.
        g_Render.display.backBufferWidth = 1280;
        g_Render.display.backBufferHeight = 720;
    }
    void TearDown() override
    {
        g_Render.display.backBufferWidth = savedWidth;
        g_Render.display.backBufferHeight = savedHeight;
        g_IO.gui = saved;
        ServicesTest::TearDown();
    }
};

// A scale so small, so large or so odd that the quotient leaves the int32
// range answers the nearest representable size, never a wrapped one; a
// quotient that is not a number answers 0.
TEST_F(GuiSizeTest, ExtremeScalesGiveSaturatedSizes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y;
        double width, height;
    } cases[] = {
        {1e-30, 1e-30, INT32_MAX, INT32_MAX},
        {-1e-30, 1e-30, INT32_MIN, INT32_MAX},
        {inf, -inf, 0, 0},
        {nan, nan, 0, 0},
        {2, 4, 640, 180},
        {3, 7, 426, 102},
    };
    for (const Case& c : cases) {
        Call("display_set_gui_maximise", {V(c.x), V(c.y)});
        EXPECT_EQ(Call("display_get_gui_width").Num(), c.width) << c.x;
        EXPECT_EQ(Call("display_get_gui_height").Num(), c.height) << c.y;
    }
}

}  // namespace
