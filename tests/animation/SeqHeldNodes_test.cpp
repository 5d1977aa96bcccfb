// Evaluation nodes that a script keeps and writes. A node of an instance
// that game code ended while the engine still walks it (its memory stays
// till the walk is over) reads its track as gone once the node's sequence
// is destroyed or the track dropped: the nodes of ended instances kept
// pointing at the freed tracks. A colour a script writes to an instance
// node gives that instance defined image_blend bytes.
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "SequenceRoomTest.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

using ds_test::V;

// What the Create event of the sequence-made instance does.
enum class EndedNodeStep { DestroySequence, DropTrack };

struct EndedNodeState {
    EndedNodeStep step = EndedNodeStep::DestroySequence;
    int32_t victimElement = -1;
    V victimSequence;
    V node;   // the kept node struct of the victim's instance
    V track;  // what the node's "track" reads afterwards
    V sprite;  // and its "spriteIndex"
    bool ran = false;
};
EndedNodeState* s_endedNode = nullptr;

V EndedNode_Get(const V& o, const char* name)
{
    V out;
    Variable_GetValue(o.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &out.v, false, false);
    return out;
}

void EndedNode_Set(const V& o, const char* name, V value)
{
    Variable_SetValue(o.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &value.v);
}

V EndedNode_Array(const std::vector<V>& items)
{
    V a;
    RefArray* r = RValue_InitArray(&a.v);
    Array_Resize(r, static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) RValue_CopyConstruct(&r->items[i], &items[i].v);
    return a;
}

// The Create event: ends the victim's element (its instance is ended while
// this update still walks the creating instance), then lets the victim's
// track go (the sequence with it, or a group track in its place), and reads
// the kept node.
void EndedNode_Create(CInstance*, CInstance*)
{
    EndedNodeState& st = *s_endedNode;
    if (st.ran) return;
    st.ran = true;
    ds_test::Call("layer_sequence_destroy", {V(st.victimElement)});
    if (st.step == EndedNodeStep::DestroySequence) ds_test::Call("sequence_destroy", {st.victimSequence});
    else EndedNode_Set(st.victimSequence, "tracks", EndedNode_Array({ds_test::Call("sequence_track_new", {V(11)})}));
    st.track = EndedNode_Get(st.node, "track");
    st.sprite = EndedNode_Get(st.node, "spriteIndex");
}

struct Check20Seq_HeldNodes : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences();
    }
    void TearDown() override
    {
        s_endedNode = nullptr;
        SequenceRoomTest::TearDown();
    }
    // A script sequence of one track of the type, with one key over [0, 30)
    // whose first field is `value`.
    static V OneTrackSequence(int32_t type, const char* field, double value)
    {
        V seq = ds_test::Call("sequence_create");
        EndedNode_Set(seq, "length", V(30));
        EndedNode_Set(seq, "playbackSpeed", V(1));
        EndedNode_Set(seq, "playbackSpeedType", V(1));
        V key = ds_test::Call("sequence_keyframedata_new", {V(type)});
        EndedNode_Set(key, "channel", V(0));
        EndedNode_Set(key, field, V(value));
        V keyframe = ds_test::Call("sequence_keyframe_new", {V(type)});
        EndedNode_Set(keyframe, "length", V(30));
        EndedNode_Set(keyframe, "channels", EndedNode_Array({key}));
        V track = ds_test::Call("sequence_track_new", {V(type)});
        EndedNode_Set(track, "keyframes", EndedNode_Array({keyframe}));
        EndedNode_Set(seq, "tracks", EndedNode_Array({track}));
        return seq;
    }
};

}  // namespace

