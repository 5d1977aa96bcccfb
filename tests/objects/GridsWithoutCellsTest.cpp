// Motion-planning grids of no cells whose other dimension is as large as
// an integer goes: drawing them, blocking or clearing rectangles of them and
// adding instances to them walked every column of a grid without rows,
// some 2^31 columns finding no cell, and took seconds at each call.
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "objects/CollisionTree.h"
#include "objects/MotionPlanning.h"
#include "objects/Path.h"

using namespace objtest;
using testval::Num;

namespace {

enum : int32_t { CHECK27MP_PLANNER = 0, CHECK27MP_BLOCKER = 1 };

int g_Check27MpDrawnCells = 0;
void Check27MpCountCell(float, float, float, float, uint32_t, uint32_t, uint32_t, uint32_t, bool)
{
    ++g_Check27MpDrawnCells;
}

struct Check27Mp_EmptyGrids : GameTest {
    std::unique_ptr<objcheck::SpriteHooks> sprites;
    decltype(g_pMotionGridDrawRect) drawWas = nullptr;
    int32_t path = -1;

    void SetUp() override
    {
        GameTest::SetUp();
        ObjectDef wall{"blocker"};
        wall.solid = true;
        ASSERT_TRUE(LoadGame({ObjectDef{"planner"}, wall}));
        sprites = std::make_unique<objcheck::SpriteHooks>();
        CollisionTree_Reset();
        g_CollisionTrackAll = false;
        Path_FreeAll();
        path = Path_Add();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        Function_AddArea(BUILTIN_AREA_RESOURCE);
        drawWas = g_pMotionGridDrawRect;
        g_pMotionGridDrawRect = Check27MpCountCell;
        g_Check27MpDrawnCells = 0;
    }
    void TearDown() override
    {
        g_pMotionGridDrawRect = drawWas;
        Function_Free();
        MotionGrid_FreeAll();
        Path_FreeAll();
        CollisionTree_Reset();
        CollisionTree_Free();
        sprites.reset();
        GameTest::TearDown();
    }
};

// Every grid built-in on a grid of no cells, ten times over; a blocker
// scaled to cover every column is added to it. Exits 0 when nothing was
// drawn, blocked or routed.
void Check27MpUseEmptyGrids(int32_t path, CInstance* blocker)
{
    alarm(20);  // before, each call took seconds: the child ends here
    blocker->SetSpriteIndex(objcheck::SPRITE_BOX);
    blocker->SetImageXScale(1e20f);
    blocker->SetImageYScale(1e20f);
    const double kMin = -2147483648.0, kMax = 2147483647.0;
    bool sound = true;
    for (const auto& [columns, rows] : {std::pair{kMax, 0.0}, std::pair{0.0, kMax}}) {
        const double grid = objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(columns), Num(rows), Num(1), Num(1)});
        if (grid < 0) _exit(2);
        for (int32_t i = 0; i < 10; ++i) {
            objcheck::Real("mp_grid_draw", {Num(grid)});
            objcheck::Real("mp_grid_add_rectangle", {Num(grid), Num(kMin), Num(kMin), Num(kMax), Num(kMax)});
            objcheck::Real("mp_grid_clear_rectangle", {Num(grid), Num(kMin), Num(kMin), Num(kMax), Num(kMax)});
            objcheck::Real("mp_grid_add_instances", {Num(grid), Num(CHECK27MP_BLOCKER), Num(0)});
            objcheck::Real("mp_grid_add_instances", {Num(grid), Num(CHECK27MP_BLOCKER), Num(1)});
        }
        sound = sound && objcheck::Real("mp_grid_get_cell", {Num(grid), Num(0), Num(0)}) == -1 &&
                objcheck::Real("mp_grid_path", {Num(grid), Num(path), Num(0), Num(0), Num(0), Num(0), Num(1)}) == 0;
        objcheck::Real("mp_grid_destroy", {Num(grid)});
    }
    _exit(sound && g_Check27MpDrawnCells == 0 ? 0 : 1);
}

}  // namespace

TEST_F(Check27Mp_EmptyGrids, GridsOfNoCellsAreWalkedAtOnce)
{
    EXPECT_EXIT(Check27MpUseEmptyGrids(path, Create(CHECK27MP_BLOCKER, 0, 0)), testing::ExitedWithCode(0), "");
}

// The same calls on a grid with cells still draw, block and clear them.
TEST_F(Check27Mp_EmptyGrids, GridsWithCellsAreStillDrawnAndBlocked)
{
    const double grid = objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(3), Num(2), Num(16), Num(16)});
    ASSERT_GE(grid, 0);
    objcheck::Real("mp_grid_draw", {Num(grid)});
    EXPECT_EQ(g_Check27MpDrawnCells, 6);
    objcheck::Real("mp_grid_add_rectangle", {Num(grid), Num(16), Num(0), Num(40), Num(15)});
    std::vector<double> cells;
    for (int32_t v = 0; v < 2; ++v)
        for (int32_t h = 0; h < 3; ++h) cells.push_back(objcheck::Real("mp_grid_get_cell", {Num(grid), Num(h), Num(v)}));
    EXPECT_EQ(cells, (std::vector<double>{0, -1, -1, 0, 0, 0}));
    objcheck::Real("mp_grid_clear_rectangle", {Num(grid), Num(32), Num(0), Num(32), Num(0)});
    EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(grid), Num(2), Num(0)}), 0);
    CInstance* blocker = Create(CHECK27MP_BLOCKER, 8, 24);  // box 0..16 x 16..32: cell (0, 1)
    blocker->SetSpriteIndex(objcheck::SPRITE_BOX);
    objcheck::Real("mp_grid_add_instances", {Num(grid), Num(CHECK27MP_BLOCKER), Num(0)});
    EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(grid), Num(0), Num(1)}), -1);
    EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(grid), Num(1), Num(1)}), 0);
}
