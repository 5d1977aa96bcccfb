// sequence_track_get_keyframe of a real track read from the game data: the
// "curve_index" of a key whose curve is stored with the track is the id of
// the track's curve its curve index names, as sequence_track_get_animcurves
// lists it; a key reading the curve table gives that table's id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SeqDataCheck.h"

namespace Ck39CrvKeyCurve {

using ds_test::V;

struct Ck39CrvKeyCurve : seqdatacheck::SeqDataCheckTest {
    void SetUp() override
    {
        SeqDataCheckTest::SetUp();
        if (Function_FindBuiltin("ds_map_size") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
    }
    static PackCurve Ramp(float a, float b)
    {
        PackCurve c;
        PackCurveChannel ch;
        ch.points = {{0, a}, {1, b}};
        c.channels = {ch};
        return c;
    }
    // A real-track keyframe at `frame` of one channel: value, embedded flag,
    // curve index, and with the flag the curve that follows.
    static PackSeqKeyframe RealKey(float frame, int32_t embedded, int32_t curveIndex)
    {
        PackSeqKeyframe k;
        k.frame = frame;
        k.length = 5;
        PackSeqChannel c;
        c.channel = 0;
        c.words = {1.0f, embedded, curveIndex};
        if (embedded) c.curve = Ramp(0, 4);
        k.channels = {c};
        return k;
    }
};

TEST_F(Ck39CrvKeyCurve, AKeyOfTheTracksOwnCurveGivesThatCurvesId)
{
    PackCurve ease = Ramp(0, 10);  // the curve table's curve 0
    ease.name = "ease";
    PackSequence s;
    PackSeqTrack t;
    t.model = "TXRealTrack";
    t.name = "rotation";
    t.curves = {Ramp(1, 2)};  // the track's own curve, curve 1 of the table
    const struct {
        int32_t embedded, curveIndex;
        double expected;
    } keys[] = {
        {1, 1, 1},    // stored with the track: its curve 1
        {0, 0, 0},    // the table's curve 0
        {1, 0, -1},   // with the track, but the track has no curve 0
        {1, -1, -1},  // no curve id
        {0, -1, -1},
        {0, 9, -1},   // no such curve in the table
    };
    for (size_t i = 0; i < std::size(keys); ++i)
        t.keyframes.push_back(RealKey(10.0f * static_cast<float>(i), keys[i].embedded, keys[i].curveIndex));
    s.tracks = {t};
    PackGame g;
    g.header.projectName = "Ck39CrvKeyCurve";
    g.sequences = {s};
    g.curves = {ease};
    std::string errors;
    ASSERT_TRUE(objtest::LoadPacked(g, &errors)) << errors;

    const std::vector<double> ids = Numbers(Call("sequence_get_tracks", {V(0)}));
    ASSERT_EQ(ids.size(), 1u);
    const V track(ids[0]);
    V curves = Call("sequence_track_get_animcurves", {track});
    ASSERT_EQ(curves.Kind(), static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_EQ(Array_Length(curves.v.pRefArray), 1);
    V own;
    RValue_Assign(&own.v, Array_ItemPtr(curves.v.pRefArray, 0));
    ASSERT_EQ(own.Index(), 1);
    for (size_t i = 0; i < std::size(keys); ++i) {
        const V map = Call("sequence_track_get_keyframe", {track, V(static_cast<int>(i))});
        ASSERT_GE(map.Num(), 0) << i;
        EXPECT_EQ(Call("ds_map_find_value", {map, V("curve_index")}).Num(), keys[i].expected) << "key " << i;
        Call("ds_map_destroy", {map});
    }
}

}  // namespace Ck39CrvKeyCurve
