// Heads at the ends of looping sequences, moved by game code through the
// built-ins and properties: a loop that has no end.
#include <cmath>
#include <limits>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "SequenceRoomTest.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "rooms/Layer.h"

using namespace objtest;
using ds_test::V;

namespace {

void LoopEnds_Set(const V& o, const char* name, V value)
{
    Variable_SetValue(o.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &value.v);
}

V LoopEnds_Get(const V& o, const char* name)
{
    V out;
    Variable_GetValue(o.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &out.v, false, false);
    return out;
}

V LoopEnds_Array(const std::vector<V>& items)
{
    V a;
    RefArray* r = RValue_InitArray(&a.v);
    Array_Resize(r, static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) RValue_CopyConstruct(&r->items[i], &items[i].v);
    return a;
}

V LoopEnds_Item(const V& array, int32_t i)
{
    V out;
    if (array.Kind() == VALUE_ARRAY && i < Array_Length(array.v.pRefArray))
        RValue_CopyConstruct(&out.v, Array_ItemPtr(array.v.pRefArray, i));
    return out;
}

// A track of the type with one key over [0, 30) whose field is `value`.
V LoopEnds_Track(int32_t type, const char* field, const V& value)
{
    V key = ds_test::Call("sequence_keyframedata_new", {V(type)});
    LoopEnds_Set(key, "channel", V(0));
    LoopEnds_Set(key, field, value);
    V keyframe = ds_test::Call("sequence_keyframe_new", {V(type)});
    LoopEnds_Set(keyframe, "length", V(30));
    LoopEnds_Set(keyframe, "channels", LoopEnds_Array({key}));
    V track = ds_test::Call("sequence_track_new", {V(type)});
    LoopEnds_Set(track, "keyframes", LoopEnds_Array({keyframe}));
    return track;
}

bool LoopEnds_SpriteExists(int32_t sprite) { return sprite == 0; }

struct Check25Seq_LoopEnds : seqroom::SequenceRoomTest {
    bool (*savedExists)(int32_t) = nullptr;
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences();
        savedExists = g_pSpriteExists;
        g_pSpriteExists = LoopEnds_SpriteExists;
    }
    void TearDown() override
    {
        g_pSpriteExists = savedExists;
        SequenceRoomTest::TearDown();
    }
    // A looping script sequence of 30 frames at one frame per game frame.
    static V LoopingSequence()
    {
        V seq = ds_test::Call("sequence_create");
        LoopEnds_Set(seq, "length", V(30));
        LoopEnds_Set(seq, "playbackSpeed", V(1));
        LoopEnds_Set(seq, "playbackSpeedType", V(1));
        LoopEnds_Set(seq, "loopmode", V(1));
        return seq;
    }
};

}  // namespace

// A loop made endless by its "length" and played backwards from its start
// wrapped its head to no number, and a head that is no number never wraps
// again: the element stayed stuck after the length came back. The head
// starts the loop again instead.
TEST_F(Check25Seq_LoopEnds, ABackwardsHeadOfAnEndlessLoopStaysANumber)
{
    const int32_t layer = Layer_Create(room, 0, "Loop")->m_id;
    const V seq = LoopingSequence();
    const double e = ds_test::Call("layer_sequence_create", {V(layer), V(0), V(0), seq}).Num();
    ASSERT_GE(e, 0);
    ds_test::Call("layer_sequence_headdir", {V(e), V(-1)});
    LoopEnds_Set(seq, "length", V(std::numeric_limits<double>::infinity()));
    for (int i = 0; i < 2; ++i) SequenceRoom_Update(room, 60);
    const double head = ds_test::Call("layer_sequence_get_headpos", {V(e)}).Num();
    EXPECT_FALSE(std::isnan(head));
    EXPECT_EQ(head, 0);
    // Back to 30 frames: the next step wraps from the start to 29.
    LoopEnds_Set(seq, "length", V(30));
    SequenceRoom_Update(room, 60);
    EXPECT_EQ(ds_test::Call("layer_sequence_get_headpos", {V(e)}).Num(), 29);
}

// The same loop nested under a sequence track, played backwards by its own
// negative speed: its local head wrapped to no number and its graphic key
// never showed. It starts the loop, where the key shows its sprite.
TEST_F(Check25Seq_LoopEnds, ANestedEndlessLoopPlayedBackwardsShowsItsStart)
{
    const int32_t layer = Layer_Create(room, 0, "Loop")->m_id;
    const V inner = LoopingSequence();
    LoopEnds_Set(inner, "tracks", LoopEnds_Array({LoopEnds_Track(SEQTRACK_GRAPHIC, "spriteIndex", V(0))}));
    LoopEnds_Set(inner, "playbackSpeed", V(-1));
    LoopEnds_Set(inner, "length", V(std::numeric_limits<double>::infinity()));
    const V outer = LoopingSequence();
    LoopEnds_Set(outer, "tracks", LoopEnds_Array({LoopEnds_Track(SEQTRACK_SEQUENCE, "sequence", inner)}));
    const double e = ds_test::Call("layer_sequence_create", {V(layer), V(0), V(0), outer}).Num();
    ASSERT_GE(e, 0);
    for (int i = 0; i < 3; ++i) SequenceRoom_Update(room, 60);
    const V inst = ds_test::Call("layer_sequence_get_instance", {V(e)});
    const V nested = LoopEnds_Item(LoopEnds_Get(inst, "activeTracks"), 0);
    ASSERT_EQ(nested.Kind(), VALUE_STRUCT);
    const V graphic = LoopEnds_Item(LoopEnds_Get(nested, "activeTracks"), 0);
    ASSERT_EQ(graphic.Kind(), VALUE_STRUCT);
    EXPECT_EQ(LoopEnds_Get(graphic, "spriteIndex").Num(), 0);
}
