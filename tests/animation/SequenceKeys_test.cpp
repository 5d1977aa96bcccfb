// Keyframe stores, the sprite-frame lookup, parameter rows and head wrapping.
#include <gtest/gtest.h>

#include "animation/Sequence.h"

namespace {

// Makes the smallest channel map AddKeyframe takes, one key of the given class. The number is set
// both as the map's key and in the key itself, and the map owns the key. The helpers below fill in
// the one value their class uses and add it to a track's store, which the tests then read through
// the lookups.
SequenceChannelMap OneKey(SequenceKeyClass cls, int32_t channel = 0)
{
    SequenceChannelMap m;
    auto k = std::make_unique<CTrackKey>(cls);
    k->channel = channel;
    m[channel] = std::move(k);
    return m;
}

// The asserts in these helpers need a void return type, so they report a refused key as a failure
// and hand nothing back.
void AddFrameKey(CSequenceTrack& t, float frame, float length, bool stretch, int32_t image)
{
    SequenceChannelMap m = OneKey(SEQKEY_SPRITEFRAMES);
    m[0]->imageIndex = image;
    ASSERT_TRUE(t.store->AddKeyframe(frame, length, stretch, false, m));
}

void AddRealKey(CSequenceTrack& t, float frame, float length, float value)
{
    SequenceChannelMap m = OneKey(SEQKEY_REAL);
    m[0]->realValue = value;
    ASSERT_TRUE(t.store->AddKeyframe(frame, length, false, false, m));
}

void AddColourKey(CSequenceTrack& t, float frame, float length, uint32_t colour)
{
    SequenceChannelMap m = OneKey(SEQKEY_COLOUR);
    m[0]->colour = colour;
    ASSERT_TRUE(t.store->AddKeyframe(frame, length, false, false, m));
}

}  // namespace

// Keys go in as 10, 0, 5 and must be held as 0, 5, 10. A refused key, whether its frame is taken
// or its class differs from the store's, leaves both the store and the caller's map as they were.
TEST(KeyframeStore, KeepsFrameOrderAndRefusesDuplicatesAndForeignKeys)
{
    CKeyFrameStore store(SEQKEY_GRAPHIC);
    for (float f : {10.0f, 0.0f, 5.0f}) {
        SequenceChannelMap m = OneKey(SEQKEY_GRAPHIC);
        EXPECT_TRUE(store.AddKeyframe(f, 1, false, false, m));
    }
    SequenceChannelMap again = OneKey(SEQKEY_GRAPHIC);
    EXPECT_FALSE(store.AddKeyframe(5, 1, false, false, again));
    EXPECT_EQ(again.size(), 1u);  // the caller keeps its channels
    SequenceChannelMap foreign = OneKey(SEQKEY_TEXT);
    EXPECT_FALSE(store.AddKeyframe(7, 1, false, false, foreign));
    ASSERT_EQ(store.GetKeyCount(), 3);
    EXPECT_EQ(store.keys[0]->frame, 0.0f);
    EXPECT_EQ(store.keys[1]->frame, 5.0f);
    EXPECT_EQ(store.keys[2]->frame, 10.0f);
}

