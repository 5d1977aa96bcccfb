// The motion planners through the built-in table against real solid
// instances: routes written into paths, the instance put back where it
// stood, and grids blocked by the instances on them; grids of a size no
// memory holds refused before anything is allocated, planners given numbers
// that are not numbers, paths followed to their ends.
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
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
        Function_AddArea(BUILTIN_AREA_RESOURCE);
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

// Grids whose cells would take gigabytes are refused with a line before any
// cell is allocated, and leave no slot behind in the grid table.
TEST_F(PlanningCheck, GridsBeyondTheCellLimitAreRefusedUnallocated)
{
    struct Case {
        double columns, rows, cellWidth, cellHeight;
    };
    // Just over the limit (~537 MB of cells), 8 GB of cells, cells of no
    // width, a negative count of columns.
    const Case cases[] = {{11586, 11586, 16, 16}, {46000, 46000, 1, 1}, {4, 4, 0, 8}, {-3, 4, 8, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " of " << c.cellWidth << "x" << c.cellHeight);
        ConsoleCapture capture;
        EXPECT_EQ(objcheck::Real("mp_grid_create",
                                 {Num(0), Num(0), Num(c.columns), Num(c.rows), Num(c.cellWidth), Num(c.cellHeight)}),
                  -1.0);
        EXPECT_NE(std::string(capture.error.Text()).find("mp_grid_create"), std::string::npos);
        int32_t last = 0, slots = 0;
        EXPECT_EQ(MotionGrid_Count(&last, &slots), 0);
        EXPECT_EQ(slots, 0);
    }
    // The table is intact: the next grid takes the first slot and works.
    const double id = objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(3), Num(1), Num(10), Num(10)});
    EXPECT_EQ(id, 0.0);
    EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(id), Num(path), Num(5), Num(5), Num(25), Num(5), Num(0)}), 1.0);
    // Start, the centre of the middle cell, goal.
    ASSERT_EQ(Path_Data(path)->GetNumPoints(), 3);
    EXPECT_EQ(Path_Data(path)->GetPoint(1).x, 15);
}

// A potential route asked with a step, factor or goal that is not a number
// would never grow too long nor stay still: it is refused at once, the path
// and the instance left as they were.
TEST_F(PlanningCheck, PotentialPathRefusesNotANumber)
{
    CInstance* self = Make(PLANNER, 0, 0);
    self->SetDirection(45);
    Path_Data(path)->AddPoint(7, 7, 100);
    const double nan = std::nan("");
    struct Case {
        const char* what;
        double xgoal, ygoal, step, factor;
    };
    const Case cases[] = {{"step", 120, 0, nan, 4},
                          {"goal x", nan, 0, 4, 4},
                          {"goal y", 120, nan, 4, 4},
                          {"factor", 120, 0, 4, nan}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"mp_potential_path", "mp_potential_path_object"}) {
            SCOPED_TRACE(name);
            const double last = std::string(name) == "mp_potential_path" ? 0 : BLOCKER;
            EXPECT_EQ(objcheck::Real(name, {Num(path), Num(c.xgoal), Num(c.ygoal), Num(c.step), Num(c.factor), Num(last)},
                                     self),
                      0.0);
            ASSERT_EQ(Path_Data(path)->GetNumPoints(), 1);
            EXPECT_EQ(Path_Data(path)->GetPoint(0).x, 7);
            EXPECT_EQ(self->m_x, 0);
            EXPECT_EQ(self->m_y, 0);
            EXPECT_NEAR(self->m_direction, 45, 1e-4);
        }
    }
    // The same call with numbers still finds its route.
    EXPECT_EQ(objcheck::Real("mp_potential_path", {Num(path), Num(40), Num(0), Num(4), Num(4), Num(0)}, self), 1.0);
    EXPECT_EQ(Path_Data(path)->GetPoint(Path_Data(path)->GetNumPoints() - 1).x, 40);
}

