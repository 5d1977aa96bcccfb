// Closed paths followed through the frame at each end action, forwards from
// the walker's own place and backwards from the path's; and grid routes
// through the built-ins round a wall, with and without diagonals.
#include <string>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "PathFollowTest.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

using Ck34PathPlaces = std::vector<std::pair<double, double>>;

struct Ck34Path_Closed : pathfollow::PathFollowTest {
    objtest::ObjectDef Walker() const override
    {
        return ObjectDef{"walker", -1, {{EVENT_OTHER, OTHER_END_OF_PATH, LogEvent}}};
    }
    static double MakePath(const Ck34PathPlaces& points, bool closed)
    {
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("path_set_closed", {Num(path), Num(closed ? 1 : 0)});
        for (const auto& [x, y] : points) objcheck::Real("path_add_point", {Num(path), Num(x), Num(y), Num(100)});
        return path;
    }
    static Ck34PathPlaces Points(double path)
    {
        Ck34PathPlaces out;
        const int n = static_cast<int>(objcheck::Real("path_get_number", {Num(path)}));
        for (int k = 0; k < n; ++k)
            out.emplace_back(objcheck::Real("path_get_point_x", {Num(path), Num(k)}),
                             objcheck::Real("path_get_point_y", {Num(path), Num(k)}));
        return out;
    }
};

}  // namespace

