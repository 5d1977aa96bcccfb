// display_set_gui_size with sizes that no int32 holds: they are held at the
// range's ends, not taken by their low word (2^32 + 640 is no width of 640).
#include <gtest/gtest.h>

#include <climits>

#include "GuiDisplayTest.h"

namespace Ck41Os {

struct Ck41OsGuiSize : services_test::GuiDisplayTest {};

TEST_F(Ck41OsGuiSize, SizesPastTheInt32RangeAreHeldAtItsEnds)
{
    using services_test::V;
    const double two32 = 4294967296.0;
    services_test::Call("display_set_gui_size", {V(two32 + 640), V(-two32 + 360)});
    EXPECT_EQ(services_test::Call("display_get_gui_width").Num(), INT32_MAX);
    // Held negative: no GUI height of its own, the display's is read.
    EXPECT_EQ(services_test::Call("display_get_gui_height").Num(), 720);
    services_test::Call("display_set_gui_size", {V(640), V(360)});
    EXPECT_EQ(services_test::Call("display_get_gui_width").Num(), 640);
    EXPECT_EQ(services_test::Call("display_get_gui_height").Num(), 360);
}

}  // namespace Ck41Os
