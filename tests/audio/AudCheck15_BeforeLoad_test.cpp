// Loop points and start positions given to sounds of an audio group before
// the group is loaded, while their length cannot be known: once loaded, the
// sounds loop between those points and start there, as heard in the mix and
// read from the track position.
#include <cmath>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/Audio_Group.h"

namespace {

struct AudCheck15Loops : audiotest::Hearing<audiotest::OggSoundTest> {
    std::vector<uint8_t> aud15Stored;

    // A 48 kHz mono sound of the group whose sample i is i: what is heard
    // tells where in the sound it plays.
    int32_t Aud15_AddRamp(int32_t group)
    {
        std::vector<int16_t> pcm(24000);
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i);
        const std::vector<uint8_t> wave = Pack_WaveImage(1, 16, 48000, audiotest::Le16(pcm));
        aud15Stored.assign(4, 0);
        const uint32_t n = static_cast<uint32_t>(wave.size());
        memcpy(aud15Stored.data(), &n, 4);
        aud15Stored.insert(aud15Stored.end(), wave.begin(), wave.end());
        SoundDesc d;
        d.fileName = "snd_ramp.wav";
        d.kind = 101;
        d.group = group;
        Audio_AddSound(&d);
        g_AudioSoundAssets.back()->storedData = aud15Stored.data();
        return static_cast<int32_t>(g_AudioSoundAssets.size()) - 1;
    }
    // The group's loader run to its end, and the tick that sees it loaded.
    void Aud15_LoadGroup(int32_t group)
    {
        CAudioGroup* g = Audio_GetGroup(group);
        ASSERT_TRUE(g->StartLoad(group, nullptr));
        g->loader.join();
        Frame();
        ASSERT_TRUE(Audio_GroupIsLoaded(group));
    }
    // The ramp's sample values heard on the left over the last `frames` frames.
    void Aud15_HeardRange(size_t frames, double* low, double* high)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        *low = INFINITY;
        *high = -INFINITY;
        for (size_t i = tap.samples.size() / 2 - frames; i < tap.samples.size() / 2; ++i) {
            const double value = tap.samples[2 * i] * 32768.0 / 0.70710678118654752;
            *low = std::min(*low, value);
            *high = std::max(*high, value);
        }
    }
    // The ramp's sample value first heard on the left from frame `from` on.
    double Aud15_FirstHeard(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        for (size_t i = from; i < tap.samples.size() / 2; ++i)
            if (tap.samples[2 * i] != 0) return tap.samples[2 * i] * 32768.0 / 0.70710678118654752;
        return -1;
    }
};

TEST_F(AudCheck15Loops, LoopPointsSetBeforeTheGroupLoadsHoldOnceItIsLoaded)
{
    const int32_t wave = Aud15_AddRamp(1);
    const int32_t ogg =
        AddOgg("snd_loop.ogg", audiotest::EncodeOgg(audiotest::SinePcm(24000, 1, 48000), 1, 48000), audiotest::KIND_COMPRESSED);
    g_AudioSoundAssets[static_cast<size_t>(ogg)]->audioGroup = 1;
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_music");
    StartHearing();
    for (const int32_t snd : {wave, ogg}) {
        SCOPED_TRACE(snd == wave ? "wave" : "ogg");
        EXPECT_EQ(Number("audio_sound_length", {N(snd)}), -1);  // not known before the load
        Call("audio_sound_loop_start", {N(snd), N(0.1)});
        Call("audio_sound_loop_end", {N(snd), N(0.4)});
        EXPECT_NEAR(Number("audio_sound_get_loop_start", {N(snd)}), 0.1, 1e-9);
        EXPECT_NEAR(Number("audio_sound_get_loop_end", {N(snd)}), 0.4, 1e-9);
        // Cut back to each other and to 0 as with a length.
        Call("audio_sound_loop_start", {N(snd), N(0.5)});
        EXPECT_NEAR(Number("audio_sound_get_loop_start", {N(snd)}), 0.4, 1e-9);
        Call("audio_sound_loop_start", {N(snd), N(std::nan(""))});
        EXPECT_EQ(Number("audio_sound_get_loop_start", {N(snd)}), 0);
        Call("audio_sound_loop_start", {N(snd), N(0.1)});
    }
    Aud15_LoadGroup(1);
    for (const int32_t snd : {wave, ogg}) {
        SCOPED_TRACE(snd == wave ? "wave" : "ogg");
        EXPECT_NEAR(Number("audio_sound_length", {N(snd)}), 0.5, 1e-6);
        const int32_t voice = static_cast<int32_t>(Number("audio_play_sound", {N(snd), N(1), N(1)}));
        ASSERT_GE(voice, AUDIO_VOICE_BASE);
        // Past the loop end twice, then each frame's position lies inside the loop.
        for (int32_t frame = 0; frame < 45; ++frame) Frame();
        for (int32_t frame = 0; frame < 30; ++frame) {
            Frame();
            const double position = Position(voice);
            EXPECT_TRUE(position >= 0.1 - 0.01 && position <= 0.4 + 0.01) << frame << ": " << position;
        }
        EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
        EXPECT_GT(tap.SoundingSince(tap.Frames() - 12000), 11000u);
        if (snd == wave) {
            double low, high;
            Aud15_HeardRange(12000, &low, &high);
            EXPECT_GE(low, 0.1 * 48000 - 2);
            EXPECT_LE(high, 0.4 * 48000 + 2);
        }
        Call("audio_stop_sound", {N(voice)});
        for (int32_t frame = 0; frame < 4; ++frame) Frame();
    }
}

// The sound's start position, set while its length is not known, is kept and
// is where its voices start once it is loaded; one past the end still ends
// them at once.
TEST_F(AudCheck15Loops, AStartPositionSetBeforeTheGroupLoadsIsWhereItsVoicesStart)
{
    const int32_t wave = Aud15_AddRamp(1);
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_music");
    StartHearing();
    Call("audio_sound_set_track_position", {N(wave), N(0.25)});
    EXPECT_NEAR(Number("audio_sound_get_track_position", {N(wave)}), 0.25, 1e-6);
    Aud15_LoadGroup(1);
    EXPECT_NEAR(Number("audio_sound_get_track_position", {N(wave)}), 0.25, 1e-6);
    const int32_t voice = PlaySound(wave);
    ASSERT_GE(voice, AUDIO_VOICE_BASE);
    EXPECT_NEAR(Position(voice), 0.25, 1e-3);
    const size_t from = tap.Frames();
    for (int32_t frame = 0; frame < 30; ++frame) Frame();
    // A quarter of a second is heard, from sample 12000 on.
    EXPECT_NEAR(static_cast<double>(tap.SoundingSince(from)), 12000, 900);
    EXPECT_NEAR(Aud15_FirstHeard(from), 12000, 2);
    // With a length known, one at or past the end is not taken.
    Call("audio_sound_set_track_position", {N(wave), N(0.6)});
    EXPECT_NEAR(Number("audio_sound_get_track_position", {N(wave)}), 0.25, 1e-6);
}

}  // namespace
