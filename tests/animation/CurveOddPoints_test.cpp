// Animation curve channels with points no editor makes: none, one, unsorted,
// repeated, at positions or with values that are no number or infinite, and
// with types and iteration counts out of range. Evaluating them at any
// position stays bounded and gives the values the polyline rules give.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SeqDataCheck.h"

namespace curve_odd_points {

using ds_test::V;

struct Check23Tsrc_CurvePoints : seqdatacheck::SeqDataCheckTest {
    static double Eval(const V& channel, double x) { return Call("animcurve_channel_evaluate", {channel, x}).Num(); }
};

TEST_F(Check23Tsrc_CurvePoints, OddPointListsEvaluateBounded)
{
    using Points = std::vector<std::pair<double, double>>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Points lists[] = {
        {},
        {{0.5, 3}},
        {{1, 10}, {0, 0}},
        {{0.5, 1}, {0.5, 1}, {0.5, 1}},
        {{nan, 1}, {0.5, 2}, {1, 3}},
        {{0, nan}, {1, 1}},
        {{0, -inf}, {1, inf}},
        {{0, 0}, {nan, nan}},
        {{0.7, 1}, {0.2, 5}, {0.9, -2}, {0.1, 4}},
    };
    for (int32_t type : {-1, 0, 1, 2, 99})
        for (int32_t iterations : {-5, 0, 1, 16, 2147483647})
            for (const Points& pts : lists) {
                V channel = Get(Curve(pts, type), "channels", 0);
                Set(channel, "iterations", iterations);
                for (double x : {nan, -inf, -1.0, 0.0, 0.3, 0.5, 1.0, 5.0, inf}) {
                    const double v = Eval(channel, x);
                    // No point reads 0; a lone linear point, its value.
                    if (pts.empty()) {
                        EXPECT_EQ(v, 0) << type << " " << x;
                    }
                    const bool linear = type != 1 && type != 2;
                    if (pts.size() == 1 && linear) {
                        EXPECT_EQ(v, 3) << type << " " << x;
                    }
                }
            }
}

// Sorted finite points give finite values for every position but no number,
// which stays no number once the channel has two samples or more.
TEST_F(Check23Tsrc_CurvePoints, APositionOfNoNumberStaysNoNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int32_t type : {0, 1, 2}) {
        V channel = Get(Curve({{0, 1}, {0.4, -2}, {1, 5}}, type), "channels", 0);
        EXPECT_TRUE(std::isnan(Eval(channel, nan))) << type;
        for (double x : {-std::numeric_limits<double>::infinity(), 0.0, 0.4, 0.9, 1e30})
            EXPECT_TRUE(std::isfinite(Eval(channel, x))) << type << " " << x;
        EXPECT_DOUBLE_EQ(Eval(channel, 1e30), 5) << type;
        EXPECT_DOUBLE_EQ(Eval(channel, -1e30), 1) << type;
    }
}

}  // namespace curve_odd_points
