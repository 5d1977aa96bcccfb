// Channels whose values lie far from each other or near the ends of the
// float range, evaluated at their points, between them and at positions
// past every end or no number: each gives the value the curve has there,
// not infinity or no number from an overflow on the way.
#include <cmath>
#include <limits>
#include <vector>

#include "SeqDataCheck.h"

namespace check16motion_curves {

using ds_test::V;

struct Check16MotionCurves : seqdatacheck::SeqDataCheckTest {
    static double Eval16(const V& channel, double x) { return Call("animcurve_channel_evaluate", {channel, x}).Num(); }
};

TEST_F(Check16MotionCurves, ValuesNearTheFloatRangeEvaluateToFiniteValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    using Points = std::vector<std::pair<double, double>>;
    const Points wide{{0, -3e38}, {1, 3e38}};  // a rise of 6e38, past the float range
    const Points high{{0, 2e38}, {1, 2e38}};   // three times a value overflows a float
    struct Case {
        const Points* points;
        double x, want;
    } cases[] = {
        {&wide, 0, -3e38},  {&wide, -inf, -3e38}, {&wide, 0.25, -1.5e38}, {&wide, 0.5, 0},
        {&wide, 1, 3e38},   {&wide, inf, 3e38},   {&wide, 1e300, 3e38},   {&high, 0, 2e38},
        {&high, 0.5, 2e38}, {&high, 1, 2e38},     {&high, -inf, 2e38},
    };
    for (const int32_t type : {ANIMCURVE_LINEAR, ANIMCURVE_SMOOTH, ANIMCURVE_BEZIER}) {
        V wideChannel = Get(Curve(wide, type), "channels", 0);
        V highChannel = Get(Curve(high, type), "channels", 0);
        for (const Case& c : cases) {
            const double got = Eval16(c.points == &wide ? wideChannel : highChannel, c.x);
            EXPECT_NEAR(got, c.want, 1e33) << "type " << type << ", " << (*c.points)[0].second << " at " << c.x;
        }
    }
}

}  // namespace check16motion_curves
