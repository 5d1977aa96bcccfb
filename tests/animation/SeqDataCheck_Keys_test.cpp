// The sampled rows of colour and real tracks follow what they are sampled
// from: a key's value, the points of the curve a key reads (in the curve table
// or embedded in the key) and the sequence's length, which a stretched last
// keyframe spans up to.
#include <gtest/gtest.h>

#include "SeqDataCheck.h"

namespace seqdatacheck {

namespace {

// A sequence of one graphic track driven by a "position" real track and a
// "blend_multiply" colour track, each with one keyframe, played by an
// instance whose node shows what the tracks give at a head position.
struct PlayedRows : SeqDataCheckTest {
    V seq, px, colourKey, node;
    CSequenceInstance* inst = nullptr;
    V iv;
    SequenceElementView view;

    void SetUp() override
    {
        SeqDataCheckTest::SetUp();
        seq = Call("sequence_create");
        Set(seq, "length", 30);
        Set(seq, "playbackSpeedType", 1);
        V graphic = Call("sequence_track_new", {SEQTRACK_GRAPHIC});
        Set(graphic, "keyframes", Array({Keyframe(SEQTRACK_GRAPHIC, 0, 30, {Key(SEQTRACK_GRAPHIC, 0)})}));
        V position = Call("sequence_track_new", {SEQTRACK_REAL});
        Set(position, "name", "position");
        Set(position, "interpolation", 1);
        px = Key(SEQTRACK_REAL, 0);
        V py = Key(SEQTRACK_REAL, 1);
        Set(px, "value", 40);
        V positionKey = Keyframe(SEQTRACK_REAL, 0, 30, {px, py});
        Set(positionKey, "stretch", 1);
        Set(position, "keyframes", Array({positionKey}));
        V blend = Call("sequence_track_new", {SEQTRACK_COLOUR});
        Set(blend, "name", "blend_multiply");
        colourKey = Key(SEQTRACK_COLOUR, 0);
        Set(blend, "keyframes", Array({Keyframe(SEQTRACK_COLOUR, 0, 30, {colourKey})}));
        Set(graphic, "tracks", Array({position, blend}));
        Set(seq, "tracks", Array({graphic}));
        inst = SequenceInstance_Create();
        SequenceScript_SetValue(&iv.v, inst);
        Set(iv, "sequence", seq);
        view.changeBits = 0x4000000;
        SequenceInstance_Update(inst, view, false, 60);
        node = Get(iv, "activeTracks", 0);
    }
    void TearDown() override
    {
        SequenceInstance_Destroy(inst);
        SeqDataCheckTest::TearDown();
    }
    double PosxAt(double head)
    {
        Set(iv, "headPosition", head);
        view.changeBits = 0x4000000;
        SequenceInstance_Update(inst, view, true, 60);
        return Get(node, "posx").Num();
    }
    std::vector<double> MultiplyAt(double head)
    {
        PosxAt(head);
        return Numbers(Get(node, "colormultiply"));
    }
};

}  // namespace

TEST_F(PlayedRows, AKeyValueWriteIsSampledAtTheNextEvaluation)
{
    EXPECT_EQ(PosxAt(5), 40);
    Set(px, "value", 70);
    EXPECT_EQ(PosxAt(6), 70);
    Set(colourKey, "colour", Array({V(1.0), V(0.0), V(1.0), V(1.0)}));
    EXPECT_EQ(MultiplyAt(7), (std::vector<double>{1, 0, 1, 1}));
}

TEST_F(PlayedRows, MovingAPointOfTheCurveAKeyReadsIsSampled)
{
    // A real key over a curve of the table, then over a free-standing one
    // that the key holds itself; a colour key over a table curve. The curve
    // spans the stretched keyframe, frames 0 to 31.
    const struct {
        const char* what;
        bool colour, table;
    } cases[] = {{"real key, table curve", false, true},
                 {"real key, embedded curve", false, false},
                 {"colour key, table curve", true, true}};
    double head = 1;
    for (const auto& c : cases) {
        V curve = Curve({{0, 255}, {1, 255}}, ANIMCURVE_LINEAR, c.table);
        Set(c.colour ? colourKey : px, "curve", curve);
        if (c.colour) EXPECT_EQ(MultiplyAt(head++), (std::vector<double>{1, 1, 1, 1})) << c.what;
        else EXPECT_NEAR(PosxAt(head++), 255, 1e-3) << c.what;
        Set(Point(curve, 0), "value", 0);
        Set(Point(curve, 1), "value", 0);
        if (c.colour) EXPECT_EQ(MultiplyAt(head++), (std::vector<double>{0, 0, 0, 0})) << c.what;
        else EXPECT_NEAR(PosxAt(head++), 0, 1e-3) << c.what;
    }
}

TEST_F(PlayedRows, AStretchedLastKeyframeFollowsTheSequenceLength)
{
    // The curve runs from 0 to 31 across the keyframe, which ends one frame
    // after the sequence's end.
    Set(px, "curve", Curve({{0, 0}, {1, 31}}));
    EXPECT_NEAR(PosxAt(15), 15, 1e-4);
    Set(seq, "length", 61);
    EXPECT_NEAR(PosxAt(16), 16 * 31.0 / 62, 1e-4);
}

}  // namespace seqdatacheck

namespace seqdatacheck {

TEST_F(SeqDataCheckTest, AnEmptyEventsArrayLeavesAMessageKeyWithoutMessages)
{
    V message = Key(15, 0);
    Set(message, "events", Array({"a", "b"}));
    Set(message, "events", Array({}));
    const V read = Get(message, "events");
    ASSERT_EQ(read.Kind(), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(Array_Length(read.v.pRefArray), 0);
    // Anything but an array changes nothing.
    Set(message, "events", Array({"c"}));
    Set(message, "events", 5);
    EXPECT_EQ(Get(message, "events", 0).Text(), "c");
}

}  // namespace seqdatacheck
