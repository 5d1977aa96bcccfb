// Game code that runs while an instance track's game instances are made or
// replaced. At the sequence instance's first update they are made one after
// another, each running its Create event, where game code may call
// sequence_instance_override_object on the playing instance for a channel
// whose instance is not made yet: the channel then holds what the override
// gave it. The update still made the channel's own object afterwards and
// either left it tied to nothing (shown by no key, destroyed with nothing,
// and, driven by a sequence, drawn by none) or stored it in place of the
// object the override named. An override destroys the instances it
// replaces one after another: one whose Destroy event ended the element left
// the others alive, tied to nothing.
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "SequenceRoomTest.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"

using namespace objtest;
using ds_test::V;

namespace {

constexpr int32_t kFirst = 0, kSecond = 1, kOther = 2;

struct OverrideState {
    int32_t element = -1;
    V with;  // the override's third argument
    bool done = false;
    std::vector<int32_t> made[3];  // ids of the instances of each object, as their Create events ran
};
OverrideState* s_override = nullptr;

// The first channel's object overrides the second channel's object.
void Override_FirstCreate(CInstance* self, CInstance*)
{
    OverrideState& st = *s_override;
    st.made[kFirst].push_back(self->m_id);
    if (st.done || st.element < 0) return;
    st.done = true;
    const V inst = ds_test::Call("layer_sequence_get_instance", {V(st.element)});
    ASSERT_EQ(inst.Kind(), VALUE_STRUCT);
    ds_test::Call("sequence_instance_override_object", {inst, V::Ref(REFTYPE_OBJECT, kSecond), st.with});
}
void Override_SecondCreate(CInstance* self, CInstance*) { s_override->made[kSecond].push_back(self->m_id); }
void Override_OtherCreate(CInstance* self, CInstance*) { s_override->made[kOther].push_back(self->m_id); }

struct Check24Seq_OverrideInCreate : seqroom::SequenceRoomTest {
    void TearDown() override
    {
        s_override = nullptr;
        SequenceRoomTest::TearDown();
    }
    // One instance track: the first object's key over [0, 10), the second's over [10, 20).
    static int32_t TwoObjectSequence()
    {
        CSequence* seq = Sequence_Create();
        seq->length = 20;
        seq->playbackSpeed = 1;
        seq->playbackSpeedType = 1;
        auto track = std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE);
        for (int32_t object : {kFirst, kSecond}) {
            SequenceChannelMap channels;
            auto key = std::make_unique<CTrackKey>(SEQKEY_INSTANCE);
            key->channel = 0;
            key->objectIndex = object;
            channels[0] = std::move(key);
            track->store->AddKeyframe(static_cast<float>(object * 10), 10, false, false, channels);
        }
        seq->tracks.push_back(std::move(track));
        return seq->index;
    }
    static bool Alive(int32_t id)
    {
        const CInstance* g = Instance_FindById(id);
        return g && !(g->m_instanceFlags & INSTANCE_DESTROYED);
    }
};

}  // namespace

