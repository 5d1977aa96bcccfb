// sequence_destroy of a sequence whose tracks and keyframes game code still
// holds: what the code holds outlives the sequence, as it does when a list
// write lets it go. They were destroyed with it, and the structs the code
// held named nothing: reads gave undefined and putting a track into another
// sequence was refused as "not a track".
#include <gtest/gtest.h>

#include "SeqDataCheck.h"

namespace Ck45SeqDestroy {

using seqdatacheck::SeqDataCheckTest;
using ds_test::V;

struct Ck45SeqDestroy : SeqDataCheckTest {};

TEST_F(Ck45SeqDestroy, HeldTracksAndKeyframesOutliveTheirDestroyedSequence)
{
    V seq = Call("sequence_create");
    V group = Call("sequence_track_new", {SEQTRACK_GROUP});
    V graphic = Call("sequence_track_new", {SEQTRACK_GRAPHIC});
    V sprite = Key(SEQTRACK_GRAPHIC, 0);
    Set(sprite, "spriteIndex", 2);
    V keyframe = Keyframe(SEQTRACK_GRAPHIC, 3, 4, {sprite});
    Set(graphic, "keyframes", Array({keyframe}));
    Set(group, "tracks", Array({graphic}));
    Set(seq, "tracks", Array({group}));
    V message = Key(15, 0);
    Set(message, "events", Array({V("hello")}));
    V messageKey = Keyframe(15, 7, 0, {message});
    Set(seq, "messageEventKeyframes", Array({messageKey}));
    // A sub-track held only through its parent.
    V inner = Call("sequence_track_new", {SEQTRACK_GRAPHIC});
    Set(group, "tracks", Array({graphic, inner}));
    inner = V();

    EXPECT_EQ(ReportOf([&] { Call("sequence_destroy", {seq}); }), "");
    EXPECT_EQ(Call("sequence_exists", {seq}).Num(), 0);

    // Each held object reads as before, with what it holds.
    EXPECT_EQ(Get(group, "type").Num(), SEQTRACK_GROUP);
    EXPECT_EQ(Numbers(Call("sequence_track_get_tracks", {group})).size(), 2u);
    const V first = Get(group, "tracks", 0);
    ASSERT_EQ(first.Kind(), uint32_t(VALUE_STRUCT));
    EXPECT_EQ(Get(first, "type").Num(), SEQTRACK_GRAPHIC);
    EXPECT_EQ(Get(keyframe, "frame").Num(), 3);
    const V key = Get(graphic, "keyframes", 0);
    ASSERT_EQ(key.Kind(), uint32_t(VALUE_STRUCT));
    const V channel = Get(key, "channels", 0);
    ASSERT_EQ(channel.Kind(), uint32_t(VALUE_STRUCT));
    EXPECT_EQ(Get(channel, "spriteIndex").Num(), 2);
    EXPECT_EQ(Get(message, "events", 0).Text(), "hello");

    // And goes into another sequence.
    V other = Call("sequence_create");
    EXPECT_EQ(ReportOf([&] { Set(other, "tracks", Array({group})); }), "");
    EXPECT_EQ(ReportOf([&] { Set(other, "messageEventKeyframes", Array({messageKey})); }), "");
    EXPECT_EQ(Numbers(Call("sequence_get_tracks", {other})).size(), 1u);
    EXPECT_EQ(Call("sequence_track_get_numkeyframes", {graphic}).Num(), 1);
    const V events = Get(other, "messageEventKeyframes");
    ASSERT_EQ(events.Kind(), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(Array_Length(events.v.pRefArray), 1);
}

}  // namespace Ck45SeqDestroy
