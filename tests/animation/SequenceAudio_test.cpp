// Audio tracks on a running (silent) audio core: the active key's voice
// starts on its emitter, keeps playing while the head moves on, restarts
// when the head stands still, stops when the key ends, pauses with the
// instance, and the emitter goes with the instance.
#include "../audio/SoundTest.h"
#include "SeqAudioTrack.h"
#include "animation/Sequence_Instance.h"
#include "audio/Audio_Emitter.h"

using namespace audiotest;

namespace {

struct SequenceAudioTest : SoundTest {
    void TearDown() override
    {
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        Audio_FreeEmitters();
        SoundTest::TearDown();
    }
};

}  // namespace

TEST_F(SequenceAudioTest, TheActiveKeysVoicePlaysRestartsWhenTheHeadStandsAndStopsAfterTheKey)
{
    const int32_t sound = AddWave("seq.wav", 48000);
    Start();
    CSequence* s = SeqAudioTrack_Make(sound, 5);
    ASSERT_NE(s, nullptr);

    CSequenceInstance* inst = SequenceInstance_Create();
    inst->sequenceIndex = s->index;
    SequenceElementView view;
    auto update = [&](bool drawOnly) {
        if (drawOnly) view.changeBits = 0x4000000;
        SequenceInstance_Update(inst, view, drawOnly, 60);
        Frame();
        return inst->tree.at(0)->soundIndex;
    };
    const int32_t first = update(false);  // head 1
    ASSERT_GE(first, 0);
    EXPECT_TRUE(Audio_IsPlayingSound(first));
    ASSERT_EQ(inst->audioStates.size(), 1u);
    const int32_t emitter = inst->audioStates.begin()->second.emitter;
    EXPECT_EQ(inst->tree.at(0)->emitterIndex, emitter);

    EXPECT_EQ(update(false), first);  // head 2: the same voice
    const int32_t again = update(true);  // head 2 again: started anew
    EXPECT_GE(again, 0);
    EXPECT_NE(again, first);
    EXPECT_FALSE(Audio_IsPlayingSound(first));

    SequenceInstance_Pause(inst);
    EXPECT_TRUE(Audio_IsPaused(again));
    SequenceInstance_Play(inst);
    EXPECT_FALSE(Audio_IsPaused(again));

    for (int i = 0; i < 3; ++i) update(false);  // head 5: past the key
    EXPECT_EQ(inst->tree.at(0)->soundIndex, -1);
    EXPECT_EQ(inst->audioStates.begin()->second.voice, -1);
    Frame();
    EXPECT_FALSE(Audio_IsPlayingSound(again));

    SequenceInstance_Destroy(inst);
    EXPECT_EQ(Audio_GetEmitter(emitter), nullptr);
}
