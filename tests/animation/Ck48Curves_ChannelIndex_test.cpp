// Channel indices of animcurve_get_channel that are no number a channel can
// have: they are out of range rather than read as channel 0.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SeqDataCheck.h"

namespace Ck48CurvesIndex {

using ds_test::V;

struct Ck48CurvesChannelIndex : seqdatacheck::SeqDataCheckTest {};

TEST_F(Ck48CurvesChannelIndex, NoNumberIndexIsOutOfRange)
{
    V curve = Curve({{0, 0}, {1, 10}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double index : {nan, -nan, inf, -inf, 1e300, -1.0, 1.0}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(ReportOf([&] { Call("animcurve_get_channel", {curve, index}); }),
                  "animcurve_get_channel() - specified channel index out of range");
    }
    // The curve read by its id alike; its one channel is still found at 0.
    ASSERT_EQ(Call("animcurve_exists", {0}).Num(), 1);
    EXPECT_EQ(ReportOf([&] { Call("animcurve_get_channel", {0, nan}); }),
              "animcurve_get_channel() - specified channel index out of range");
    for (const V& at : {V(0), V(0.75), V(-0.5)}) {
        SCOPED_TRACE(at.Num());
        V ch;
        EXPECT_EQ(ReportOf([&] { ch = Call("animcurve_get_channel", {curve, at}); }), "");
        ASSERT_EQ(ch.Kind(), static_cast<uint32_t>(VALUE_STRUCT));
        EXPECT_FLOAT_EQ(static_cast<float>(Call("animcurve_channel_evaluate", {ch, 0.25}).Num()), 2.5f);
    }
}

}  // namespace Ck48CurvesIndex