TEST_F(Check24Seq_OverrideInCreate, TheChannelKeepsWhatTheOverrideGave)
{
    // Adopting an existing instance (an id), or another object (an index).
    for (const bool adopt : {true, false}) {
        SCOPED_TRACE(adopt ? "adopt an instance" : "another object");
        ASSERT_TRUE(LoadGame({ObjectDef("first", -1, {{EVENT_CREATE, 0, Override_FirstCreate}}),
                              ObjectDef("second", -1, {{EVENT_CREATE, 0, Override_SecondCreate}}),
                              ObjectDef("other", -1, {{EVENT_CREATE, 0, Override_OtherCreate}})}));
        SetUpSequences();
        OverrideState st;
        s_override = &st;
        int32_t adopted = -1;
        if (adopt) {
            CInstance* g = Command_Create(kOther, 0, 0, 0, nullptr, nullptr);
            ASSERT_NE(g, nullptr);
            adopted = g->m_id;
            ASSERT_GT(adopted, 9999);
            st.made[kOther].clear();
            st.with = V(adopted);
        } else {
            st.with = V(kOther);
        }
        const int32_t layer = Layer_Create(room, 0, "Seq")->m_id;
        st.element = static_cast<int32_t>(
            ds_test::Call("layer_sequence_create", {V(layer), V(0), V(0), V(TwoObjectSequence())}).Num());
        ASSERT_GE(st.element, 0);
        SequenceRoom_Update(room, 60);
        ASSERT_TRUE(st.done);
        ASSERT_EQ(st.made[kFirst].size(), 1u);
        // The second channel is overridden: no instance of its own object.
        EXPECT_TRUE(st.made[kSecond].empty()) << "an instance of the overridden object was made";
        for (int32_t id : st.made[kSecond]) EXPECT_FALSE(Alive(id)) << "and it lives on, tied to nothing";
        if (adopt) {
            EXPECT_TRUE(st.made[kOther].empty());
        } else {
            // The update makes the object the override named, and the key shows it.
            ASSERT_EQ(st.made[kOther].size(), 1u);
            ds_test::Call("layer_sequence_headpos", {V(st.element), V(12)});
            SequenceRoom_Update(room, 60);
            const CInstance* g = Instance_FindById(st.made[kOther][0]);
            ASSERT_NE(g, nullptr);
            EXPECT_TRUE(g->m_instanceFlags & INSTANCE_VISIBLE);
        }
        // Ending the element ends what the sequence made, and only that.
        ds_test::Call("layer_sequence_destroy", {V(st.element)});
        EXPECT_FALSE(Alive(st.made[kFirst][0]));
        for (int32_t id : st.made[kSecond]) EXPECT_FALSE(Alive(id));
        if (adopt) EXPECT_TRUE(Alive(adopted));
        else EXPECT_FALSE(Alive(st.made[kOther][0]));
        Room_FreeLayers(room);
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        s_override = nullptr;
    }
}

namespace {

struct ReplacedState {
    int32_t element = -1;
    std::vector<int32_t> made;
    bool ended = false;
};
ReplacedState* s_replaced = nullptr;

void Replaced_Create(CInstance* self, CInstance*) { s_replaced->made.push_back(self->m_id); }
// The first replaced instance to go ends the element.
void Replaced_Destroy(CInstance*, CInstance*)
{
    if (s_replaced == nullptr || s_replaced->ended) return;
    s_replaced->ended = true;
    ds_test::Call("layer_sequence_destroy", {V(s_replaced->element)});
}

struct Check24Seq_OverrideReplaces : seqroom::SequenceRoomTest {
    void TearDown() override
    {
        s_replaced = nullptr;
        SequenceRoomTest::TearDown();
    }
};

}  // namespace

