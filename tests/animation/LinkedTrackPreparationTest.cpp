// A linked track plays the keys of the track it links to (the data reader
// stores them there). The preparation that makes the game instances of
// instance tracks and the emitters of audio tracks (and walks sequence tracks
// into their nested sequences) read each track's own store while evaluation
// read the linked one: a linked instance track made no instance and showed
// none, a linked audio track never played, and the instance tracks of a
// sequence nested through a linked sequence track got none either.
#include "../audio/SoundTest.h"
#include "../library/DsTestUtil.h"
#include "SeqAudioTrack.h"
#include "../objects/Event_TestGame.h"
#include "SequenceRoomTest.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "audio/Audio_Emitter.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"

using namespace objtest;
using ds_test::V;

namespace {

std::vector<int32_t>* s_a28SeqLinkMade = nullptr;
void A28SeqLink_Create(CInstance* self, CInstance*)
{
    if (s_a28SeqLinkMade) s_a28SeqLinkMade->push_back(self->m_id);
}

struct Check28Seq_LinkedPreparation : seqroom::SequenceRoomTest {
    void TearDown() override
    {
        s_a28SeqLinkMade = nullptr;
        SequenceRoomTest::TearDown();
    }
    // A track of the type with one key over [0, 30) whose channel 0 is
    // given by `fill`; none when fill is null.
    template <typename Fill>
    static std::unique_ptr<CSequenceTrack> Track(int32_t type, SequenceKeyClass cls, Fill fill)
    {
        auto t = std::make_unique<CSequenceTrack>(type);
        SequenceChannelMap channels;
        auto key = std::make_unique<CTrackKey>(cls);
        key->channel = 0;
        fill(*key);
        channels[0] = std::move(key);
        t->store->AddKeyframe(0, 30, false, false, channels);
        return t;
    }
    static std::unique_ptr<CSequenceTrack> LinkedTo(int32_t type, const CSequenceTrack& target)
    {
        auto t = std::make_unique<CSequenceTrack>(type);
        t->tags[SEQTAG_LINK] = {SEQTAG_LINK, target.trackIndex};
        return t;
    }
    static CSequence* NewSequence()
    {
        CSequence* s = Sequence_Create();
        s->length = 30;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        return s;
    }
    static int32_t Visible(const std::vector<int32_t>& ids)
    {
        int32_t n = 0;
        for (int32_t id : ids)
            if (const CInstance* g = Instance_FindById(id); g && (g->m_instanceFlags & INSTANCE_VISIBLE)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(Check28Seq_LinkedPreparation, ALinkedInstanceTrackGetsItsOwnInstance)
{
    // A linked instance track beside its target; a linked sequence track
    // beside the sequence track it links to, whose nested sequence has one
    // instance track.
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "linked sequence track" : "linked instance track");
        ASSERT_TRUE(LoadGame({ObjectDef("shown", -1, {{EVENT_CREATE, 0, A28SeqLink_Create}})}));
        SetUpSequences();
        std::vector<int32_t> made;
        s_a28SeqLinkMade = &made;
        CSequence* seq = NewSequence();
        auto instanceKey = [](CTrackKey& k) { k.objectIndex = 0; };
        if (nested) {
            CSequence* inner = NewSequence();
            inner->tracks.push_back(Track(SEQTRACK_INSTANCE, SEQKEY_INSTANCE, instanceKey));
            const int32_t innerIndex = inner->index;
            auto target = Track(SEQTRACK_SEQUENCE, SEQKEY_SEQUENCE, [&](CTrackKey& k) { k.sequenceIndex = innerIndex; });
            auto linked = LinkedTo(SEQTRACK_SEQUENCE, *target);
            seq->tracks.push_back(std::move(target));
            seq->tracks.push_back(std::move(linked));
        } else {
            auto target = Track(SEQTRACK_INSTANCE, SEQKEY_INSTANCE, instanceKey);
            auto linked = LinkedTo(SEQTRACK_INSTANCE, *target);
            seq->tracks.push_back(std::move(target));
            seq->tracks.push_back(std::move(linked));
        }
        const int32_t layer = Layer_Create(room, 0, "Seq")->m_id;
        const double element = ds_test::Call("layer_sequence_create", {V(layer), V(0), V(0), V(seq->index)}).Num();
        ASSERT_GE(element, 0);
        SequenceRoom_Update(room, 60);
        EXPECT_EQ(made.size(), 2u) << "one instance per track";
        EXPECT_EQ(Visible(made), 2) << "both shown while their key is active";
        // Each node reads its own instance.
        const V inst = ds_test::Call("layer_sequence_get_instance", {V(element)});
        ASSERT_EQ(inst.Kind(), VALUE_STRUCT);
        const CSequenceInstance* si = SequenceInstance_Get(
            static_cast<const CLayerSequenceElement*>(SequenceRoom_FindElement(room, static_cast<int32_t>(element)))
                ->m_instanceId);
        ASSERT_NE(si, nullptr);
        ASSERT_EQ(si->tree.size(), 2u);
        const SequenceEvalNode* a = nested ? (si->tree[0]->children.empty() ? nullptr : si->tree[0]->children[0].get())
                                           : si->tree[0].get();
        const SequenceEvalNode* b = nested ? (si->tree[1]->children.empty() ? nullptr : si->tree[1]->children[0].get())
                                           : si->tree[1].get();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_GE(a->instanceId, 0);
        EXPECT_GE(b->instanceId, 0);
        EXPECT_NE(a->instanceId, b->instanceId);
        // Ending the element ends both.
        ds_test::Call("layer_sequence_destroy", {V(element)});
        for (int32_t id : made) {
            const CInstance* g = Instance_FindById(id);
            EXPECT_TRUE(g == nullptr || (g->m_instanceFlags & INSTANCE_DESTROYED));
        }
        Room_FreeLayers(room);
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        s_a28SeqLinkMade = nullptr;
    }
}

namespace {

struct Check28Seq_LinkedAudio : audiotest::SoundTest {
    void TearDown() override
    {
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        Audio_FreeEmitters();
        SoundTest::TearDown();
    }
};

}  // namespace

// A linked audio track got no emitter and so never played.
TEST_F(Check28Seq_LinkedAudio, ALinkedAudioTrackPlaysTheKeysItLinksTo)
{
    const int32_t sound = AddWave("linked.wav", 48000);
    Start();
    CSequence* s = SeqAudioTrack_Make(sound, 20);
    ASSERT_NE(s, nullptr);
    auto linked = std::make_unique<CSequenceTrack>(SEQTRACK_AUDIO);
    linked->tags[SEQTAG_LINK] = {SEQTAG_LINK, s->tracks[0]->trackIndex};
    s->tracks.push_back(std::move(linked));
    CSequenceInstance* inst = SequenceInstance_Create();
    inst->sequenceIndex = s->index;
    SequenceElementView view;
    SequenceInstance_Update(inst, view, false, 60);
    Frame();
    EXPECT_EQ(inst->audioStates.size(), 2u) << "an emitter per track";
    ASSERT_EQ(inst->tree.size(), 2u);
    EXPECT_GE(inst->tree[0]->soundIndex, 0);
    EXPECT_GE(inst->tree[1]->soundIndex, 0) << "the linked track plays";
    EXPECT_NE(inst->tree[0]->emitterIndex, inst->tree[1]->emitterIndex);
}
