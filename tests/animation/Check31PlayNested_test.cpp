// A looping sequence nested on a sequence track of a longer one: its audio
// key's voice is started once per pass of the nested sequence, not again on
// every frame once the nested sequence has looped.
#include <memory>
#include <set>

#include "../audio/SoundTest.h"
#include "SeqAudioTrack.h"
#include "animation/Sequence_Instance.h"
#include "audio/Audio_Emitter.h"

using namespace audiotest;

namespace {

struct Check31PlayNestedTest : SoundTest {
    void TearDown() override
    {
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        Audio_FreeEmitters();
        SoundTest::TearDown();
    }
    // An outer sequence of the given length whose one sequence-track key
    // plays the inner sequence over the whole of it.
    static CSequence* Check31Play_Outer(const CSequence& inner, float length, int32_t loopMode)
    {
        CSequence* s = Sequence_Create();
        s->length = length;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        s->loopMode = loopMode;
        auto track = std::make_unique<CSequenceTrack>(SEQTRACK_SEQUENCE);
        SequenceChannelMap keys;
        keys[0] = std::make_unique<CTrackKey>(SEQKEY_SEQUENCE);
        keys[0]->sequenceIndex = inner.index;
        if (!track->store->AddKeyframe(0, length, false, false, keys)) return nullptr;
        s->tracks.push_back(std::move(track));
        return s;
    }
    // Runs the instance that many frames, collecting the voice its nested
    // sequence's audio key has in each.
    void Check31Play_Voices(CSequenceInstance* inst, int32_t frames, std::set<int32_t>* voices)
    {
        SequenceElementView view;
        for (int32_t frame = 0; frame < frames; ++frame) {
            SequenceInstance_Update(inst, view, false, 60);
            Frame();
            ASSERT_EQ(inst->tree.size(), 1u);
            ASSERT_EQ(inst->tree[0]->children.size(), 1u);
            const int32_t voice = inst->tree[0]->children[0]->soundIndex;
            ASSERT_GE(voice, 0) << "frame " << frame;
            voices->insert(voice);
        }
    }
};

}  // namespace

TEST_F(Check31PlayNestedTest, ALoopingNestedSequenceStartsItsVoiceOncePerPass)
{
    const int32_t sound = AddWave("nested.wav", 48000);
    Start();
    CSequence* inner = SeqAudioTrack_Make(sound, 10);
    ASSERT_NE(inner, nullptr);
    inner->length = 10;
    inner->loopMode = 1;
    CSequence* outer = Check31Play_Outer(*inner, 100, 1);
    ASSERT_NE(outer, nullptr);

    CSequenceInstance* inst = SequenceInstance_Create();
    inst->sequenceIndex = outer->index;
    std::set<int32_t> voices;
    ASSERT_NO_FATAL_FAILURE(Check31Play_Voices(inst, 35, &voices));
    // Heads 1 .. 35 of the outer sequence are local times 1 .. 35 of the
    // inner one: passes [0, 10), [10, 20), [20, 30) and [30, 35).
    EXPECT_EQ(voices.size(), 4u) << "a voice for each pass of the nested sequence";
}

// Played backwards by a speed scale of -1, a ping-pong nested sequence runs
// back and forth in its own time too: each run starts its voice once, in the
// rounds the bounce reflects as in the first.
TEST_F(Check31PlayNestedTest, APingPongNestedSequencePlayedBackwardsStartsItsVoiceOncePerRun)
{
    const int32_t sound = AddWave("nested.wav", 48000);
    Start();
    CSequence* inner = SeqAudioTrack_Make(sound, 10);
    ASSERT_NE(inner, nullptr);
    inner->length = 10;
    inner->loopMode = 2;
    CSequence* outer = Check31Play_Outer(*inner, 100, 1);
    ASSERT_NE(outer, nullptr);

    CSequenceInstance* inst = SequenceInstance_Create();
    inst->sequenceIndex = outer->index;
    inst->headPosition = 35.5f;
    inst->speedScale = -1;
    std::set<int32_t> voices;
    ASSERT_NO_FATAL_FAILURE(Check31Play_Voices(inst, 30, &voices));
    // Outer heads 34.5 .. 5.5 are local times in the runs (30, 35.5),
    // (20, 30), (10, 20) and (0, 10) of the bouncing inner sequence.
    EXPECT_EQ(voices.size(), 4u) << "a voice for each run of the nested sequence";
}
