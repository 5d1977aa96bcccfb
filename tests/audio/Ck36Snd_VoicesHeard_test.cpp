// Voices heard through the mix: which voice a play takes at the voice limit,
// an asset paused and resumed voice by voice, and looping voices moved past
// their end or held between loop points.
#include <cmath>

#include "MixTap.h"
#include "OggSoundTest.h"

namespace {

struct Ck36SndVoicesHeard : audiotest::Hearing<audiotest::OggSoundTest> {
    int32_t wave = -1;
    void Ck36Snd_Start(uint32_t frames = 48000)
    {
        wave = AddWave("ck36snd_tone.wav", frames);
        StartHearing();
    }
    void Ck36Snd_Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
    int32_t Ck36Snd_Play(int32_t sound, double priority, bool loop)
    {
        return static_cast<int32_t>(Number("audio_play_sound", {N(sound), N(priority), N(loop ? 1 : 0)}));
    }
    bool Ck36Snd_Playing(int32_t id) { return Number("audio_is_playing", {N(id)}) == 1; }
    bool Ck36Snd_Paused(int32_t id) { return Number("audio_is_paused", {N(id)}) == 1; }
    // The mean of the left channel over the last frames, in plain voices.
    double Ck36Snd_Voices() { return tap.Level(0) / audiotest::kPlainVoiceLevel; }
};

// Four voices (audio_channel_num 2 gives four) of priorities 5, 3, 3 and 7:
// a request of priority 3 finds none below it; one of 4 takes the earlier
// of the two 3s, which ends as stopped; then one of 2 finds none.
TEST_F(Ck36SndVoicesHeard, APlayAtTheLimitTakesTheEarliestVoiceOfLowestPriorityBelowIt)
{
    Ck36Snd_Start(48000 * 4);
    Call("audio_channel_num", {N(2)});
    const int32_t voices[] = {Ck36Snd_Play(wave, 5, true), Ck36Snd_Play(wave, 3, true), Ck36Snd_Play(wave, 3, true),
                              Ck36Snd_Play(wave, 7, true)};
    for (const int32_t v : voices) ASSERT_GE(v, AUDIO_VOICE_BASE);
    Ck36Snd_Frames(3);
    EXPECT_NEAR(Ck36Snd_Voices(), 4, 1e-3);
    EXPECT_EQ(Ck36Snd_Play(wave, 3, true), -1);

    audiotest::SeenEvents().clear();
    const int32_t taker = Ck36Snd_Play(wave, 4, true);
    ASSERT_GE(taker, AUDIO_VOICE_BASE);
    EXPECT_EQ(Ck36Snd_Play(wave, 2, true), -1);
    Ck36Snd_Frames(3);
    EXPECT_TRUE(Ck36Snd_Playing(voices[0]));
    EXPECT_FALSE(Ck36Snd_Playing(voices[1]));
    EXPECT_TRUE(Ck36Snd_Playing(voices[2]));
    EXPECT_TRUE(Ck36Snd_Playing(voices[3]));
    EXPECT_TRUE(Ck36Snd_Playing(taker));
    EXPECT_NEAR(Ck36Snd_Voices(), 4, 1e-3);
    ASSERT_EQ(audiotest::SeenEvents().size(), 1u);
    EXPECT_EQ(audiotest::SeenEvents()[0].soundId, voices[1]);
    EXPECT_EQ(audiotest::SeenEvents()[0].wasStopped, 1);
}

// audio_pause_sound of an asset pauses every voice of it, in memory and
// decoded while playing; resuming one voice brings back that one only, and
// the paused one keeps its place.
TEST_F(Ck36SndVoicesHeard, AnAssetPausedIsSilentUntilEachOfItsVoicesIsResumed)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(44100 * 4, 2, 44100), 2, 44100);
    const int32_t compressed = AddOgg("ck36snd_compressed.ogg", ogg, audiotest::KIND_COMPRESSED);
    Ck36Snd_Start(48000 * 4);
    for (const int32_t snd : {wave, compressed}) {
        SCOPED_TRACE(snd == wave ? "wave" : "compressed");
        const int32_t a = Ck36Snd_Play(snd, 1, true), b = Ck36Snd_Play(snd, 1, true);
        Ck36Snd_Frames(10);
        const size_t before = tap.Frames();
        ASSERT_GT(tap.SoundingSince(before - 800), 700u);
        Call("audio_pause_sound", {N(snd)});
        Ck36Snd_Frames(3);
        const size_t paused = tap.Frames();
        Ck36Snd_Frames(10);
        EXPECT_EQ(tap.SoundingSince(paused), 0u);
        EXPECT_TRUE(Ck36Snd_Paused(a));
        EXPECT_TRUE(Ck36Snd_Paused(b));
        EXPECT_TRUE(Ck36Snd_Paused(snd));
        // Paused still counts as playing.
        EXPECT_TRUE(Ck36Snd_Playing(a));
        const double held = Position(b);
        Call("audio_resume_sound", {N(a)});
        Ck36Snd_Frames(10);
        EXPECT_FALSE(Ck36Snd_Paused(a));
        EXPECT_TRUE(Ck36Snd_Paused(b));
        EXPECT_TRUE(Ck36Snd_Paused(snd));
        EXPECT_NEAR(Position(b), held, 1e-6);
        if (snd == wave) {
            EXPECT_NEAR(Ck36Snd_Voices(), 1, 1e-3);
        } else {
            EXPECT_GT(tap.SoundingSince(tap.Frames() - 800), 700u);
        }
        Call("audio_resume_sound", {N(snd)});
        Ck36Snd_Frames(3);
        EXPECT_FALSE(Ck36Snd_Paused(snd));
        EXPECT_GT(Position(b), held);
        if (snd == wave) {
            EXPECT_NEAR(Ck36Snd_Voices(), 2, 1e-3);
        }
        Call("audio_stop_sound", {N(snd)});
        Ck36Snd_Frames(5);
        EXPECT_FALSE(Ck36Snd_Playing(a));
        EXPECT_FALSE(Ck36Snd_Paused(b));
    }
}

