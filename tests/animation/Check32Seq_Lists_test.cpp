// Script list writes that empty a sequence's, track's or keyframe's list.
#include <gtest/gtest.h>

#include "SeqDataCheck.h"

namespace seqdatacheck {

namespace {

int32_t Check32SeqLength(const V& array) { return array.Kind() == VALUE_ARRAY ? Array_Length(array.v.pRefArray) : -1; }

}  // namespace

TEST_F(SeqDataCheckTest, Check32SeqAnEmptyArrayEmptiesTheListItIsWrittenTo)
{
    V seq = Call("sequence_create");
    V graphic = Call("sequence_track_new", {SEQTRACK_GRAPHIC});
    V sprite = Key(SEQTRACK_GRAPHIC, 0);
    Set(sprite, "spriteIndex", 2);
    V keyframe = Keyframe(SEQTRACK_GRAPHIC, 0, 30, {sprite});
    Set(graphic, "keyframes", Array({keyframe}));
    V group = Call("sequence_track_new", {SEQTRACK_GROUP});
    Set(group, "tracks", Array({graphic}));
    Set(seq, "tracks", Array({group}));

    // Each list emptied by [] (a value that is no array changes nothing).
    const struct {
        V owner;
        const char* property;
    } lists[] = {{keyframe, "channels"}, {graphic, "keyframes"}, {group, "tracks"}, {seq, "tracks"}};
    for (const auto& l : lists) {
        Set(l.owner, l.property, 5);
        EXPECT_EQ(Check32SeqLength(Get(l.owner, l.property)), 1) << l.property;
        Set(l.owner, l.property, Array({}));
        EXPECT_EQ(Check32SeqLength(Get(l.owner, l.property)), 0) << l.property;
    }
    auto* native = static_cast<CSequence*>(SequenceScript_FromValue(&seq.v, SEQKIND_SEQUENCE));
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->tracks.empty());

    // What the lists let go of and a script still holds keeps working, and
    // goes back in.
    EXPECT_EQ(Get(sprite, "spriteIndex").Num(), 2);
    Set(keyframe, "channels", Array({sprite}));
    Set(graphic, "keyframes", Array({keyframe}));
    EXPECT_EQ(Get(Get(Get(graphic, "keyframes", 0), "channels", 0), "spriteIndex").Num(), 2);

    // A store's own "keyframes" member empties as the track's property does.
    auto* track = static_cast<CSequenceTrack*>(SequenceScript_FromValue(&graphic.v, SEQKIND_TRACK));
    ASSERT_NE(track, nullptr);
    V store;
    SequenceScript_SetValue(&store.v, track->store.get());
    Set(store, "keyframes", Array({}));
    EXPECT_EQ(track->store->GetKeyCount(), 0);
}

}  // namespace seqdatacheck
