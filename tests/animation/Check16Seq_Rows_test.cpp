// A sequence made by game code whose image speed track reads values near the
// ends of the float range: the frames counted under that speed since the
// graphic's key began are the area under the row, not no number from a rise
// that overflows a float.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SeqDataCheck.h"

namespace check16seq_rows {

using seqdatacheck::SeqDataCheckTest;
using ds_test::V;

struct Check16SeqRows : SeqDataCheckTest {
    // A 30-frame sequence of one graphic track whose "image_speed" track
    // has one-frame keys of the given values at frames 0, 1, 2...
    float ComputedFrameAt(const std::vector<double>& values, int32_t interpolation, double head)
    {
        V seq = Call("sequence_create");
        Set(seq, "length", 30);
        Set(seq, "playbackSpeedType", 1);
        V graphic = Call("sequence_track_new", {SEQTRACK_GRAPHIC});
        Set(graphic, "keyframes", Array({Keyframe(SEQTRACK_GRAPHIC, 0, 30, {Key(SEQTRACK_GRAPHIC, 0)})}));
        V speed = Call("sequence_track_new", {SEQTRACK_REAL});
        Set(speed, "name", "image_speed");
        Set(speed, "interpolation", interpolation);
        std::vector<V> keys;
        for (size_t i = 0; i < values.size(); ++i) {
            V k = Key(SEQTRACK_REAL, 0);
            Set(k, "value", values[i]);
            keys.push_back(Keyframe(SEQTRACK_REAL, static_cast<float>(i), 1, {k}));
        }
        Set(speed, "keyframes", Array(keys));
        Set(graphic, "tracks", Array({speed}));
        Set(seq, "tracks", Array({graphic}));
        CSequenceInstance* inst = SequenceInstance_Create();
        V iv;
        SequenceScript_SetValue(&iv.v, inst);
        Set(iv, "sequence", seq);
        SequenceElementView view;
        view.changeBits = 0x4000000;
        SequenceInstance_Update(inst, view, false, 60);
        Set(iv, "headPosition", head);
        view.changeBits = 0x4000000;
        SequenceInstance_Update(inst, view, true, 60);
        const float got = inst->tree.empty() || !inst->tree[0] ? -2.0f : inst->tree[0]->computedFrame;
        SequenceInstance_Destroy(inst);
        return got;
    }
};

TEST_F(Check16SeqRows, ImageSpeedsNearTheFloatRangeCountFramesWithoutNoNumber)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> values;
        int32_t interpolation;
        double head, want;
    } const cases[] = {
        {{3e38, -3e38}, 1, 1, 0},       // a fall of 6e38 in one frame: the halves cancel
        {{3e38, -3e38}, 1, 0.5, 7.5e37},
        {{-3e38, 3e38}, 1, 2, 3e38},    // 0 to frame 1, then held at 3e38
        {{1, 3}, 1, 1, 2},              // an ordinary ramp
        {{3e38, 3e38}, 0, 1, 3e38},
        {{3e38, 3e38, 3e38}, 1, 2, inf},  // 6e38 frames: past every float
    };
    for (const Case& c : cases) {
        const float got = ComputedFrameAt(c.values, c.interpolation, c.head);
        EXPECT_FALSE(std::isnan(got)) << c.values[0] << " at " << c.head;
        if (std::isinf(c.want)) EXPECT_EQ(got, c.want) << c.values[0] << " at " << c.head;
        else EXPECT_NEAR(got, c.want, std::max(1e-4, std::fabs(c.want) * 1e-5)) << c.values[0] << " at " << c.head;
    }
}

// A colour key's components keep the low 8 bits of value x 255, also for
// values whose product lies past every 64-bit integer.
TEST_F(Check16SeqRows, ColourComponentsPastTheIntegersKeepTheirLowBits)
{
    V key = Key(SEQTRACK_COLOUR, 0);
    Set(key, "colour", Array({V(1e300), V(0.5), V(-1e300), V(-1.0 / 255)}));
    const std::vector<double> want{0, 127 / 255.0, 0, 1};
    EXPECT_EQ(Numbers(Get(key, "colour")), want);
    // Past 2^63 either way, yet multiples of 256: their low 8 bits are 0.
    Set(key, "colour", Array({V(1e20), V(2), V(-1e19), V(1)}));
    EXPECT_EQ(Numbers(Get(key, "colour")), (std::vector<double>{0, 254 / 255.0, 0, 1}));
}

}  // namespace check16seq_rows
