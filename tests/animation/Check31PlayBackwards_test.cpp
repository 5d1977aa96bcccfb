// Sequences played backwards by a negative speed scale: the tracks run the
// way the head moves.
#include <set>

#include "../audio/SoundTest.h"
#include "SeqAudioTrack.h"
#include "animation/Sequence_Instance.h"
#include "audio/Audio_Emitter.h"

using namespace audiotest;

namespace {

struct Check31PlayBackwardsTest : SoundTest {
    void TearDown() override
    {
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        Audio_FreeEmitters();
        SoundTest::TearDown();
    }
};

}  // namespace

// An audio key played backwards starts its voice once, as played forwards,
// for each of the sequence's play modes.
TEST_F(Check31PlayBackwardsTest, AnAudioKeyPlayedBackwardsStartsItsVoiceOnce)
{
    const int32_t sound = AddWave("backwards.wav", 48000);
    Start();
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        CSequence* s = SeqAudioTrack_Make(sound, 20);
        ASSERT_NE(s, nullptr);
        s->loopMode = mode;
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        inst->headPosition = 15.5f;
        inst->speedScale = -1;
        SequenceElementView view;
        std::set<int32_t> voices;
        for (int frame = 0; frame < 10; ++frame) {
            SequenceInstance_Update(inst, view, false, 60);
            Frame();
            ASSERT_EQ(inst->tree.size(), 1u);
            voices.insert(inst->tree[0]->soundIndex);
        }
        EXPECT_FLOAT_EQ(inst->headPosition, 5.5f);
        EXPECT_EQ(voices.size(), 1u) << "the voice restarted while the head ran back";
        SequenceInstance_Destroy(inst);
        Sequence_Destroy(s);
    }
}