TEST_F(Check24Seq_OverrideReplaces, EveryReplacedInstanceGoesWhenTheFirstEndsTheElement)
{
    ASSERT_TRUE(LoadGame({ObjectDef("enemy", -1, {{EVENT_CREATE, 0, Replaced_Create}, {EVENT_DESTROY, 0, Replaced_Destroy}}),
                          ObjectDef("kept")}));
    SetUpSequences();
    ReplacedState st;
    s_replaced = &st;
    // Three keys of the same object: three instances at the first update.
    CSequence* seq = Sequence_Create();
    seq->length = 30;
    seq->playbackSpeed = 1;
    seq->playbackSpeedType = 1;
    auto track = std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE);
    for (int32_t k = 0; k < 3; ++k) {
        SequenceChannelMap channels;
        auto key = std::make_unique<CTrackKey>(SEQKEY_INSTANCE);
        key->channel = 0;
        key->objectIndex = 0;
        channels[0] = std::move(key);
        track->store->AddKeyframe(static_cast<float>(k * 10), 10, false, false, channels);
    }
    seq->tracks.push_back(std::move(track));
    const int32_t layer = Layer_Create(room, 0, "Seq")->m_id;
    st.element = static_cast<int32_t>(
        ds_test::Call("layer_sequence_create", {V(layer), V(0), V(0), V(seq->index)}).Num());
    ASSERT_GE(st.element, 0);
    SequenceRoom_Update(room, 60);
    ASSERT_EQ(st.made.size(), 3u);
    CInstance* kept = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(kept, nullptr);
    const int32_t keptId = kept->m_id;
    const V inst = ds_test::Call("layer_sequence_get_instance", {V(st.element)});
    ASSERT_EQ(inst.Kind(), VALUE_STRUCT);
    ds_test::Call("sequence_instance_override_object", {inst, V::Ref(REFTYPE_OBJECT, 0), V(keptId)});
    ASSERT_TRUE(st.ended);
    EXPECT_EQ(SequenceRoom_FindElement(room, st.element), nullptr);
    for (int32_t id : st.made) {
        const CInstance* g = Instance_FindById(id);
        EXPECT_TRUE(g == nullptr || (g->m_instanceFlags & INSTANCE_DESTROYED)) << "replaced instance " << id << " lives on";
    }
    const CInstance* k = Instance_FindById(keptId);
    ASSERT_NE(k, nullptr);
    EXPECT_FALSE(k->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(k->m_sequenceInstance, nullptr) << "the adopted instance is let go with the element";
}

namespace {

struct ReleasedState {
    V inst;  // the element's sequence instance, kept by the game
    std::vector<int32_t> made;
    bool asked = false;
};
ReleasedState* s_released = nullptr;

void Released_Create(CInstance* self, CInstance*) { s_released->made.push_back(self->m_id); }
// Going with the element, the instance asks its sequence instance to make
// the track's instances again.
void Released_Destroy(CInstance*, CInstance*)
{
    if (s_released == nullptr || s_released->asked) return;
    s_released->asked = true;
    ds_test::Call("sequence_instance_override_object", {s_released->inst, V::Ref(REFTYPE_OBJECT, -1), V(-1)});
}

struct Check24Seq_OverrideWhileReleased : seqroom::SequenceRoomTest {
    void TearDown() override
    {
        s_released = nullptr;
        SequenceRoomTest::TearDown();
    }
};

}  // namespace

TEST_F(Check24Seq_OverrideWhileReleased, AnEndingInstanceMakesNoTrackInstances)
{
    ASSERT_TRUE(LoadGame({ObjectDef("enemy", -1, {{EVENT_CREATE, 0, Released_Create}, {EVENT_DESTROY, 0, Released_Destroy}})}));
    SetUpSequences();
    ReleasedState st;
    s_released = &st;
    CSequence* seq = Sequence_Create();
    seq->length = 30;
    seq->playbackSpeed = 1;
    seq->playbackSpeedType = 1;
    auto track = std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE);
    SequenceChannelMap channels;
    auto key = std::make_unique<CTrackKey>(SEQKEY_INSTANCE);
    key->channel = 0;
    key->objectIndex = 0;
    channels[0] = std::move(key);
    track->store->AddKeyframe(0, 30, false, false, channels);
    seq->tracks.push_back(std::move(track));
    const int32_t layer = Layer_Create(room, 0, "Seq")->m_id;
    const int32_t element = static_cast<int32_t>(
        ds_test::Call("layer_sequence_create", {V(layer), V(0), V(0), V(seq->index)}).Num());
    ASSERT_GE(element, 0);
    SequenceRoom_Update(room, 60);
    ASSERT_EQ(st.made.size(), 1u);
    st.inst = ds_test::Call("layer_sequence_get_instance", {V(element)});
    ASSERT_EQ(st.inst.Kind(), VALUE_STRUCT);
    ds_test::Call("layer_sequence_destroy", {V(element)});
    ASSERT_TRUE(st.asked);
    for (int32_t id : st.made) {
        const CInstance* g = Instance_FindById(id);
        EXPECT_TRUE(g == nullptr || (g->m_instanceFlags & INSTANCE_DESTROYED)) << "instance " << id << " lives on";
    }
}
