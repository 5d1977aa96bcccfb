// The motion planners through the built-in table against real solid
// instances: routes written into paths, the instance put back where it
// stood, and grids blocked by the instances on them.
#include <array>
#include <cmath>

#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "objects/CollisionTree.h"
#include "objects/MotionPlanning.h"
#include "objects/Path.h"

using namespace objtest;
using testval::Num;

namespace {

enum : int32_t { PLANNER = 0, BLOCKER = 1 };

struct PlanningCheck : GameTest {
    std::unique_ptr<objcheck::SpriteHooks> sprites;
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
        g_PotentialSettings = PotentialSettings{};
        Path_FreeAll();
        path = Path_Add();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        Function_Free();
        MotionGrid_FreeAll();
        Path_FreeAll();
        CollisionTree_Reset();
        CollisionTree_Free();
        sprites.reset();
        GameTest::TearDown();
    }
    CInstance* Make(int32_t obj, float x, float y, float yscale = 1)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(objcheck::SPRITE_BOX);
        i->SetImageYScale(yscale);
        return i;
    }
    std::vector<std::pair<float, float>> Points() const
    {
        std::vector<std::pair<float, float>> out;
        CPath* p = Path_Data(path);
        for (int32_t i = 0; i < p->GetNumPoints(); ++i) out.emplace_back(p->GetPoint(i).x, p->GetPoint(i).y);
        return out;
    }
};

using Route = std::vector<std::pair<float, float>>;

}  // namespace

TEST_F(PlanningCheck, LinearPathStopsAtAWallAndPutsTheInstanceBack)
{
    CInstance* self = Make(PLANNER, 0, 0);
    self->SetDirection(123);
    Make(BLOCKER, 60, 0);  // box 52..68
    EXPECT_EQ(objcheck::Real("mp_linear_path", {Num(path), Num(100), Num(0), Num(10), Num(0)}, self), 0.0);
    // Steps of 10 up to x 40 (at 50 the box would reach the wall's first pixel).
    EXPECT_EQ(Points(), (Route{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}));
    EXPECT_EQ(self->m_x, 0);
    EXPECT_EQ(self->m_y, 0);
    EXPECT_NEAR(self->m_direction, 123, 1e-4);
    // Without the wall in the way: the goal, reached exactly.
    EXPECT_EQ(objcheck::Real("mp_linear_path", {Num(path), Num(0), Num(35), Num(10), Num(0)}, self), 1.0);
    EXPECT_EQ(Points(), (Route{{0, 0}, {0, 10}, {0, 20}, {0, 30}, {0, 35}}));
    EXPECT_FALSE(Path_Data(path)->GetClosed());
    // A goal within one step that is taken: reached (1.0) without moving.
    self->SetPosition(45, 0);
    EXPECT_EQ(objcheck::Real("mp_linear_step", {Num(52), Num(0), Num(10), Num(0)}, self), 1.0);
    EXPECT_EQ(self->m_x, 45);
}

TEST_F(PlanningCheck, PotentialPathGoesRoundAWall)
{
    CInstance* self = Make(PLANNER, 0, 0);
    Make(BLOCKER, 60, 0, 3);  // box 52..68 x -24..24
    EXPECT_EQ(objcheck::Real("mp_potential_path", {Num(path), Num(120), Num(0), Num(4), Num(4), Num(0)}, self), 1.0);
    const Route r = Points();
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r.front(), (std::pair<float, float>{0, 0}));
    EXPECT_EQ(r.back(), (std::pair<float, float>{120, 0}));
    // No point of the route puts the box on the wall.
    for (auto [x, y] : r) EXPECT_EQ(objcheck::Real("place_free", {Num(x), Num(y)}, self), 1.0) << x << "," << y;
    EXPECT_EQ(self->m_x, 0);
    EXPECT_EQ(self->m_y, 0);
    // A factor that allows no detour: the route grows too long and fails.
    EXPECT_EQ(objcheck::Real("mp_potential_path", {Num(path), Num(120), Num(0), Num(4), Num(1), Num(0)}, self), 0.0);
    EXPECT_EQ(self->m_x, 0);
}

