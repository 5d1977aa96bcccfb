// An instance track's channel that adopted an existing game instance
// (sequence_instance_override_object with an instance id) and is then given
// another instance or object by a second override lets go of the first one.
// The entry was dropped while the instance kept the marks of a sequence
// driving it and its link: its layer left its drawing to the sequence, which
// no longer drew it, so it stayed invisible for good, read as in a sequence,
// and no release of the sequence instance ever untied it.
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

constexpr uint32_t kDriven = INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_B;

struct Check28Seq_AdoptionReplaced : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences();
    }
    // One instance track with one key of object 0 over the whole sequence.
    static int32_t OneKeySequence()
    {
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
        return seq->index;
    }
};

}  // namespace

TEST_F(Check28Seq_AdoptionReplaced, TheFirstAdoptedInstanceIsUntied)
{
    // The second override adopts another instance, or names an object.
    for (const bool adoptAgain : {true, false}) {
        SCOPED_TRACE(adoptAgain ? "another instance" : "an object");
        ASSERT_TRUE(LoadGame({ObjectDef("shown"), ObjectDef("other")}));
        SetUpSequences();
        CInstance* first = Command_Create(0, 0, 0, 0, nullptr, nullptr);
        CInstance* second = Command_Create(0, 0, 0, 0, nullptr, nullptr);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        const int32_t firstId = first->m_id, secondId = second->m_id;
        const int32_t layer = Layer_Create(room, 0, "Seq")->m_id;
        const int32_t element = static_cast<int32_t>(
            ds_test::Call("layer_sequence_create", {V(layer), V(0), V(0), V(OneKeySequence())}).Num());
        ASSERT_GE(element, 0);
        const V inst = ds_test::Call("layer_sequence_get_instance", {V(element)});
        ASSERT_EQ(inst.Kind(), VALUE_STRUCT);
        ds_test::Call("sequence_instance_override_object", {inst, V::Ref(REFTYPE_OBJECT, 0), V(firstId)});
        SequenceRoom_Update(room, 60);
        first = Instance_FindById(firstId);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(first->m_instanceFlags & kDriven, kDriven) << "the sequence drives the adopted instance";
        ASSERT_NE(first->m_sequenceInstance, nullptr);

        ds_test::Call("sequence_instance_override_object",
                      {inst, V::Ref(REFTYPE_OBJECT, 0), adoptAgain ? V(secondId) : V(1)});
        SequenceRoom_Update(room, 60);
        first = Instance_FindById(firstId);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->m_instanceFlags & kDriven, 0u) << "the instance let go of still reads as driven";
        EXPECT_EQ(first->m_sequenceInstance, nullptr);
        EXPECT_FALSE(first->m_instanceFlags & INSTANCE_DESTROYED) << "an adopted instance is not the sequence's";
        // Adopted again by the same override, it stays driven.
        ds_test::Call("sequence_instance_override_object", {inst, V::Ref(REFTYPE_OBJECT, 0), V(firstId)});
        SequenceRoom_Update(room, 60);
        ds_test::Call("sequence_instance_override_object", {inst, V::Ref(REFTYPE_OBJECT, 0), V(firstId)});
        SequenceRoom_Update(room, 60);
        first = Instance_FindById(firstId);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->m_instanceFlags & kDriven, kDriven) << "the instance adopted again is driven";
        if (adoptAgain) {
            const CInstance* g = Instance_FindById(secondId);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->m_instanceFlags & kDriven, 0u) << "the second one was let go of in turn";
        }
        Room_FreeLayers(room);
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
    }
}
