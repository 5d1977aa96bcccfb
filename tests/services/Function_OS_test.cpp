// The GUI size built-ins: the width and height the GUI layer reports for the
// scales a script may set, extreme ones included.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "GuiDisplayTest.h"
#include "services/Function_OS.h"

using namespace services_test;

namespace {

// The GUI layer maximised over the display.
struct GuiSizeTest : GuiDisplayTest {};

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