// Between stretched keys the index moves towards the next key: at 15, 1 + 5/10 = 1.5. After the
// last one, of length 0, it gains one per frame: at 25, 2 + 5 = 7. Unstretched keys also divide by
// the distance to the next key, so at 2 the result is 2/10 = 0.2, but they end with their length:
// at 5 there is no key, which gives -1, as do an empty track and a frame before the first key.
TEST(KeyframeStore, SpriteFramesGiveTheImageIndexAtAFrame)
{
    CSequenceTrack stretched(SEQTRACK_SPRITEFRAMES);
    AddFrameKey(stretched, 0, 0, true, 0);
    AddFrameKey(stretched, 10, 0, true, 1);
    AddFrameKey(stretched, 20, 0, true, 2);
    CSequenceTrack spans(SEQTRACK_SPRITEFRAMES);
    AddFrameKey(spans, 0, 5, false, 0);
    AddFrameKey(spans, 10, 5, false, 1);
    CSequenceTrack empty(SEQTRACK_SPRITEFRAMES);
    CSequenceTrack late(SEQTRACK_SPRITEFRAMES);
    AddFrameKey(late, 4, 2, false, 3);
    struct Case {
        const CSequenceTrack* track;
        float x, expected;
    } cases[] = {
        {&stretched, 15, 1.5f}, {&stretched, 25, 7.0f}, {&empty, 3, -1.0f}, {&late, 1, -1.0f},
        {&spans, 5, -1.0f},     {&spans, 2, 0.2f},      {&spans, 10, 1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(SequenceTrack_GetFrameAt(c.track, c.x), c.expected) << c.x;
}

TEST(ParameterTrack, RealAndColourRowsHoldAndInterpolate)
{
    CSequenceTrack real(SEQTRACK_REAL);
    AddRealKey(real, 0, 10, 3);
    float v = 0;
    // A single key gives its value at 50 too, far past its end at 10.
    for (float p : {0.0f, 4.0f, 50.0f}) {
        ASSERT_TRUE(SequenceTrack_GetParameterValue(&real, 0, p, 60, &v, nullptr));
        EXPECT_FLOAT_EQ(v, 3.0f) << p;
    }
    real.interpolation = 1;
    // The track has already been read with one key, so this also checks that a key added later
    // shows up in the next read.
    AddRealKey(real, 10, 10, 5);
    ASSERT_TRUE(SequenceTrack_GetParameterValue(&real, 0, 10, 60, &v, nullptr));
    EXPECT_FLOAT_EQ(v, 5.0f);
    ASSERT_TRUE(SequenceTrack_GetParameterValue(&real, 0, 5, 60, &v, nullptr));
    // A plain line from 3 to 5 would give 4 here. The key holds its value instead and only moves
    // to the next one over the last frame of its span.
    EXPECT_FLOAT_EQ(v, 3.0f);

    CSequenceTrack colour(SEQTRACK_COLOUR);
    colour.interpolation = 1;
    AddColourKey(colour, 0, 10, 0xFFFFFFFFu);
    AddColourKey(colour, 10, 10, 0xFF000000u);
    uint32_t c = 0;
    ASSERT_TRUE(SequenceTrack_GetParameterValue(&colour, 0, 9.5f, 60, nullptr, &c));
    // The red byte holds 255 up to frame 9 and reaches 0 at 10, so at 9.5 it is 127.5, cut down to
    // 127. Alpha is 255 in both keys and must not move.
    EXPECT_EQ(c & 0xFFu, 127u);  // red halfway down over the span's last frame
    EXPECT_EQ(c >> 24, 255u);
    // Rows are filled in when values are read, and row 1 is the red one; its second sample, at 9,
    // is where the fall starts.
    ASSERT_TRUE(colour.rows.size() >= 2 && colour.rows[1].has_value());
    const std::vector<CurveSample>& red = *colour.rows[1];
    ASSERT_EQ(red.size(), 4u);
    EXPECT_FLOAT_EQ(red[1].x, 9.0f);
    EXPECT_FLOAT_EQ(red[2].y, 0.0f);

    // A disabled track gives no value even though its keys and rows are still there.
    colour.tags[SEQTAG_DISABLE] = {SEQTAG_DISABLE, -1};
    EXPECT_FALSE(SequenceTrack_GetParameterValue(&colour, 0, 1, 60, nullptr, &c));
}

TEST(ParameterTrack, LinkedTracksReadTheLastStoreOfTheChain)
{
    CSequenceTrack a(SEQTRACK_REAL), b(SEQTRACK_REAL);
    AddRealKey(a, 0, 10, 9);
    // A link names its target by trackIndex, not by pointer. b has no keys of its own, so the 9
    // can only come from a's store.
    b.tags[SEQTAG_LINK] = {SEQTAG_LINK, a.trackIndex};
    EXPECT_EQ(SequenceTrack_GetKeyframeStore(&b), a.store.get());
    float v = 0;
    ASSERT_TRUE(SequenceTrack_GetParameterValue(&b, 0, 2, 60, &v, nullptr));
    EXPECT_FLOAT_EQ(v, 9.0f);
    a.tags[SEQTAG_LINK] = {SEQTAG_LINK, b.trackIndex};  // a loop of links ends
    // Which store a loop ends on is left open; the call only has to return with one.
    EXPECT_NE(SequenceTrack_GetKeyframeStore(&b), nullptr);
}

// With length 60, mode 0 stops at an end only when moving towards it: 65 is pulled back to 60
// either way, but finishes only with direction 1. Mode 1 carries the excess over, so 61 gives 1,
// -1 gives 59 and 60 itself gives 0. Mode 2 turns round: 62 gives 120 - 62 = 58 going back, and
// 125 drops a full there-and-back of 120 to give 5 going forward, although it came in with -1. An
// unknown mode changes nothing.
TEST(SequenceHead, WrapsByLoopMode)
{
    struct Case {
        int32_t mode;
        float head, dir;
        float head2, dir2;
        bool finished, wrapped;
    } cases[] = {
        {0, 30, 1, 30, 1, false, false},  {0, 65, 1, 60, 1, true, true},  {0, 65, -1, 60, -1, false, false},
        {0, -2, -1, 0, -1, true, true},   {0, -2, 1, 0, 1, false, false}, {1, 61, 1, 1, 1, false, true},
        {1, -1, -1, 59, -1, false, true}, {1, 60, 1, 0, 1, false, true},  {2, 62, 1, 58, -1, false, true},
        {2, -3, -1, 3, 1, false, true},   {2, 125, -1, 5, 1, false, true}, {7, 80, 1, 80, 1, false, false},
    };
    CSequence seq;
    seq.length = 60;
    for (const Case& c : cases) {
        seq.loopMode = c.mode;
        float h = c.head, d = c.dir;
        bool finished = false, wrapped = false;
        Sequence_WrapHeadPosition(&seq, h, d, finished, wrapped);
        EXPECT_FLOAT_EQ(h, c.head2) << c.mode << " " << c.head;
        EXPECT_FLOAT_EQ(d, c.dir2) << c.mode << " " << c.head;
        EXPECT_EQ(finished, c.finished) << c.mode << " " << c.head;
        EXPECT_EQ(wrapped, c.wrapped) << c.mode << " " << c.head;
    }
}

TEST(SequenceTable, TakesTheLowestFreeSlotAndADoubleDestroyChangesNothing)
{
    Sequence_FreeAll();
    CSequence* a = Sequence_Create();
    CSequence* b = Sequence_Create();
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(b->index, 1);
    Sequence_Destroy(a);
    // Destroying the same pointer twice must not touch b. The count then is 1 while b sits at
    // index 1, so it counts live sequences and not slots.
    Sequence_Destroy(a);
    EXPECT_EQ(Sequence_Count(), 1);
    CSequence* c = Sequence_Create();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->index, 0);
    EXPECT_EQ(Sequence_Count(), 2);
    // The table is global, so it is left empty for the tests that follow.
    Sequence_FreeAll();
}
