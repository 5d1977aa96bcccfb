// Path edits through the built-in table given an angle, scale or shift that is
// no finite number: each such transform turned every point of the path into
// no number (or an infinity no later edit brings back), losing the path.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "PathFollowTest.h"

using namespace objtest;
using testval::Num;

namespace {

using Check30Path_Paths = pathfollow::PathFollowTest;

// The control points of a path as (x, y) pairs.
std::vector<std::pair<double, double>> Check30PathPoints(double path)
{
    std::vector<std::pair<double, double>> out;
    const int n = static_cast<int>(objcheck::Real("path_get_number", {Num(path)}));
    for (int k = 0; k < n; ++k)
        out.emplace_back(objcheck::Real("path_get_point_x", {Num(path), Num(k)}),
                         objcheck::Real("path_get_point_y", {Num(path), Num(k)}));
    return out;
}

}  // namespace

// The path keeps its points and length and the error console names the
// built-in; finite arguments still transform it about its centre (50, 50).
TEST_F(Check30Path_Paths, TransformsWithoutAFiniteArgumentKeepThePoints)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const double path = objcheck::Real("path_add", {});
    objcheck::Real("path_set_closed", {Num(path), Num(0)});
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {100, 100}})
        objcheck::Real("path_add_point", {Num(path), Num(x), Num(y), Num(100)});
    const auto before = Check30PathPoints(path);
    struct Case {
        const char* name;
        std::vector<double> args;
    } refused[] = {
        {"path_rotate", {nan}},     {"path_rotate", {inf}},     {"path_rotate", {-inf}},
        {"path_rescale", {nan, 1}}, {"path_rescale", {1, inf}}, {"path_rescale", {-inf, -inf}},
        {"path_shift", {inf, 0}},   {"path_shift", {0, nan}},   {"path_shift", {-inf, 5}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.args[0]);
        std::vector<RValue> args{Num(path)};
        for (double a : c.args) args.push_back(Num(a));
        ConsoleCapture console;
        objcheck::Real(c.name, args);
        EXPECT_EQ(Check30PathPoints(path), before);
        EXPECT_EQ(objcheck::Real("path_get_length", {Num(path)}), 200);
        EXPECT_NE(std::string(console.error.Text()).find(c.name), std::string::npos) << console.error.Text();
    }
    using Points = std::vector<std::pair<double, double>>;
    objcheck::Real("path_shift", {Num(path), Num(10), Num(-10)});
    EXPECT_EQ(Check30PathPoints(path), (Points{{10, -10}, {110, -10}, {110, 90}}));
    objcheck::Real("path_rescale", {Num(path), Num(0.5), Num(-1)});
    EXPECT_EQ(Check30PathPoints(path), (Points{{35, 90}, {85, 90}, {85, -10}}));
    objcheck::Real("path_rotate", {Num(path), Num(180)});
    const auto turned = Check30PathPoints(path);
    const Points expected{{85, -10}, {35, -10}, {35, 90}};
    ASSERT_EQ(turned.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(turned[k].first, expected[k].first, 1e-4);
        EXPECT_NEAR(turned[k].second, expected[k].second, 1e-4);
    }
}
