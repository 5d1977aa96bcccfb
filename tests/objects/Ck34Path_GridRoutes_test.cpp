// Grid routes through the built-ins: round a wall with and without
// diagonals, refused for blocked, walled-in or outside ends, and the ids
// that name no grid or no path.
#include <string>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "PathFollowTest.h"

using testval::Num;

namespace {

using Ck34GridPlaces = std::vector<std::pair<double, double>>;

struct Ck34Path_GridRoutes : pathfollow::PathFollowTest {
    // A closed path of two points, which a found route replaces.
    static double MakePath()
    {
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("path_add_point", {Num(path), Num(1), Num(1), Num(100)});
        objcheck::Real("path_add_point", {Num(path), Num(2), Num(2), Num(100)});
        return path;
    }
    static Ck34GridPlaces Points(double path)
    {
        Ck34GridPlaces out;
        const int n = static_cast<int>(objcheck::Real("path_get_number", {Num(path)}));
        for (int k = 0; k < n; ++k)
            out.emplace_back(objcheck::Real("path_get_point_x", {Num(path), Num(k)}),
                             objcheck::Real("path_get_point_y", {Num(path), Num(k)}));
        return out;
    }
};

}  // namespace

// A 5 x 5 grid of 10-pixel cells with a wall down column 2 but for its last
// row: the route from (5, 5) to (45, 5) goes round the wall's end, straight
// or cutting the corners that two free cells allow, and is an open straight
// path from the start through the cell centres to the goal. A blocked goal,
// or one walled in, finds none and keeps the path; start and goal in one cell
// give just those two points; no grid gives 0 and no path is reported.
TEST_F(Ck34Path_GridRoutes, RoundAWallWithAndWithoutDiagonals)
{
    const double grid = objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(5), Num(5), Num(10), Num(10)});
    const double path = MakePath();
    objcheck::Real("mp_grid_add_rectangle", {Num(grid), Num(20), Num(0), Num(29), Num(39)});
    const auto route = [&](double xs, double ys, double xg, double yg, bool diag) {
        return objcheck::Real("mp_grid_path", {Num(grid), Num(path), Num(xs), Num(ys), Num(xg), Num(yg), Num(diag)});
    };
    ASSERT_EQ(route(5, 5, 45, 5, false), 1);
    EXPECT_EQ(Points(path), (Ck34GridPlaces{{5, 5},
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
    const Ck34GridPlaces diagonal = {{5, 5},   {15, 15}, {15, 25}, {15, 35}, {15, 45}, {25, 45},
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
    EXPECT_EQ(Points(path), (Ck34GridPlaces{{5, 5}, {7, 3}}));
    for (const double bad : {-1.0, 1000.0})
        EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(bad), Num(path), Num(5), Num(5), Num(7), Num(3), Num(1)}), 0);
    std::string report = ReportedScriptError([&] {
        objcheck::Real("mp_grid_path", {Num(grid), Num(path + 1), Num(5), Num(5), Num(7), Num(3), Num(1)});
    });
    EXPECT_EQ(report, "Trying to assign to a non-existing path.");
}

// A start or goal outside the grid is refused on every side alike: one up to
// a cell before the first column or row was taken as in that column or row
// (the cell by truncation), and a route was found from or to it. A refused
// route leaves the path as it was.
TEST_F(Ck34Path_GridRoutes, EndsBeforeTheFirstColumnOrRowAreOutside)
{
    struct Case {
        double left, top;  // of a 4 x 4 grid of 10-pixel cells
        double xs, ys, xg, yg;
        bool found;
    } cases[] = {
        {0, 0, -5, 5, 25, 5, false},         {0, 0, 5, 5, 5, -5, false},          {0, 0, 5, -1, 5, 25, false},
        {0, 0, 5, 5, 45, 5, false},          {0, 0, 5, 5, 5, 40, false},          {0, 0, 0, 0, 39, 39, true},
        {-40, -40, -45, -35, -5, -5, false}, {-40, -40, -5, -5, -35, -41, false}, {-40, -40, -40, -40, -1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid at " << c.left << ", " << c.top << " from " << c.xs << ", " << c.ys
                                        << " to " << c.xg << ", " << c.yg);
        const double grid =
            objcheck::Real("mp_grid_create", {Num(c.left), Num(c.top), Num(4), Num(4), Num(10), Num(10)});
        const double path = MakePath();
        for (const bool diag : {false, true}) {
            EXPECT_EQ(objcheck::Real("mp_grid_path",
                                     {Num(grid), Num(path), Num(c.xs), Num(c.ys), Num(c.xg), Num(c.yg), Num(diag)}),
                      c.found ? 1 : 0);
            if (!c.found) {
                EXPECT_EQ(Points(path), (Ck34GridPlaces{{1, 1}, {2, 2}}));
            }
        }
        objcheck::Real("mp_grid_destroy", {Num(grid)});
    }
}
