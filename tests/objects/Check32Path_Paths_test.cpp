// Paths through the built-in table whose points lie far out in the float
// range: a smooth path there is generated as it is near the origin, and the
// transforms keep the points they would take past the range.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ConsoleCapture.h"
#include "PathFollowTest.h"

using namespace objtest;
using testval::Num;

namespace {

using Check32Path_Paths = pathfollow::PathFollowTest;

// An open smooth path of the given points (speed 100 each), closed when asked.
double Check32PathSmooth(const std::vector<std::pair<double, double>>& points, bool closed)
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
TEST_F(Check32Path_Paths, SmoothPathFarOutKeepsItsShape)
{
    const std::vector<double> ys = {0, 100, 200, 300};
    for (const bool closed : {false, true}) {
        std::vector<std::pair<double, double>> near, far;
        for (double y : ys) near.emplace_back(0, y);
        const double reference = Check32PathSmooth(near, closed);
        for (const double x : {1e38, -2e38, 3.4e38}) {
            SCOPED_TRACE(testing::Message() << "x " << x << (closed ? ", closed" : ", open"));
            far.clear();
            for (double y : ys) far.emplace_back(x, y);
            const double path = Check32PathSmooth(far, closed);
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

// A shift, rescale or rotation by finite amounts that takes a point past the
// float range made it infinite, and no later edit brought the path back. Such
// a transform keeps every point (the console names the built-in); one that
// stays in range, also up to its edge, still moves them.
TEST_F(Check32Path_Paths, TransformPastTheFloatRangeKeepsThePoints)
{
    using Points = std::vector<std::pair<double, double>>;
    const Points square = {{0, 0}, {100, 0}, {100, 100}};
    const Points far = {{-3e38, -3e38}, {3e38, 3e38}};
    struct Case {
        const char* name;
        Points points;
        double a, b;   // the built-in's arguments after the path
        Points after;  // empty: the points are kept
    } cases[] = {
        {"path_shift", square, 3e38, 0, {{3e38, 0}, {3e38, 0}, {3e38, 100}}},
        {"path_shift", {{3e38, 0}, {3e38, 10}}, 1e38, 0, {}},
        {"path_shift", {{0, -3e38}}, 0, -1e38, {}},
        {"path_rescale", square, 1e37, 1, {}},
        {"path_rescale", square, 1, -1e37, {}},
        {"path_rescale", square, 1e36, 1, {{-5e37, 0}, {5e37, 0}, {5e37, 100}}},
        {"path_rotate", far, 45, 0, {}},
        {"path_rotate", far, 180, 0, {{3e38, 3e38}, {-3e38, -3e38}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " (" << c.a << ", " << c.b << ")");
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("path_set_closed", {Num(path), Num(0)});
        for (const auto& [x, y] : c.points) objcheck::Real("path_add_point", {Num(path), Num(x), Num(y), Num(100)});
        const double length = objcheck::Real("path_get_length", {Num(path)});
        ConsoleCapture console;
        if (std::string(c.name) == "path_rotate") objcheck::Real(c.name, {Num(path), Num(c.a)});
        else objcheck::Real(c.name, {Num(path), Num(c.a), Num(c.b)});
        const bool kept = c.after.empty();
        EXPECT_EQ(std::string(console.error.Text()).find(c.name) != std::string::npos, kept) << console.error.Text();
        const Points& expected = kept ? c.points : c.after;
        ASSERT_EQ(objcheck::Real("path_get_number", {Num(path)}), static_cast<double>(expected.size()));
        for (size_t k = 0; k < expected.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "point " << k);
            const double x = objcheck::Real("path_get_point_x", {Num(path), Num(static_cast<double>(k))});
            const double y = objcheck::Real("path_get_point_y", {Num(path), Num(static_cast<double>(k))});
            EXPECT_NEAR(x, static_cast<float>(expected[k].first), std::fabs(expected[k].first) * 1e-6 + 1e-3);
            EXPECT_NEAR(y, static_cast<float>(expected[k].second), std::fabs(expected[k].second) * 1e-6 + 1e-3);
        }
        if (kept) {
            EXPECT_EQ(objcheck::Real("path_get_length", {Num(path)}), length);
        }
    }
}