TEST_F(Check20Seq_HeldNodes, ANodeOfAnEndedInstanceLosesTheTrackThatGoes)
{
    for (EndedNodeStep step : {EndedNodeStep::DestroySequence, EndedNodeStep::DropTrack}) {
        SCOPED_TRACE(static_cast<int>(step));
        ASSERT_TRUE(LoadGame({ObjectDef("made", -1, {{EVENT_CREATE, 0, EndedNode_Create}})}));
        SetUpSequences();
        EndedNodeState st;
        st.step = step;
        s_endedNode = &st;
        const int32_t layer = Layer_Create(room, 0, "Seq")->m_id;
        // The victim: a graphic track, played once so that its instance has
        // a node for it.
        st.victimSequence = OneTrackSequence(SEQTRACK_GRAPHIC, "spriteIndex", 0);
        st.victimElement = static_cast<int32_t>(
            ds_test::Call("layer_sequence_create", {V(layer), V(0), V(0), st.victimSequence}).Num());
        ASSERT_GE(st.victimElement, 0);
        SequenceRoom_Update(room, 60);
        const V victim = ds_test::Call("layer_sequence_get_instance", {V(st.victimElement)});
        ASSERT_EQ(victim.Kind(), VALUE_STRUCT);
        const V nodes = EndedNode_Get(victim, "activeTracks");
        ASSERT_EQ(nodes.Kind(), VALUE_ARRAY);
        ASSERT_EQ(Array_Length(nodes.v.pRefArray), 1);
        RValue_Assign(&st.node.v, Array_ItemPtr(nodes.v.pRefArray, 0));
        ASSERT_EQ(EndedNode_Get(st.node, "track").Kind(), VALUE_STRUCT);

        // The maker: an instance track whose first update makes an instance
        // of "made"; its Create event runs inside that update.
        const V maker = OneTrackSequence(SEQTRACK_INSTANCE, "objectIndex", 0);
        ASSERT_GE(ds_test::Call("layer_sequence_create", {V(layer), V(0), V(0), maker}).Num(), 0);
        SequenceRoom_Update(room, 60);
        ASSERT_TRUE(st.ran);
        EXPECT_EQ(st.track.Num(), -1) << "the node's track went";
        EXPECT_EQ(st.sprite.Num(), -1);
        Room_FreeLayers(room);
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        s_endedNode = nullptr;
    }
}

namespace {

CInstance* s_blendMade = nullptr;
void EndedNode_Remember(CInstance* self, CInstance*) { s_blendMade = self; }

}  // namespace

// A colour multiply a script writes to an instance node is any real, and it
// stays till a track sets it; an element with a colour or alpha gives its
// instances image_blend bytes from it, each component times 255 as an
// integer's low 8 bits. Past the int32 range the conversion was undefined.
TEST_F(Check20Seq_HeldNodes, AnInstanceNodesColourPastTheIntegersGivesDefinedBlendBytes)
{
    ASSERT_TRUE(LoadGame({ObjectDef("made", -1, {{EVENT_CREATE, 0, EndedNode_Remember}})}));
    SetUpSequences();
    s_blendMade = nullptr;
    const int32_t layer = Layer_Create(room, 0, "Seq")->m_id;
    const V seq = OneTrackSequence(SEQTRACK_INSTANCE, "objectIndex", 0);
    const int32_t element =
        static_cast<int32_t>(ds_test::Call("layer_sequence_create", {V(layer), V(0), V(0), seq}).Num());
    ASSERT_GE(element, 0);
    // A half-transparent element colours its instances every update.
    SequenceRoom_FindElement(room, element)->m_alpha = 0.5f;
    SequenceRoom_Update(room, 60);
    ASSERT_NE(s_blendMade, nullptr);
    const int32_t made = s_blendMade->m_id;
    const V inst = ds_test::Call("layer_sequence_get_instance", {V(element)});
    const V nodes = EndedNode_Get(inst, "activeTracks");
    ASSERT_EQ(Array_Length(nodes.v.pRefArray), 1);
    V node;
    RValue_Assign(&node.v, Array_ItemPtr(nodes.v.pRefArray, 0));
    // [alpha, red, green, blue]: red 2^40 / 255 (its byte 0), green 1e30,
    // blue 0.5 (byte 127).
    EndedNode_Set(node, "colormultiply",
                  EndedNode_Array({V(1), V(1099511627776.0 / 255.0), V(1e30), V(0.5)}));
    SequenceRoom_Update(room, 60);
    CInstance* g = Instance_FindById(made);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_imageBlend & 0xFFu, 0u);
    EXPECT_EQ((g->m_imageBlend >> 16) & 0xFFu, 127u);
    EXPECT_EQ(g->m_imageAlpha, 0.5f);
}