// A looping voice moved past its end plays on from its start; one that does
// not loop ends there, not as stopped.
TEST_F(Ck36SndVoicesHeard, AVoiceMovedPastItsEndLoopsOnOrEnds)
{
    Ck36Snd_Start(48000);
    const int32_t looping = Ck36Snd_Play(wave, 1, true);
    Ck36Snd_Frames(10);
    Call("audio_sound_set_track_position", {N(looping), N(5)});
    Ck36Snd_Frames(6);
    EXPECT_TRUE(Ck36Snd_Playing(looping));
    EXPECT_LT(Position(looping), 0.2);
    EXPECT_NEAR(Ck36Snd_Voices(), 1, 1e-3);
    Call("audio_stop_sound", {N(looping)});
    Ck36Snd_Frames(5);

    audiotest::SeenEvents().clear();
    const int32_t once = Ck36Snd_Play(wave, 1, false);
    Ck36Snd_Frames(5);
    Call("audio_sound_set_track_position", {N(once), N(5)});
    Ck36Snd_Frames(3);
    EXPECT_FALSE(Ck36Snd_Playing(once));
    EXPECT_NEAR(Ck36Snd_Voices(), 0, 1e-6);
    ASSERT_EQ(audiotest::SeenEvents().size(), 1u);
    EXPECT_EQ(audiotest::SeenEvents()[0].soundId, once);
    EXPECT_EQ(audiotest::SeenEvents()[0].wasStopped, 0);
}

// Loop points of a voice, in memory and decoded while playing, hold its
// track position between them however many times it loops; a loop start
// given above the loop end is lowered to it.
TEST_F(Ck36SndVoicesHeard, AVoiceLoopsBetweenItsLoopPointsForAsLongAsItPlays)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(44100, 2, 44100), 2, 44100);
    const int32_t compressed = AddOgg("ck36snd_loops.ogg", ogg, audiotest::KIND_COMPRESSED);
    Ck36Snd_Start(48000);
    for (const int32_t snd : {wave, compressed}) {
        SCOPED_TRACE(snd == wave ? "wave" : "compressed");
        const int32_t v = Ck36Snd_Play(snd, 1, true);
        Ck36Snd_Frames(2);
        Call("audio_sound_loop_start", {N(v), N(0.5)});
        Call("audio_sound_loop_end", {N(v), N(0.7)});
        Ck36Snd_Frames(60);
        for (int32_t frame = 0; frame < 90; ++frame) {
            Frame();
            const double p = Position(v);
            ASSERT_GE(p, 0.5 - 1e-3) << frame;
            ASSERT_LE(p, 0.7 + 1e-3) << frame;
        }
        EXPECT_TRUE(Ck36Snd_Playing(v));
        Call("audio_sound_loop_start", {N(v), N(0.9)});
        EXPECT_NEAR(Number("audio_sound_get_loop_start", {N(v)}), 0.7, 1e-9);
        EXPECT_NEAR(Number("audio_sound_get_loop_end", {N(v)}), 0.7, 1e-9);
        // The sound's own points are untouched.
        EXPECT_EQ(Number("audio_sound_get_loop_start", {N(snd)}), 0);
        EXPECT_EQ(Number("audio_sound_get_loop_end", {N(snd)}), 0);
        Call("audio_stop_sound", {N(v)});
        Ck36Snd_Frames(5);
    }
}

}  // namespace
