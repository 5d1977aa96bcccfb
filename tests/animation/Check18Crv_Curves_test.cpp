// Animation curve channels evaluated as game code does, through the built-in
// table: smooth channels whose points lie so close (after their values are
// normalised to the channel's range) that the distance between them is lost
// in the knot sum. Such a segment divided by zero, and its samples, no
// number, misled the bisection for every position, even the channel's ends.
#include <gtest/gtest.h>

#include <cmath>

#include "SeqDataCheck.h"

namespace check18crv_curves {

using ds_test::V;

struct Check18CrvCurves : seqdatacheck::SeqDataCheckTest {};

TEST_F(Check18CrvCurves, SmoothChannelsWithPointsAlmostAtOnePlaceEvaluateToNumbers)
{
    using Points = std::vector<std::pair<double, double>>;
    const struct {
        Points points;
        double first, last;
    } cases[] = {
        // A step at 0.5 beside a value near the float range.
        {{{0, 0}, {0.5, 0}, {0.5, 1}, {1, 3e38}}, 0, 3e38},
        // Two points a hair from each other at the start.
        {{{0, 0}, {1e-35, 0}, {1, 1}}, 0, 1},
    };
    for (const auto& c : cases) {
        V channel = Get(Curve(c.points, ANIMCURVE_SMOOTH), "channels", 0);
        for (double x : {-1.0, 0.0, 0.25, 0.5, 0.75, 1.0, 2.0}) {
            const double v = Call("animcurve_channel_evaluate", {channel, x}).Num();
            EXPECT_TRUE(std::isfinite(v)) << c.points.size() << " points at " << x << " gave " << v;
        }
        EXPECT_NEAR(Call("animcurve_channel_evaluate", {channel, 0.0}).Num(), c.first, 1e-3);
        EXPECT_DOUBLE_EQ(Call("animcurve_channel_evaluate", {channel, 1.0}).Num(), static_cast<float>(c.last));
    }
}

}  // namespace check18crv_curves
