// An audio track's emitter freed by game code by its number, with the game's
// own emitter made in the freed slot: the sequence must let the index go, not
// set the gain, pitch or position of the game's emitter, play on it, or free
// it when the instance goes.
#include "../audio/SoundTest.h"
#include "SeqAudioTrack.h"
#include "animation/Sequence_Instance.h"
#include "audio/Audio_Emitter.h"

using namespace audiotest;

namespace {

struct SeqCheck8AudioTest : SoundTest {
    void TearDown() override
    {
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        Audio_FreeEmitters();
        SoundTest::TearDown();
    }
    // Voices that play on the emitter at the index.
    static int32_t SeqCheck8Audio_Voices(int32_t emitter)
    {
        int32_t n = 0;
        for (const CAudioVoice* v : g_AudioEmitters[static_cast<size_t>(emitter)]->voices)
            if (v && v->active && Audio_VoiceIsPlaying(v)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(SeqCheck8AudioTest, AnAudioTrackLetsGoOfAnEmitterTheGameFreedAndLeavesTheSlotsNewEmitterAlone)
{
    const int32_t sound = AddWave("track.wav", 48000);
    Start();
    CSequence* s = SeqAudioTrack_Make(sound, 20);
    ASSERT_NE(s, nullptr);

    CSequenceInstance* inst = SequenceInstance_Create();
    inst->sequenceIndex = s->index;
    SequenceElementView view;
    auto update = [&] {
        SequenceInstance_Update(inst, view, false, 60);
        Frame();
    };
    update();
    ASSERT_EQ(inst->audioStates.size(), 1u);
    const int32_t made = inst->audioStates.begin()->second.emitter;
    ASSERT_GE(inst->tree.at(0)->soundIndex, 0);

    // The game frees the track's emitter by its number and makes its own,
    // placed, set quiet and playing a sound of the game's, in the slot.
    Call("audio_emitter_free", {N(made)});
    const auto mine = static_cast<int32_t>(Number("audio_emitter_create", {}));
    ASSERT_EQ(mine, made) << "the freed slot is taken again";
    Call("audio_emitter_position", {N(mine), N(7), N(8), N(9)});
    Call("audio_emitter_gain", {N(mine), N(0.25)});
    Call("audio_emitter_pitch", {N(mine), N(2)});
    const auto voice = static_cast<int32_t>(Number("audio_play_sound_on", {N(mine), N(sound), N(1), N(1)}));
    ASSERT_GE(voice, 0);
    Frame();

    for (int i = 0; i < 4; ++i) update();
    EXPECT_EQ(Number("audio_emitter_get_x", {N(mine)}), 7) << "the sequence placed the game's emitter";
    EXPECT_EQ(Number("audio_emitter_get_z", {N(mine)}), 9);
    EXPECT_EQ(Number("audio_emitter_get_gain", {N(mine)}), 0.25) << "the sequence set the game's gain";
    EXPECT_EQ(Number("audio_emitter_get_pitch", {N(mine)}), 2);
    EXPECT_EQ(inst->tree.at(0)->emitterIndex, -1) << "the track still names the slot";
    EXPECT_EQ(SeqCheck8Audio_Voices(mine), 1) << "the sequence played on the game's emitter";

    // The head standing still restarts a track's voice: none starts on the
    // game's emitter either.
    view.changeBits = 0x4000000;
    SequenceInstance_Update(inst, view, true, 60);
    Frame();
    EXPECT_EQ(SeqCheck8Audio_Voices(mine), 1);

    // The instance's end leaves the game's emitter and its voice standing.
    SequenceInstance_Destroy(inst);
    Frame();
    EXPECT_EQ(Number("audio_emitter_exists", {N(mine)}), 1) << "the sequence's release freed the game's emitter";
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
}
