// Grids whose sides are the extremes of int32: every region operation treats
// them as having no cells.
#include <gtest/gtest.h>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {

struct DsCheck4GridTest : DsTest {};

TEST_F(DsCheck4GridTest, RegionsOfAGridWithTheLowestSideTouchNothing)
{
    // The lowest int32, which a double holds exactly. It is the edge case for bounds arithmetic:
    // one less does not fit an int32, and wrapped it would be 2147483647, a huge last column.
    const double lowest = -2147483648.0;
    // The lowest side is paired with an ordinary 3 both ways round, so a check of one side alone
    // would not pass.
    for (const auto& [w, h] : {std::pair{lowest, 3.0}, std::pair{3.0, lowest}, std::pair{lowest, lowest}}) {
        V g = Call("ds_grid_create", {V(w), V(h)});
        EXPECT_EQ(Call("ds_grid_width", {g}).Num(), w);
        EXPECT_EQ(Call("ds_grid_height", {g}).Num(), h);
        Call("ds_grid_set_region", {g, V(0), V(0), V(2), V(2), V(1)});
        // Corners in reverse order, (2,2) to (0,0).
        Call("ds_grid_add_region", {g, V(2), V(2), V(0), V(0), V(1)});
        Call("ds_grid_multiply_region", {g, V(0), V(0), V(2), V(2), V(2)});
        EXPECT_EQ(Call("ds_grid_get_sum", {g, V(0), V(0), V(2), V(2)}).Num(), 0);
        // With no cells to divide by, the mean must be 0; a NaN would fail this comparison.
        EXPECT_EQ(Call("ds_grid_get_mean", {g, V(0), V(0), V(2), V(2)}).Num(), 0);
        EXPECT_TRUE(Call("ds_grid_get_max", {g, V(0), V(0), V(2), V(2)}).IsUndefined());
        EXPECT_TRUE(Call("ds_grid_get_min", {g, V(0), V(0), V(2), V(2)}).IsUndefined());
        EXPECT_EQ(Call("ds_grid_value_exists", {g, V(0), V(0), V(2), V(2), V(0)}).Num(), 0);
        EXPECT_EQ(Call("ds_grid_value_x", {g, V(0), V(0), V(2), V(2), V(0)}).Num(), -1);
        EXPECT_EQ(Call("ds_grid_value_y", {g, V(0), V(0), V(2), V(2), V(0)}).Num(), -1);
        // Resized to a real size, the grid is all zeros.
        Call("ds_grid_resize", {g, V(2), V(2)});
        EXPECT_EQ(Call("ds_grid_get_sum", {g, V(0), V(0), V(1), V(1)}).Num(), 0);
        Call("ds_grid_set_region", {g, V(0), V(0), V(1), V(1), V(3)});
        // Both corners are inclusive: 2 x 2 cells of 3 give 12.
        EXPECT_EQ(Call("ds_grid_get_sum", {g, V(0), V(0), V(1), V(1)}).Num(), 12);
    }
}

}  // namespace
