// The path, point, grid, cell and target numbers of the path-following,
// path asset and motion-planning built-ins past the int32 range: they name
// no path, point, grid or object and lie past every cell, where their low
// word named one (2^32 + a grid's id destroyed that grid, 2^32 + 1 deleted
// point 1, 2^32 + a path's index was followed or overwritten).
#include <cmath>
#include <string>
#include <vector>

#include "PathFollowTest.h"
#include "objects/MotionPlanning.h"

using testval::Num;

namespace Ck40Motion {

constexpr double kWideNumber = 4294967296.0;  // 2^32

struct Ck40MotionWideNumbers : pathfollow::PathFollowTest {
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
    static int32_t PathIndex(const CInstance* self)
    {
        return self->m_pathTimeline ? self->m_pathTimeline->pathIndex : -1;
    }
    static std::vector<double> Points(double p)
    {
        std::vector<double> out = {R("path_get_kind", {p}), R("path_get_precision", {p})};
        for (int32_t k = 0; k < R("path_get_number", {p}); ++k)
            for (const char* get : {"path_get_point_x", "path_get_point_y", "path_get_point_speed"})
                out.push_back(R(get, {p, double(k)}));
        return out;
    }
};


TEST_F(Ck40MotionWideNumbers, PathStartPastTheRangeFollowsNoPathAndStopsAtTheEnd)
{
    const double path = MakePath();
    CInstance* self = Make(0, 300, 200);
    R("path_start", {kWideNumber + path, 4, 0, 1}, self);
    EXPECT_EQ(PathIndex(self), -1);
    EXPECT_EQ(self->m_x, 300);
    EXPECT_EQ(self->m_y, 200);

    // End action 2^32 + 1 is no restart: any other value stops at the end.
    R("path_start", {path, 1000, kWideNumber + 1, 1}, self);
    ASSERT_EQ(PathIndex(self), path);
    EXPECT_TRUE(self->AdvancePath());
    EXPECT_EQ(PathIndex(self), -1);
    EXPECT_EQ(self->m_pathTimeline->pathPosition, 1);
    EXPECT_EQ(self->m_x, 100);
    EXPECT_EQ(self->m_y, 100);
}

TEST_F(Ck40MotionWideNumbers, PointIndicesPastTheRangeAreNoPoint)
{
    const double path = MakePath();
    const std::vector<double> before = Points(path);
    for (double at : {kWideNumber, kWideNumber + 1, kWideNumber + 2, -kWideNumber + 1}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(R("path_get_point_x", {path, at}), 0);
        EXPECT_EQ(R("path_get_point_y", {path, at}), 0);
        EXPECT_EQ(R("path_get_point_speed", {path, at}), 1);
        R("path_change_point", {path, at, 7, 7, 7});
        R("path_delete_point", {path, at});
        R("path_insert_point", {path, at, 7, 7, 7});
        EXPECT_EQ(Points(path), before);
    }
    // A kind past the range is no smooth path; a precision past it is the most.
    R("path_set_kind", {path, kWideNumber + 1});
    EXPECT_EQ(R("path_get_kind", {path}), 0);
    R("path_set_precision", {path, kWideNumber + 2});
    EXPECT_EQ(R("path_get_precision", {path}), 8);
    R("path_set_precision", {path, -kWideNumber + 2});
    EXPECT_EQ(R("path_get_precision", {path}), 0);
}

TEST_F(Ck40MotionWideNumbers, GridIdsAndCellsPastTheRangeNameNoGridOrCell)
{
    const double grid = R("mp_grid_create", {0, 0, 4, 4, 16, 16});
    ASSERT_EQ(grid, 0);
    R("mp_grid_add_cell", {kWideNumber + grid, 1, 1});
    R("mp_grid_add_cell", {grid, kWideNumber + 2, 2});
    R("mp_grid_add_cell", {grid, 3, kWideNumber + 3});
    EXPECT_EQ(R("mp_grid_get_cell", {kWideNumber + grid, 0, 0}), -1);  // no grid
    EXPECT_EQ(R("mp_grid_get_cell", {grid, kWideNumber + 1, 0}), -1);  // no cell
    for (int32_t h = 0; h < 4; ++h)
        for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(R("mp_grid_get_cell", {grid, double(h), double(v)}), 0) << h << v;

    // A rectangle reaching 2^32 + 5 pixels to the right takes every column
    // from its first on, not the one of 5.
    R("mp_grid_add_rectangle", {grid, 40, 0, kWideNumber + 5, 0});
    EXPECT_EQ(R("mp_grid_get_cell", {grid, 0, 0}), 0);
    EXPECT_EQ(R("mp_grid_get_cell", {grid, 2, 0}), -1);
    EXPECT_EQ(R("mp_grid_get_cell", {grid, 3, 0}), -1);
    R("mp_grid_clear_all", {kWideNumber + grid});
    EXPECT_EQ(R("mp_grid_get_cell", {grid, 3, 0}), -1);

    // A start 2^32 + 8 pixels off lies outside; the path is left as it was.
    const double path = MakePath();
    const std::vector<double> before = Points(path);
    EXPECT_EQ(R("mp_grid_path", {grid, path, kWideNumber + 8, 40, 8, 56, 0}), 0);
    EXPECT_EQ(Points(path), before);

    // Sizes past the range make no grid of their low words.
    EXPECT_EQ(R("mp_grid_create", {0, 0, kWideNumber + 10, 10, 16, 16}), -1);
    EXPECT_EQ(R("mp_grid_create", {0, 0, 10, 10, kWideNumber + 16, -kWideNumber + 16}), -1);

    R("mp_grid_destroy", {kWideNumber + grid});
    EXPECT_NE(MotionGrid_Get(0), nullptr);
    EXPECT_EQ(R("mp_grid_get_cell", {grid, 3, 0}), -1);
    EXPECT_EQ(R("mp_grid_get_cell", {grid, 3, 1}), 0);
}

TEST_F(Ck40MotionWideNumbers, PlannerPathsPastTheRangeAreNoPath)
{
    const double path = MakePath();
    const std::vector<double> before = Points(path);
    CInstance* self = Make(0, 300, 200);
    const double grid = R("mp_grid_create", {0, 0, 4, 4, 16, 16});
    struct Case {
        const char* name;
        std::vector<double> args;
    } cases[] = {
        {"mp_linear_path", {kWideNumber + path, 340, 200, 4, 0}},
        {"mp_linear_path_object", {kWideNumber + path, 340, 200, 4, 0}},
        {"mp_potential_path", {kWideNumber + path, 340, 200, 4, 2, 0}},
        {"mp_potential_path_object", {kWideNumber + path, 340, 200, 4, 2, 0}},
        {"mp_grid_path", {grid, kWideNumber + path, 8, 8, 56, 56, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = Error(c.name, c.args, self);
        EXPECT_NE(error.find("Trying to assign to a non-existing path."), std::string::npos) << error;
        EXPECT_EQ(Points(path), before);
        EXPECT_EQ(self->m_x, 300);
    }
}

// An object number past the range names no instance: nothing is in the way
// of the _object planners, and no cell is blocked by it.
TEST_F(Ck40MotionWideNumbers, PlannerTargetsPastTheRangeNameNoObject)
{
    CInstance* self = Make(0, 100, 100);
    Make(0, 116, 100);  // right ahead: its box begins where self's ends
    EXPECT_EQ(R("mp_linear_step_object", {140, 100, 4, 0}, self), 0);
    EXPECT_EQ(self->m_x, 100);
    EXPECT_EQ(R("mp_linear_step_object", {140, 100, 4, kWideNumber + 0}, self), 0);
    EXPECT_EQ(self->m_x, 104);

    const double grid = R("mp_grid_create", {0, 0, 16, 16, 16, 16});
    R("mp_grid_add_instances", {grid, kWideNumber + 0, 0});
    for (int32_t h = 0; h < 16; ++h)
        for (int32_t v = 0; v < 16; ++v) ASSERT_EQ(R("mp_grid_get_cell", {grid, double(h), double(v)}), 0) << h << v;
    R("mp_grid_add_instances", {grid, 0, 0});
    EXPECT_EQ(R("mp_grid_get_cell", {grid, 7, 6}), -1);
}

// A snap past the range is a grid wider than the room: its only place there
// is 0. One past the range below snaps nothing.
TEST_F(Ck40MotionWideNumbers, RandomPlacesOnASnapPastTheRangeAreAtZero)
{
    CInstance* self = Make(0, 300, 200);
    bool unsnapped = false;
    for (int32_t k = 0; k < 20; ++k) {
        R("move_random", {kWideNumber + 16, -kWideNumber + 16}, self);
        EXPECT_EQ(self->m_x, 0);
        if (std::fmod(self->m_y, 16) != 0) unsnapped = true;
    }
    EXPECT_TRUE(unsnapped);
}

}  // namespace Ck40Motion
