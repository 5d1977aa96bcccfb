// Region operations on a grid with no cells (one side 0) return at once,
// whatever the size of the other side and of the region.
#include <cstdint>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {

struct DsGridEmptyRegion : QuietDsTest {};

TEST_F(DsGridEmptyRegion, EveryRegionOperationOfACelllessGridReturns)
{
    const double wide = INT32_MAX;
    V g = Call("ds_grid_create", {V(wide), V(0)});
    for (const char* op : {"ds_grid_set_region", "ds_grid_add_region", "ds_grid_multiply_region"})
        Call(op, {g, V(double(INT32_MIN)), V(double(INT32_MIN)), V(wide), V(wide), V(3)});
    EXPECT_EQ(Call("ds_grid_width", {g}).v.val, wide);
    EXPECT_EQ(Call("ds_grid_height", {g}).v.val, 0);
    Call("ds_grid_destroy", {g});
}

}  // namespace