// Mirroring, flipping, rotating and rescaling turn a path about the centre
// of its points' box, wherever the path lies: here wholly right of x = 1e8
// and wholly above y = -1e8 (all values exact in floats).
TEST_F(PlanningCheck, PathsFarOutTurnAboutTheirOwnCentre)
{
    struct Case {
        const char* edit;
        std::vector<double> extra;
        float x0, y0, x1, y1;  // the two points afterwards
    };
    // Points (2e8, -3e8) and (3e8, -2e8): centre (2.5e8, -2.5e8).
    const Case cases[] = {
        {"path_mirror", {}, 3e8f, -3e8f, 2e8f, -2e8f},
        {"path_flip", {}, 2e8f, -2e8f, 3e8f, -3e8f},
        {"path_rotate", {180}, 3e8f, -2e8f, 2e8f, -3e8f},
        {"path_rescale", {2, 1}, 1.5e8f, -3e8f, 3.5e8f, -2e8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        objcheck::Real("path_clear_points", {Num(path)});
        objcheck::Real("path_add_point", {Num(path), Num(2e8), Num(-3e8), Num(100)});
        objcheck::Real("path_add_point", {Num(path), Num(3e8), Num(-2e8), Num(100)});
        std::vector<RValue> args{Num(path)};
        for (double e : c.extra) args.push_back(Num(e));
        objcheck::Real(c.edit, std::move(args));
        const auto at = [&](const char* what, int32_t n) { return objcheck::Real(what, {Num(path), Num(n)}); };
        EXPECT_NEAR(at("path_get_point_x", 0), c.x0, 64);
        EXPECT_NEAR(at("path_get_point_y", 0), c.y0, 64);
        EXPECT_NEAR(at("path_get_point_x", 1), c.x1, 64);
        EXPECT_NEAR(at("path_get_point_y", 1), c.y1, 64);
    }
    // Near the origin the centre is the box's centre as before; an empty
    // path turns about (0, 0) without a point to move.
    objcheck::Real("path_clear_points", {Num(path)});
    objcheck::Real("path_add_point", {Num(path), Num(10), Num(0), Num(100)});
    objcheck::Real("path_add_point", {Num(path), Num(30), Num(4), Num(100)});
    objcheck::Real("path_mirror", {Num(path)});
    EXPECT_EQ(objcheck::Real("path_get_point_x", {Num(path), Num(0)}), 30);
    EXPECT_EQ(objcheck::Real("path_get_point_x", {Num(path), Num(1)}), 10);
    objcheck::Real("path_clear_points", {Num(path)});
    objcheck::Real("path_rotate", {Num(path), Num(90)});
    EXPECT_EQ(objcheck::Real("path_get_number", {Num(path)}), 0);
}

// A rectangle lying wholly before the grid's first column or row (within
// one cell of it) blocks nothing; one reaching into the grid blocks the
// cells it covers, and clearing works the same way.
TEST_F(PlanningCheck, GridRectanglesBeforeTheGridLeaveItsCellsAlone)
{
    // Columns 0..3 from x = 0 in cells of 16; rows 0..2 from y = 32.
    const double grid = objcheck::Real("mp_grid_create", {Num(0), Num(32), Num(4), Num(3), Num(16), Num(16)});
    ASSERT_EQ(grid, 0.0);
    struct Case {
        double x1, y1, x2, y2;
        int32_t blocked;  // cells blocked, all in column 0 / row 0 unless noted
    };
    const Case cases[] = {
        {-15, 40, -1, 40, 0},   // left of column 0
        {-1, 40, -15, 40, 0},   // the same, corners given the other way round
        {4, 17, 4, 31, 0},      // above row 0
        {-15, 40, 0, 40, 1},    // reaches x = 0: cell (0, 0)
        {-40, 20, 20, 33, 2},   // cells (0, 0) and (1, 0)
        {0, 32, 0, 32, 1},      // the first cell's corner
        {70, 40, 100, 40, 0},   // right of the last column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        objcheck::Real("mp_grid_clear_all", {Num(grid)});
        objcheck::Real("mp_grid_add_rectangle", {Num(grid), Num(c.x1), Num(c.y1), Num(c.x2), Num(c.y2)});
        int32_t blocked = 0;
        for (int32_t h = 0; h < 4; ++h)
            for (int32_t v = 0; v < 3; ++v)
                blocked += objcheck::Real("mp_grid_get_cell", {Num(grid), Num(h), Num(v)}) == -1.0;
        EXPECT_EQ(blocked, c.blocked);
        // Clearing the same rectangle on a full grid frees as many cells.
        objcheck::Real("mp_grid_add_rectangle", {Num(grid), Num(-100), Num(0), Num(100), Num(100)});
        objcheck::Real("mp_grid_clear_rectangle", {Num(grid), Num(c.x1), Num(c.y1), Num(c.x2), Num(c.y2)});
        int32_t freed = 0;
        for (int32_t h = 0; h < 4; ++h)
            for (int32_t v = 0; v < 3; ++v)
                freed += objcheck::Real("mp_grid_get_cell", {Num(grid), Num(h), Num(v)}) == 0.0;
        EXPECT_EQ(freed, c.blocked);
    }
}

// The potential settings are raised to at least 1, also from values that
// are not numbers.
TEST_F(PlanningCheck, PotentialSettingsAreAtLeastOne)
{
    const double nan = std::nan("");
    struct Case {
        double maxrot, rotstep, ahead;
        float expectMax, expectStep, expectAhead;
    };
    const Case cases[] = {{0, 0, 0, 1, 1, 1}, {nan, nan, nan, 1, 1, 1}, {-5, 0.5, 1, 1, 1, 1}, {45, 15, 2, 45, 15, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxrot << " " << c.rotstep << " " << c.ahead);
        objcheck::Real("mp_potential_settings", {Num(c.maxrot), Num(c.rotstep), Num(c.ahead), Num(0)});
        EXPECT_EQ(g_PotentialSettings.maxRotation, c.expectMax);
        EXPECT_EQ(g_PotentialSettings.rotationStep, c.expectStep);
        EXPECT_EQ(g_PotentialSettings.ahead, c.expectAhead);
        EXPECT_FALSE(g_PotentialSettings.onSpot);
    }
}
