// Sequence, track and curve arguments given as numbers past the 32-bit range:
// they name no sequence, curve, track, channel, keyframe or type rather than
// wrapping round onto one, so a destroy of such a number removes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "SeqDataCheck.h"
#include "animation/Sequence_Base.h"

namespace Ck37Curve {

using ds_test::V;

constexpr double kTwo32 = 4294967296.0;

struct Ck37CurveRange : seqdatacheck::SeqDataCheckTest {
    // A number past the range that wraps onto `index`, as a real and as an int64.
    static std::vector<V> Past(int32_t index)
    {
        return {V(kTwo32 + index), V::Int64((int64_t{1} << 32) + index), V(-kTwo32 + index)};
    }
};

TEST_F(Ck37CurveRange, SequencesAndCurvesPastTheRangeAreNotFoundNorDestroyed)
{
    V seq = Call("sequence_create");
    Call("sequence_name", {seq, "intro"});
    V first = Call("animcurve_create");
    V second = Call("animcurve_create");
    ASSERT_EQ(Call("animcurve_exists", {1}).Num(), 1);
    for (const V& n : Past(0)) {
        EXPECT_EQ(Call("sequence_exists", {n}).Num(), 0);
        EXPECT_EQ(Call("animcurve_exists", {n}).Num(), 0);
        EXPECT_EQ(Call("sequence_get_name", {n}).Num(), -1);
        EXPECT_EQ(Call("sequence_get_length", {n}).Num(), -1);
        EXPECT_EQ(ReportOf([&] { Call("sequence_get", {n}); }), "sequence_get() - specified sequence not valid");
        EXPECT_EQ(ReportOf([&] { Call("sequence_destroy", {n}); }),
                  "sequence_destroy() - specified sequence not valid");
        EXPECT_EQ(ReportOf([&] { Call("animcurve_get", {n}); }), "animcurve_get() - specified curve not valid");
        EXPECT_EQ(ReportOf([&] { EXPECT_EQ(Call("animcurve_get_channel", {n, 0}).Num(), -1); }), "");
    }
    for (const V& n : Past(1))
        EXPECT_EQ(ReportOf([&] { Call("animcurve_destroy", {n}); }), "animcurve_destroy() - specified curve not valid");
    EXPECT_EQ(Call("sequence_exists", {seq}).Num(), 1);
    EXPECT_EQ(Call("sequence_get_name", {0}).Text(), "intro");
    EXPECT_EQ(Call("animcurve_exists", {first}).Num(), 1);
    EXPECT_EQ(Call("animcurve_exists", {second}).Num(), 1);
}

TEST_F(Ck37CurveRange, ChannelsKeyframesTracksAndTypesPastTheRangeNameNone)
{
    V curve = Curve({{0, 0}, {1, 10}});
    for (const V& n : Past(0))
        EXPECT_EQ(ReportOf([&] {
                      Call("animcurve_get_channel", {curve, n});
                  }),
                  "animcurve_get_channel() - specified channel index out of range");

    V track = Call("sequence_track_new", {SEQTRACK_AUDIO});
    Set(track, "keyframes", Array({Keyframe(SEQTRACK_AUDIO, 0, 1, {Key(SEQTRACK_AUDIO, 0)})}));
    // A script finds a track's id in its sequence's list.
    V seq = Call("sequence_create");
    Set(seq, "tracks", Array({track}));
    const std::vector<double> ids = Numbers(Call("sequence_get_tracks", {seq}));
    ASSERT_EQ(ids.size(), 1u);
    const auto id = static_cast<int32_t>(ids[0]);
    ASSERT_EQ(Call("sequence_track_get_type", {id}).Num(), SEQTRACK_AUDIO);
    ASSERT_EQ(Call("sequence_track_get_keyframe", {track, 0}).Kind(), static_cast<uint32_t>(VALUE_NUMBER));
    ASSERT_GE(Call("sequence_track_get_keyframe", {track, 0}).Num(), 0);
    for (const V& n : Past(id)) EXPECT_EQ(Call("sequence_track_get_type", {n}).Num(), -1);
    for (const V& n : Past(0)) EXPECT_EQ(Call("sequence_track_get_keyframe", {track, n}).Num(), -1);

    const struct {
        const char* name;
        int32_t type;
        const char* report;
    } constructors[] = {
        {"sequence_track_new", SEQTRACK_GRAPHIC, "Unsupported track type"},
        {"sequence_keyframe_new", 15, "Unsupported keyframe type"},
        {"sequence_keyframedata_new", SEQTRACK_REAL, "Unsupported keyframe type"},
    };
    for (const auto& c : constructors)
        for (const V& n : Past(c.type)) EXPECT_EQ(ReportOf([&] { Call(c.name, {n}); }), c.report) << c.name;
}

// A length or loop mode past the range is held at its nearest end.
TEST_F(Ck37CurveRange, LengthsAndLoopModesPastTheRangeAreHeld)
{
    V seq = Call("sequence_create");
    Call("sequence_length", {seq, kTwo32 + 12});
    EXPECT_EQ(Call("sequence_get_length", {seq}).Num(), 2147483648.0);  // INT32_MAX as a float
    Call("sequence_length", {seq, -kTwo32 + 12});
    EXPECT_EQ(Call("sequence_get_length", {seq}).Num(), 0);
    Call("sequence_loopmode", {seq, kTwo32 + 1});
    EXPECT_EQ(Call("sequence_get_loopmode", {seq}).Num(), INT32_MAX);
    Call("sequence_loopmode", {seq, -kTwo32 + 2});
    EXPECT_EQ(Call("sequence_get_loopmode", {seq}).Num(), INT32_MIN);
    Call("sequence_loopmode", {seq, 2});
    EXPECT_EQ(Call("sequence_get_loopmode", {seq}).Num(), 2);
}

// animcurve_get_channel names its curve by index or animcurve reference; a
// sprite or sequence reference whose index is a curve's names none, without a
// line, as an index without a curve does.
TEST_F(Ck37CurveRange, AReferenceOfAnotherAssetTypeNamesNoCurveForItsChannels)
{
    V curve = Curve({{0, 0}, {1, 10}});
    const V channel = Get(curve, "channels", 0);
    EXPECT_EQ(Call("animcurve_get_channel", {V::Ref(REFTYPE_ASSET + 12, 0), 0}).v.pObj, channel.v.pObj);
    EXPECT_EQ(Call("animcurve_get_channel", {0, 0}).v.pObj, channel.v.pObj);
    for (uint32_t kind : {1u, 11u}) {
        V got;
        EXPECT_EQ(ReportOf([&] {
                      got = Call("animcurve_get_channel", {V::Ref(REFTYPE_ASSET + kind, 0), 0});
                  }),
                  "")
            << kind;
        EXPECT_EQ(got.Kind(), static_cast<uint32_t>(VALUE_NUMBER)) << kind;
        EXPECT_EQ(got.Num(), -1) << kind;
    }
}

// The change counter grows with every point written and object made: past
// the 32-bit range a point's new value still reaches the curve's evaluation.
TEST_F(Ck37CurveRange, PointsWrittenAfterTwoBillionChangesStillReachTheCurve)
{
    const SequenceStamp was = g_SequenceChangeCounter;
    g_SequenceChangeCounter = INT32_MAX - 3;
    V curve = Curve({{0, 0}, {1, 10}});
    const V channel = Get(curve, "channels", 0);
    EXPECT_DOUBLE_EQ(Call("animcurve_channel_evaluate", {channel, 0.5}).Num(), 5);
    for (const double top : {20.0, 40.0, 80.0}) {
        Set(Point(curve, 1), "value", top);
        EXPECT_DOUBLE_EQ(Call("animcurve_channel_evaluate", {channel, 0.5}).Num(), top / 2) << top;
    }
    EXPECT_GT(g_SequenceChangeCounter, SequenceStamp{INT32_MAX});
    g_SequenceChangeCounter = was;
}

}  // namespace Ck37Curve