// The closed square (0, 0) (10, 0) (10, 10) (0, 10), 40 long, walked at 15 a
// frame: its end is its start, so restart and continue go round again from
// there, reverse walks it back the other way round, and stop (or any other
// action) ends on the start. Backwards from the path's place the walk starts
// at position 1, which is the first point too.
TEST_F(Ck34Path_Closed, EachEndActionGoesRoundAClosedPath)
{
    struct Case {
        int32_t action;
        double speed;
        bool absolute;
        Ck34PathPlaces places;  // after each of six frames
        std::vector<int> ends;  // the frames (from 1) whose End of Path ran
        double speedAfter;
        bool following;
    };
    const Case cases[] = {
        {0, 15, false, {{110, 105}, {100, 110}, {100, 100}, {100, 100}, {100, 100}, {100, 100}}, {3}, 15, false},
        {1, 15, false, {{110, 105}, {100, 110}, {100, 100}, {110, 105}, {100, 110}, {100, 100}}, {3, 6}, 15, true},
        {2, 15, false, {{110, 105}, {100, 110}, {100, 100}, {110, 105}, {100, 110}, {100, 100}}, {3, 6}, 15, true},
        {3, 15, false, {{110, 105}, {100, 110}, {100, 100}, {105, 110}, {110, 100}, {100, 100}}, {3, 6}, 15, true},
        {5, 15, false, {{110, 105}, {100, 110}, {100, 100}, {100, 100}, {100, 100}, {100, 100}}, {3}, 15, false},
        {0, -15, true, {{5, 10}, {10, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, {3}, -15, false},
        {1, -15, true, {{5, 10}, {10, 0}, {0, 0}, {5, 10}, {10, 0}, {0, 0}}, {3, 6}, -15, true},
        {2, -15, true, {{5, 10}, {10, 0}, {0, 0}, {5, 10}, {10, 0}, {0, 0}}, {3, 6}, -15, true},
        {3, -15, true, {{5, 10}, {10, 0}, {0, 0}, {10, 5}, {0, 10}, {0, 0}}, {3, 6}, -15, true},
    };
    const double square = MakePath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    ASSERT_EQ(objcheck::Real("path_get_length", {Num(square)}), 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << ", speed " << c.speed);
        Log().clear();
        CInstance* walker = Make(0, 100, 100);
        objcheck::Real("path_start", {Num(square), Num(c.speed), Num(c.action), Num(c.absolute ? 1 : 0)}, walker);
        EXPECT_EQ(GetVar("x", walker), c.absolute ? 0 : 100);
        EXPECT_EQ(GetVar("y", walker), c.absolute ? 0 : 100);
        std::vector<int> ends;
        for (int frame = 1; frame <= 6; ++frame) {
            const size_t before = Log().size();
            Run_AdvanceInstances(room);
            Run_MoveInstances();
            EXPECT_NEAR(GetVar("x", walker), c.places[frame - 1].first, 1e-4) << "frame " << frame;
            EXPECT_NEAR(GetVar("y", walker), c.places[frame - 1].second, 1e-4) << "frame " << frame;
            if (Log().size() > before) ends.push_back(frame);
        }
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(GetVar("path_speed", walker), c.speedAfter);
        EXPECT_EQ(walker->m_pathTimeline->pathIndex, c.following ? static_cast<int32_t>(square) : -1);
        EXPECT_EQ(GetVar("speed", walker), 0);
        Command_Destroy(walker);
        walker->RemoveFromCollisionTree();
        room->RemoveDestroyedInstances(false);
    }
}

// A 5 x 5 grid of 10-pixel cells with a wall down column 2 but for its last
// row: the route from (5, 5) to (45, 5) goes round the wall's end, straight
// or cutting the corners that two free cells allow, and is an open straight
// path from the start through the cell centres to the goal. A blocked goal,
// or one walled in, finds none and keeps the path; start and goal in one cell
// give just those two points; no grid gives 0 and no path is reported.
TEST_F(Ck34Path_Closed, GridRoutesRoundAWallThroughTheBuiltIns)
{
    const double grid = objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(5), Num(5), Num(10), Num(10)});
    const double path = MakePath({{1, 1}, {2, 2}}, true);
    objcheck::Real("mp_grid_add_rectangle", {Num(grid), Num(20), Num(0), Num(29), Num(39)});
    const auto route = [&](double xs, double ys, double xg, double yg, bool diag) {
        return objcheck::Real("mp_grid_path", {Num(grid), Num(path), Num(xs), Num(ys), Num(xg), Num(yg), Num(diag)});
    };
    ASSERT_EQ(route(5, 5, 45, 5, false), 1);
    EXPECT_EQ(Points(path), (Ck34PathPlaces{{5, 5},
                                            {5, 15},
                                            {5, 25},
                                            {5, 35},
                                            {5, 45},
                                            {15, 45},
                                            {25, 45},
                                            {35, 45},
                                            {35, 35},
                                            {35, 25},
                                            {35, 15},
                                            {35, 5},
                                            {45, 5}}));
    EXPECT_EQ(objcheck::Real("path_get_closed", {Num(path)}), 0);
    EXPECT_EQ(objcheck::Real("path_get_kind", {Num(path)}), 0);
    // A diagonal past the wall's end would cut its corner: only those away from it.
    ASSERT_EQ(route(5, 5, 45, 5, true), 1);
    const Ck34PathPlaces diagonal = {{5, 5},   {15, 15}, {15, 25}, {15, 35}, {15, 45}, {25, 45},
                                     {35, 45}, {45, 35}, {45, 25}, {45, 15}, {45, 5}};
    EXPECT_EQ(Points(path), diagonal);
    EXPECT_EQ(route(5, 5, 25, 5, true), 0);  // the goal on the wall
    objcheck::Real("mp_grid_add_rectangle", {Num(grid), Num(30), Num(30), Num(49), Num(49)});
    objcheck::Real("mp_grid_clear_cell", {Num(grid), Num(4), Num(4)});
    EXPECT_EQ(route(5, 5, 45, 45, true), 0);  // free, but walled in
    EXPECT_EQ(Points(path), diagonal);
    for (int h = 0; h < 5; ++h)
        for (int v = 0; v < 5; ++v) EXPECT_LE(objcheck::Real("mp_grid_get_cell", {Num(grid), Num(h), Num(v)}), 0);
    ASSERT_EQ(route(5, 5, 7, 3, true), 1);
    EXPECT_EQ(Points(path), (Ck34PathPlaces{{5, 5}, {7, 3}}));
    for (const double bad : {-1.0, 1000.0})
        EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(bad), Num(path), Num(5), Num(5), Num(7), Num(3), Num(1)}), 0);
    std::string report = ReportedScriptError([&] {
        objcheck::Real("mp_grid_path", {Num(grid), Num(path + 1), Num(5), Num(5), Num(7), Num(3), Num(1)});
    });
    EXPECT_EQ(report, "Trying to assign to a non-existing path.");
}
