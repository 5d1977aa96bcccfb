// ds_grid built-ins called as game code calls them, with cells whose
// conversion runs script code (a struct's valueOf) that changes the grids the
// built-in is working on.
#include <functional>

#include "DsTestUtil.h"
#include "NativeMember.h"
#include "core/Struct.h"
#include "library/DsGrid.h"
#include "objects/MotionPlanning.h"

using namespace ds_test;

namespace {

// What the struct's valueOf does before it answers 1.
std::function<void()> g_DsCheck8GridHit;
int32_t g_DsCheck8GridValueOfCalls = 0;

void DsCheck8Grid_ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_DsCheck8GridValueOfCalls;
    if (g_DsCheck8GridHit) {
        const std::function<void()> hit = g_DsCheck8GridHit;
        g_DsCheck8GridHit = nullptr;  // once
        hit();
    }
    RValue_SetReal(&r, 1);
}

V DsCheck8Grid_Struct()
{
    V v;
    ZBObjectBase* o = RValue_SetNewStruct(&v.v);
    TestStruct_PutNative(o, "valueOf", DsCheck8Grid_ValueOf);
    return v;
}

struct DsCheck8GridTest : DsTest {
    void TearDown() override
    {
        g_DsCheck8GridHit = nullptr;
        g_DsCheck8GridValueOfCalls = 0;
        DsTest::TearDown();
    }
};

}  // namespace

// Without a function, ds_grid_to_mp_grid converts each cell to a number; a
// struct cell's valueOf may destroy or resize either grid. The copy then stops
// with the report of a missing grid or of sizes that differ, and the cells
// already copied stay.
TEST_F(DsCheck8GridTest, ToMotionGridStopsWhenAStructCellChangesAGrid)
{
    enum Hit { DESTROY_GRID, RESIZE_GRID, DESTROY_MOTION_GRID, NOTHING };
    const struct {
        Hit hit;
        const char* report;
    } cases[] = {
        {DESTROY_GRID, "ds_grid_to_mp_grid :: Invalid source or destination grid"},
        {RESIZE_GRID, "ds_grid_to_mp_grid :: Error, grid sizes do not match"},
        {DESTROY_MOTION_GRID, "ds_grid_to_mp_grid :: Invalid source or destination grid"},
        {NOTHING, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.hit));
        V g = Call("ds_grid_create", {V(3), V(2)});
        Call("ds_grid_set", {g, V(0), V(0), V(5)});
        // Visited row by row: (1, 0) is the second cell.
        Call("ds_grid_set", {g, V(1), V(0), DsCheck8Grid_Struct()});
        const int32_t mp = MotionGrid_Create(0, 0, 3, 2, 8, 8);
        ASSERT_GE(mp, 0);
        switch (c.hit) {
        case DESTROY_GRID: g_DsCheck8GridHit = [&] { Call("ds_grid_destroy", {g}); }; break;
        case RESIZE_GRID: g_DsCheck8GridHit = [&] { Call("ds_grid_resize", {g, V(1), V(1)}); }; break;
        case DESTROY_MOTION_GRID: g_DsCheck8GridHit = [&] { MotionGrid_Destroy(mp); }; break;
        case NOTHING: break;
        }
        g_DsCheck8GridValueOfCalls = 0;
        EXPECT_EQ(ReportOf([&] { Call("ds_grid_to_mp_grid", {g, V(mp)}); }), c.report);
        EXPECT_EQ(g_DsCheck8GridValueOfCalls, 1);
        if (CGrid* grid = MotionGrid_Get(mp)) {
            EXPECT_EQ(grid->Cell(0, 0), -1);  // copied before the struct's turn
            if (c.hit == NOTHING) {
                EXPECT_EQ(grid->Cell(1, 0), -1);  // valueOf gave 1
                EXPECT_EQ(grid->Cell(2, 1), 0);
            }
            MotionGrid_Destroy(mp);
        }
        DS_FreeAll();
    }
}
