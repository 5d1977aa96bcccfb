// Grid, cell, path and object numbers that are no number (NaN, or an
// infinity) in the motion-planning and path-following built-ins: they name
// no grid, cell, path or object. Read as numbers, NaN named index 0:
// mp_grid_destroy(NaN) destroyed grid 0, mp_grid_add_cell(g, NaN, NaN)
// blocked cell (0, 0), path_start(NaN, ...) followed path 0 and a planner
// given NaN for its path wrote its route over path 0. A grid route's start
// or goal of no number is no place: NaN routed from or to the room's origin.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PathFollowTest.h"
#include "objects/MotionPlanning.h"

namespace Ck42Motion {

const double kNoNumbers[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};

struct Ck42MotionNoNumberIds : pathfollow::PathFollowTest {
    void TearDown() override
    {
        MotionGrid_FreeAll();
        PathFollowTest::TearDown();
    }
    static double R(const char* name, std::vector<double> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltinOnNumbers(name, args, self);
        const double d = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : std::nan("");
        RValue_Release(&r);
        return d;
    }
    static std::string Error(const char* name, std::vector<double> args, CInstance* self = nullptr)
    {
        return ReportedScriptError([&] { R(name, args, self); });
    }
    // An open straight path (0, 0) - (100, 0) - (100, 100).
    static double MakePath()
    {
        const double p = R("path_add", {});
        R("path_set_closed", {p, 0});
        const double points[3][2] = {{0, 0}, {100, 0}, {100, 100}};
        for (const auto& xy : points) R("path_add_point", {p, xy[0], xy[1], 100});
        return p;
    }
    static std::vector<double> Points(double p)
    {
        std::vector<double> out = {R("path_get_kind", {p}), R("path_get_closed", {p})};
        for (int32_t k = 0; k < R("path_get_number", {p}); ++k)
            for (const char* get : {"path_get_point_x", "path_get_point_y", "path_get_point_speed"})
                out.push_back(R(get, {p, double(k)}));
        return out;
    }
    // Every cell of a 4 x 4 grid, column by column.
    static std::vector<double> Cells(double grid)
    {
        std::vector<double> out;
        for (int32_t h = 0; h < 4; ++h)
            for (int32_t v = 0; v < 4; ++v) out.push_back(R("mp_grid_get_cell", {grid, double(h), double(v)}));
        return out;
    }
};

TEST_F(Ck42MotionNoNumberIds, GridsAndCellsOfNoNumberAreNone)
{
    const double path = MakePath();
    const std::vector<double> route = Points(path);
    Make(0, 24, 24);  // over cells (0, 0) to (1, 1)
    const double grid = R("mp_grid_create", {0, 0, 4, 4, 16, 16});
    ASSERT_EQ(grid, 0);
    for (double none : kNoNumbers) {
        SCOPED_TRACE(none);
        R("mp_grid_clear_all", {grid});
        R("mp_grid_add_cell", {grid, 3, 3});
        const std::vector<double> cells = Cells(grid);
        // No cell: nothing blocked, and the cell reads as one outside the grid.
        R("mp_grid_add_cell", {grid, none, none});
        R("mp_grid_add_cell", {grid, none, 0});
        R("mp_grid_add_cell", {grid, 0, none});
        EXPECT_EQ(Cells(grid), cells);
        EXPECT_EQ(R("mp_grid_get_cell", {grid, none, 0}), -1);
        EXPECT_EQ(R("mp_grid_get_cell", {grid, 0, none}), -1);
        R("mp_grid_clear_cell", {grid, 3, none});
        EXPECT_EQ(R("mp_grid_get_cell", {grid, 3, 3}), -1);

        // No grid: every grid built-in leaves grid 0 as it is.
        R("mp_grid_add_rectangle", {none, 0, 0, 63, 63});
        R("mp_grid_add_instances", {none, -3, 0});
        EXPECT_EQ(Cells(grid), cells);
        R("mp_grid_clear_all", {none});
        EXPECT_EQ(Cells(grid), cells);
        EXPECT_EQ(R("mp_grid_path", {none, path, 8, 8, 40, 8, 0}), 0);
        EXPECT_EQ(Points(path), route);
        R("mp_grid_destroy", {none});
        ASSERT_NE(MotionGrid_Get(0), nullptr);
        EXPECT_EQ(R("mp_grid_get_cell", {grid, 3, 3}), -1);
    }
}

TEST_F(Ck42MotionNoNumberIds, PathsOfNoNumberAreNone)
{
    const double path = MakePath();
    ASSERT_EQ(path, 0);
    const std::vector<double> before = Points(path);
    const double grid = R("mp_grid_create", {0, 0, 4, 4, 16, 16});
    for (double none : kNoNumbers) {
        SCOPED_TRACE(none);
        CInstance* self = Make(0, 300, 200);
        R("path_start", {none, 2, 0, 1}, self);
        EXPECT_EQ(self->m_pathTimeline ? self->m_pathTimeline->pathIndex : -1, -1);
        EXPECT_EQ(self->m_x, 300);
        EXPECT_EQ(self->m_y, 200);
        struct Case {
            const char* name;
            std::vector<double> args;
        } cases[] = {
            {"mp_linear_path", {none, 340, 200, 4, 0}},
            {"mp_linear_path_object", {none, 340, 200, 4, 0}},
            {"mp_potential_path", {none, 340, 200, 4, 2, 0}},
            {"mp_potential_path_object", {none, 340, 200, 4, 2, 0}},
            {"mp_grid_path", {grid, none, 8, 8, 56, 56, 0}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string error = Error(c.name, c.args, self);
            EXPECT_NE(error.find("Trying to assign to a non-existing path."), std::string::npos) << error;
            EXPECT_EQ(Points(path), before);
            EXPECT_EQ(self->m_x, 300);
        }
    }
}

// No object: nothing is in the way of the _object planners, and no cell is
// blocked by it (object 0 is the instances' own).
TEST_F(Ck42MotionNoNumberIds, TargetsOfNoNumberAreNoObject)
{
    for (double none : kNoNumbers) {
        SCOPED_TRACE(none);
        CInstance* self = Make(0, 100, 100);
        CInstance* wall = Make(0, 116, 100);  // right ahead: its box begins where self's ends
        EXPECT_EQ(R("mp_linear_step_object", {140, 100, 4, 0}, self), 0);
        EXPECT_EQ(self->m_x, 100);
        EXPECT_EQ(R("mp_linear_step_object", {140, 100, 4, none}, self), 0);
        EXPECT_EQ(self->m_x, 104);
        EXPECT_EQ(R("mp_potential_step_object", {140, 100, 4, none}, self), 0);
        EXPECT_EQ(self->m_x, 108);

        const double grid = R("mp_grid_create", {0, 0, 16, 16, 16, 16});
        R("mp_grid_add_instances", {grid, none, 0});
        for (int32_t h = 0; h < 16; ++h)
            for (int32_t v = 0; v < 16; ++v)
                ASSERT_EQ(R("mp_grid_get_cell", {grid, double(h), double(v)}), 0) << h << v;
        R("mp_grid_add_instances", {grid, 0, 0});
        EXPECT_EQ(R("mp_grid_get_cell", {grid, 7, 6}), -1);
        R("mp_grid_destroy", {grid});
        Command_Destroy(self);
        Command_Destroy(wall);
        g_RunRoom->RemoveDestroyedInstances(false);
    }
}

}  // namespace Ck42Motion

namespace Ck42Motion {

TEST_F(Ck42MotionNoNumberIds, GridRouteEndsOfNoNumberAreNoPlace)
{
    const double grid = R("mp_grid_create", {-32, -32, 6, 6, 16, 16});  // the origin lies inside
    ASSERT_EQ(R("mp_grid_path", {grid, MakePath(), 0, 0, 40, 40, 1}), 1);
    const double path = MakePath();
    const std::vector<double> before = Points(path);
    for (double none : kNoNumbers)
        for (int32_t at = 0; at < 4; ++at) {
            SCOPED_TRACE(testing::Message() << none << " at " << at);
            std::vector<double> args = {grid, path, 0, 0, 40, 40, 0};
            args[size_t(2 + at)] = none;
            EXPECT_EQ(R("mp_grid_path", args), 0);
            EXPECT_EQ(Points(path), before);
        }
}

}  // namespace Ck42Motion

namespace Ck42Motion {

// A path given as a path reference still names its path.
TEST_F(Ck42MotionNoNumberIds, PathReferencesNameTheirPath)
{
    const double path = MakePath();
    const double other = MakePath();
    CInstance* self = Make(0, 300, 200);
    auto ref = [](double index) {
        RValue v;
        RValue_InitRef(&v, REFTYPE_PATH, static_cast<int32_t>(index));
        return v;
    };
    RValue r = CallBuiltin("path_start", {ref(other), testval::Num(2), testval::Num(0), testval::Num(1)}, self);
    RValue_Release(&r);
    ASSERT_NE(self->m_pathTimeline, nullptr);
    EXPECT_EQ(self->m_pathTimeline->pathIndex, other);
    r = CallBuiltin("mp_linear_path", {ref(path), testval::Num(40), testval::Num(0), testval::Num(4), testval::Num(0)},
                    self);
    EXPECT_EQ(r.val, 1);
    RValue_Release(&r);
    EXPECT_EQ(R("path_get_number", {path}), 11);  // (0, 0) and ten steps of 4
    const double grid = R("mp_grid_create", {0, 0, 4, 4, 16, 16});
    r = CallBuiltin("mp_grid_path", {testval::Num(grid), ref(other), testval::Num(8), testval::Num(8),
                                     testval::Num(8), testval::Num(40), testval::Num(0)});
    EXPECT_EQ(r.val, 1);
    RValue_Release(&r);
    EXPECT_EQ(R("path_get_number", {other}), 3);
}

}  // namespace Ck42Motion
