// A voice handle names one play only: once its voice has ended, been stolen
// or been stopped, the handle reaches nothing, also when a new play runs on
// the same voice slot, and its queries answer their defaults.
#include <cmath>

#include "MixTap.h"
#include "SoundTest.h"

namespace {

using audiotest::kPlainVoiceLevel;

struct Ck33VoiceHandles : audiotest::Hearing<audiotest::SoundTest> {
    void Ck33VoiceFrames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
    // Every setter a game may call with a handle, all of them changing what
    // a live voice would play.
    void Ck33VoiceChangeAll(int32_t handle)
    {
        Call("audio_sound_gain", {N(handle), N(0), N(0)});
        Call("audio_sound_pitch", {N(handle), N(3)});
        Call("audio_sound_set_listener_mask", {N(handle), N(0)});
        Call("audio_sound_set_track_position", {N(handle), N(15)});
        Call("audio_sound_loop", {N(handle), N(1)});
        Call("audio_sound_loop_start", {N(handle), N(1)});
        Call("audio_pause_sound", {N(handle)});
        Call("audio_stop_sound", {N(handle)});
    }
};

TEST_F(Ck33VoiceHandles, AHandleWhoseSlotWasTakenAgainReachesNothing)
{
    const int32_t snd = AddWave("snd_long.wav", 48000 * 20);
    StartHearing();
    Call("audio_channel_num", {N(4)});
    Frame();
    struct Case {
        const char* name;
        bool steal;  // taken by a play of higher priority, else stopped and played again
    } cases[] = {{"stopped, then its slot played again", false}, {"stolen", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> voices;
        for (int32_t i = 0; i < 4; ++i) voices.push_back(PlaySound(snd, i == 1 ? 5 : 7));  // the second is the lowest
        Ck33VoiceFrames(2);
        const int32_t old = voices[1];
        size_t slot = 0;
        while (slot < g_AudioVoices.size() && g_AudioVoices[slot]->voiceId != static_cast<uint32_t>(old)) ++slot;
        ASSERT_LT(slot, g_AudioVoices.size());
        if (!c.steal) {
            Call("audio_stop_sound", {N(old)});
            Ck33VoiceFrames(3);
        }
        const int32_t next = PlaySound(snd, c.steal ? 6 : 5);
        ASSERT_GT(next, old);
        ASSERT_EQ(g_AudioVoices[slot]->voiceId, static_cast<uint32_t>(next));  // on the old handle's slot
        Ck33VoiceFrames(3);
        const double before = tap.Level(0, 800);
        const double position = Number("audio_sound_get_track_position", {N(next)});

        Ck33VoiceChangeAll(old);
        Ck33VoiceFrames(3);
        EXPECT_NEAR(tap.Level(0, 800), before, 1e-6);
        EXPECT_NEAR(before / kPlainVoiceLevel, 4, 1e-3);  // the four voices, each at full gain
        EXPECT_EQ(Number("audio_is_playing", {N(next)}), 1);
        EXPECT_EQ(Number("audio_is_paused", {N(next)}), 0);
        EXPECT_EQ(Number("audio_sound_get_pitch", {N(next)}), 1);
        EXPECT_EQ(Number("audio_sound_get_gain", {N(next)}), 1);
        EXPECT_EQ(Number("audio_sound_get_listener_mask", {N(next)}), 1);
        // Played on from where it was, not moved to 15 s or held.
        EXPECT_NEAR(Number("audio_sound_get_track_position", {N(next)}) - position, 0.05, 0.02);
        RValue loop = Call("audio_sound_get_loop", {N(next)});
        EXPECT_FALSE(RValue_ToBool(&loop));

        // The old handle's queries answer what an id naming nothing answers.
        EXPECT_EQ(Number("audio_is_playing", {N(old)}), 0);
        EXPECT_EQ(Number("audio_exists", {N(old)}), 0);
        EXPECT_EQ(Number("audio_sound_length", {N(old)}), -1);
        EXPECT_EQ(Number("audio_sound_get_gain", {N(old)}), 0);
        EXPECT_EQ(Number("audio_sound_get_pitch", {N(old)}), 1);
        EXPECT_EQ(Number("audio_sound_get_track_position", {N(old)}), 0);
        EXPECT_EQ(Number("audio_sound_get_audio_group", {N(old)}), -1);
        EXPECT_EQ(Number("audio_get_type", {N(old)}), -1);

        Call("audio_stop_all", {});
        Ck33VoiceFrames(4);
    }
    EXPECT_EQ(Release().find("OpenAL error"), std::string::npos);
}

}  // namespace
