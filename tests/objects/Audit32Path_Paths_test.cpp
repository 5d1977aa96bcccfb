// Paths through the built-in table whose points lie far out in the float
// range: a smooth path there is generated as it is near the origin.
#include <cmath>
#include <vector>

#include "PathFollowTest.h"

using namespace objtest;
using testval::Num;

namespace {

using Audit32Path_Paths = pathfollow::PathFollowTest;

// An open smooth path of the given points (speed 100 each), closed when asked.
double Audit32PathSmooth(const std::vector<std::pair<double, double>>& points, bool closed)
{
    const double path = objcheck::Real("path_add", {});
    objcheck::Real("path_set_kind", {Num(path), Num(1)});
    objcheck::Real("path_set_closed", {Num(path), Num(closed ? 1 : 0)});
    for (const auto& [x, y] : points) objcheck::Real("path_add_point", {Num(path), Num(x), Num(y), Num(100)});
    return path;
}

}  // namespace

// The smoothing summed the points in float: from a quarter of the float range
// on the weighted points were infinite, the length no number and every place
// between the ends no number (a follower stood still). A path of the same
// shape at x = 0 and far out now has the same length, the same y at every
// fraction and x where its points are; its speeds are those of its points.
TEST_F(Audit32Path_Paths, SmoothPathFarOutKeepsItsShape)
{
    const std::vector<double> ys = {0, 100, 200, 300};
    for (const bool closed : {false, true}) {
        std::vector<std::pair<double, double>> near, far;
        for (double y : ys) near.emplace_back(0, y);
        const double reference = Audit32PathSmooth(near, closed);
        for (const double x : {1e38, -2e38, 3.4e38}) {
            SCOPED_TRACE(testing::Message() << "x " << x << (closed ? ", closed" : ", open"));
            far.clear();
            for (double y : ys) far.emplace_back(x, y);
            const double path = Audit32PathSmooth(far, closed);
            const double length = objcheck::Real("path_get_length", {Num(path)});
            EXPECT_EQ(length, objcheck::Real("path_get_length", {Num(reference)}));
            EXPECT_GT(length, 0);
            for (const double t : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0}) {
                SCOPED_TRACE(testing::Message() << "at " << t);
                EXPECT_EQ(objcheck::Real("path_get_x", {Num(path), Num(t)}), static_cast<float>(x));
                EXPECT_EQ(objcheck::Real("path_get_y", {Num(path), Num(t)}),
                          objcheck::Real("path_get_y", {Num(reference), Num(t)}));
                EXPECT_EQ(objcheck::Real("path_get_speed", {Num(path), Num(t)}), 100);
            }
        }
    }
}