TEST_F(PlanningCheck, GridRouteAroundTheCellsOfAnInstance)
{
    const int32_t grid =
        static_cast<int32_t>(objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(5), Num(3), Num(16), Num(16)}));
    ASSERT_GE(grid, 0);
    Make(BLOCKER, 40, 8);  // box 32..48 x 0..16: cell (2, 0) only
    objcheck::Real("mp_grid_add_instances", {Num(grid), Num(BLOCKER), Num(0)});
    for (int32_t h = 0; h < 5; ++h)
        for (int32_t v = 0; v < 3; ++v)
            EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(grid), Num(h), Num(v)}), h == 2 && v == 0 ? -1.0 : 0.0)
                << h << "," << v;
    EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(grid), Num(path), Num(8), Num(8), Num(72), Num(8), Num(0)}), 1.0);
    EXPECT_EQ(Points(), (Route{{8, 8}, {8, 24}, {24, 24}, {40, 24}, {56, 24}, {56, 8}, {72, 8}}));
    // With diagonals: the corners of the blocked cell are not cut.
    EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(grid), Num(path), Num(8), Num(8), Num(72), Num(8), Num(1)}), 1.0);
    EXPECT_EQ(Points(), (Route{{8, 8}, {24, 24}, {40, 24}, {56, 24}, {72, 8}}));
    EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(grid), Num(path), Num(8), Num(8), Num(40), Num(8), Num(1)}), 0.0);
}

namespace {

std::vector<std::array<float, 4>>& DrawnCells()
{
    static std::vector<std::array<float, 4>> cells;
    return cells;
}
void RecordCell(float x1, float y1, float x2, float y2, uint32_t, uint32_t, uint32_t, uint32_t, bool)
{
    DrawnCells().push_back({x1, y1, x2, y2});
}

}  // namespace

// Cells lying beyond the 32-bit range (the grid's columns reach further
// than any integer coordinate): drawn and routed through at their place,
// without an integer overflow on the way.
TEST_F(PlanningCheck, GridCellsBeyondTheIntegerRangeAreDrawnAndRoutedWhereTheyLie)
{
    // Columns from 1.5e9 in steps of 4e8: the third one starts at 2.3e9.
    const int32_t grid = static_cast<int32_t>(
        objcheck::Real("mp_grid_create", {Num(1500000000), Num(0), Num(3), Num(3), Num(400000000), Num(10)}));
    ASSERT_GE(grid, 0);
    auto* const drawWas = g_pMotionGridDrawRect;
    g_pMotionGridDrawRect = RecordCell;
    DrawnCells().clear();
    objcheck::Real("mp_grid_draw", {Num(grid)});
    g_pMotionGridDrawRect = drawWas;
    ASSERT_EQ(DrawnCells().size(), 9u);
    EXPECT_EQ(DrawnCells()[6], (std::array<float, 4>{2.3e9f, 0, 2.7e9f, 10}));  // column 2, row 0
    // From column 0 to column 1 round two blocked cells, by column 2.
    objcheck::Real("mp_grid_add_cell", {Num(grid), Num(0), Num(1)});
    objcheck::Real("mp_grid_add_cell", {Num(grid), Num(1), Num(1)});
    EXPECT_EQ(objcheck::Real("mp_grid_path",
                             {Num(grid), Num(path), Num(1500000005), Num(5), Num(2000000000), Num(25), Num(0)}),
              1.0);
    EXPECT_EQ(Points(), (Route{{1500000005.0f, 5}, {2.1e9f, 5}, {2.5e9f, 5}, {2.5e9f, 15}, {2.5e9f, 25}, {2e9f, 25}}));
}
