// Voices heard through the mix when game code moves them past their end, and
// voice counts and fade times given beyond the range of 32 bits.
#include <cmath>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_State.h"

namespace Ck37Aud {

struct Ck37AudVoices : audiotest::Hearing<audiotest::OggSoundTest> {
    void Ck37Aud_Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
    int32_t Ck37Aud_Play(int32_t sound, bool loop, double offset = 0)
    {
        return static_cast<int32_t>(Number("audio_play_sound", {N(sound), N(1), N(loop ? 1 : 0), N(1), N(offset)}));
    }
    bool Ck37Aud_Playing(int32_t id) { return Number("audio_is_playing", {N(id)}) == 1; }
    // Whether nearly all of the last 800 mixed frames sound.
    bool Ck37Aud_Heard() { return tap.SoundingSince(tap.Frames() - 800) > 700; }
};

// A looping voice moved past its end, or started beyond it, plays on from its
// loop start whether its sound is in memory, decoded while playing or
// streamed from a file; so does one whose loop end is moved before its
// position. A voice that does not loop ends there.
TEST_F(Ck37AudVoices, ALoopingVoicePastItsEndPlaysOnFromItsLoopStartInEveryForm)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(44100, 2, 44100), 2, 44100);
    const int32_t wave = AddWave("ck37aud_tone.wav", 48000);
    const int32_t compressed = AddOgg("ck37aud_compressed.ogg", ogg, audiotest::KIND_COMPRESSED);
    const int32_t streamed = AddOgg("ck37aud_streamed.ogg", ogg, audiotest::KIND_STREAMED);
    StartHearing();
    const struct {
        const char* name;
        int32_t sound;
    } forms[] = {{"in memory", wave}, {"compressed", compressed}, {"streamed", streamed}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        // Moved to 5 s with its loop start at 0.4 s: 0.1 s later it is
        // about 0.5 s in.
        const int32_t moved = Ck37Aud_Play(form.sound, true);
        Ck37Aud_Frames(10);
        Call("audio_sound_loop_start", {N(moved), N(0.4)});
        Call("audio_sound_set_track_position", {N(moved), N(5)});
        Ck37Aud_Frames(6);
        EXPECT_TRUE(Ck37Aud_Playing(moved));
        EXPECT_TRUE(Ck37Aud_Heard());
        const double position = Number("audio_sound_get_track_position", {N(moved)});
        EXPECT_GE(position, 0.4);
        EXPECT_LT(position, 0.6);
        Call("audio_stop_sound", {N(moved)});
        Ck37Aud_Frames(5);

        const int32_t late = Ck37Aud_Play(form.sound, true, 3);
        Ck37Aud_Frames(6);
        EXPECT_TRUE(Ck37Aud_Playing(late));
        EXPECT_TRUE(Ck37Aud_Heard());
        EXPECT_LT(Number("audio_sound_get_track_position", {N(late)}), 0.2);
        Call("audio_stop_sound", {N(late)});
        Ck37Aud_Frames(5);

        // Loop end 0.3 s moved under a voice at 0.5 s: it plays to the end
        // of the sound, then loops between 0 and 0.3 s.
        const int32_t cut = Ck37Aud_Play(form.sound, true, 0.5);
        Ck37Aud_Frames(2);
        Call("audio_sound_loop_end", {N(cut), N(0.3)});
        Ck37Aud_Frames(60);
        EXPECT_TRUE(Ck37Aud_Playing(cut));
        EXPECT_TRUE(Ck37Aud_Heard());
        EXPECT_LE(Number("audio_sound_get_track_position", {N(cut)}), 0.3 + 1e-3);
        Call("audio_stop_sound", {N(cut)});
        Ck37Aud_Frames(5);

        audiotest::SeenEvents().clear();
        const int32_t once = Ck37Aud_Play(form.sound, false);
        Ck37Aud_Frames(5);
        Call("audio_sound_set_track_position", {N(once), N(5)});
        Ck37Aud_Frames(20);
        EXPECT_FALSE(Ck37Aud_Playing(once));
        EXPECT_EQ(tap.SoundingSince(tap.Frames() - 800), 0u);
    }
}

// audio_channel_num with counts that do not fit 32 bits: a huge one (or an
// infinite one) is capped at the limit with its line instead of wrapping to a
// handful of voices, a huge negative one gives the fewest.
TEST_F(Ck37AudVoices, AChannelCountBeyond32BitsIsHeldInRange)
{
    StartHearing();
    const struct {
        double count;
        int32_t sources;
        bool capped;
    } cases[] = {
        {1e12, AUDIO_MAX_SOURCES, true},
        {INFINITY, AUDIO_MAX_SOURCES, true},
        {4294967300.0, AUDIO_MAX_SOURCES, true},
        {-1e12, 4, false},
        {-INFINITY, 4, false},
        {2147483648.0, AUDIO_MAX_SOURCES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Call("audio_channel_num", {N(16)});
        capture->release.Clear();
        Call("audio_channel_num", {N(c.count)});
        EXPECT_EQ(g_AudioSourceCount, c.sources);
        EXPECT_EQ(audiotest::CountOf(Release(), "is above the limit"), c.capped ? 1 : 0);
    }
}

// audio_sound_gain with a fade time beyond 32 bits: the voice fades over
// the longest time there is (still heard at its gain of 1) instead of the
// time wrapping to a negative one that cuts it at once; within range the
// fade runs as asked.
TEST_F(Ck37AudVoices, AFadeTimeBeyond32BitsStaysALongFade)
{
    const int32_t wave = AddWave("ck37aud_fade.wav", 48000);
    StartHearing();
    const struct {
        double ms;
        double gainAfter;  // after 3 frames of a fade from 1 to 0
    } cases[] = {{3e9, 1}, {1e12, 1}, {4294967306.0, 1}, {INFINITY, 1}, {-1e12, 0}, {100, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        const int32_t v = static_cast<int32_t>(Number("audio_play_sound", {N(wave), N(1), N(1)}));
        Ck37Aud_Frames(3);
        Call("audio_sound_gain", {N(v), N(0), N(c.ms)});
        Frame(50000000);
        EXPECT_NEAR(Number("audio_sound_get_gain", {N(v)}), c.gainAfter, 1e-3);
        Ck37Aud_Frames(1);
        if (c.gainAfter == 1) {
            EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-3);
        }
        Call("audio_stop_sound", {N(v)});
        Ck37Aud_Frames(5);
    }
}

// A group's fade time is read as a sound's is: one past 32 bits stays long.
TEST_F(Ck37AudVoices, AGroupFadeTimeBeyond32BitsStaysALongFade)
{
    Audio_AddGroup("audiogroup_default");
    StartHearing();
    ASSERT_NE(Audio_GetGroup(0), nullptr);
    for (const double ms : {3e9, 4294967306.0, 1e12}) {
        SCOPED_TRACE(ms);
        Call("audio_group_set_gain", {N(0), N(1), N(0)});
        Ck37Aud_Frames(1);
        Call("audio_group_set_gain", {N(0), N(0), N(ms)});
        Frame(50000000);
        EXPECT_NEAR(Number("audio_group_get_gain", {N(0)}), 1, 1e-3);
    }
    Call("audio_group_set_gain", {N(0), N(1), N(0)});
}

}  // namespace Ck37Aud
