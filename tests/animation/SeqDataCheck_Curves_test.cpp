// Animation curve channels whose iteration count, from a script or from the
// data file, asks for a polyline far too long to build.
#include <gtest/gtest.h>

#include <cstdint>

#include "ConsoleCapture.h"
#include "SeqDataCheck.h"

namespace seqdatacheck {

TEST_F(SeqDataCheckTest, HugeIterationCountsBuildABoundedPolylineThatStillEvaluates)
{
    const struct {
        int32_t type, iterations;
    } cases[] = {
        {ANIMCURVE_BEZIER, INT32_MAX},  // twice the iterations does not fit in 32 bits
        {ANIMCURVE_BEZIER, 1 << 30},
        {ANIMCURVE_SMOOTH, INT32_MAX},  // 2^31 samples: 16 GiB
    };
    for (const auto& c : cases) {
        V curve = Curve({{0, 0}, {1, 10}}, c.type);
        V channel = Get(curve, "channels", 0);
        Set(channel, "iterations", c.iterations);
        ConsoleCapture console;
        EXPECT_NEAR(Call("animcurve_channel_evaluate", {channel, 0.5}).Num(), 5.0, 1e-3) << c.type;
        EXPECT_NEAR(Call("animcurve_channel_evaluate", {channel, 1.0}).Num(), 10.0, 1e-6) << c.type;
        EXPECT_NE(console.error.m_text.find("polyline is limited to"), std::string::npos) << console.error.m_text;
        auto ch =
            std::static_pointer_cast<CAnimCurveChannel>(SequenceScript_SharedFromValue(&channel.v, SEQKIND_CHANNEL));
        ASSERT_NE(ch, nullptr);
        EXPECT_LE(ch->polyline.size(), size_t{1} << 20) << c.type;
        EXPECT_EQ(Get(channel, "iterations").Num(), c.iterations) << "the channel keeps what was written";
    }
    // Ordinary counts are built as they are, without a line.
    V curve = Curve({{0, 0}, {1, 10}}, ANIMCURVE_BEZIER);
    ConsoleCapture console;
    Call("animcurve_channel_evaluate", {Get(curve, "channels", 0), 0.5});
    EXPECT_EQ(console.error.m_text, "");
}

}  // namespace seqdatacheck
