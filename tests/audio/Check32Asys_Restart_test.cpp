// The channel count changed while a stream on an emitter and a sound play,
// then the game shut down with voices playing and a stream open, and the next
// game started in the same process: every voice ends once as stopped, and the
// next game plays and is heard from a clean core.
#include "MixTap.h"
#include "OggSoundTest.h"
#include "platform/LoadSave.h"

namespace {

struct Check32AsysRestart : audiotest::Hearing<audiotest::SavedOggTest> {
    // The voices told ended so far, each with its was_stopped flag.
    std::vector<std::pair<double, double>> Check32AsysEnded()
    {
        std::vector<std::pair<double, double>> ended;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
            if (e.sub == 80) ended.emplace_back(e.soundId, e.wasStopped);
        return ended;
    }
};

TEST_F(Check32AsysRestart, FewerChannelsThenAShutDownWithVoicesPlayingAndTheNextGameHeard)
{
    SaveFile("tune.ogg", audiotest::EncodeOgg(audiotest::SinePcm(44100, 1, 44100 * 3), 1, 44100));
    const int32_t wave = AddWave("snd_wave", 48000 * 3);
    StartHearing();
    const double tune = Number("audio_create_stream", {testval::Str("tune.ogg")});
    ASSERT_GE(tune, AUDIO_STREAM_BASE);
    const double emitter = Number("audio_emitter_create", {});
    const double streamVoice = Number("audio_play_sound_on", {N(emitter), N(tune), N(1), N(1)});
    const int32_t waveVoice = PlaySound(wave);
    ASSERT_GT(streamVoice, 0);
    ASSERT_GT(waveVoice, 0);
    for (int32_t f = 0; f < 6; ++f) Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(streamVoice)}), 1);
    EXPECT_EQ(Number("audio_is_playing", {N(waveVoice)}), 1);

    Call("audio_channel_num", {N(8)});
    EXPECT_EQ(Audio_DebugSourceCount(), 8);
    EXPECT_EQ(Number("audio_is_playing", {N(streamVoice)}), 0);
    EXPECT_EQ(Number("audio_is_playing", {N(waveVoice)}), 0);
    Frame();
    const std::vector<std::pair<double, double>> expected = {{streamVoice, 1}, {waveVoice, 1}};
    EXPECT_EQ(Check32AsysEnded(), expected);
    for (int32_t f = 0; f < 4; ++f) Frame();
    EXPECT_EQ(tap.SoundingSince(tap.Frames() - 800), 0u);

    // Played again on the smaller pool, then left playing at the shut-down.
    const double again = Number("audio_play_sound_on", {N(emitter), N(tune), N(1), N(1)});
    ASSERT_GT(again, 0);
    ASSERT_GT(PlaySound(wave), 0);
    for (int32_t f = 0; f < 6; ++f) Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(again)}), 1);
    EXPECT_GT(tap.SoundingSince(tap.Frames() - 800), 700u);
    Call("audio_master_gain", {N(0.5)});
    Call("audio_set_listener_mask", {N(6)});
    Audio_Shutdown();

    audiotest::SeenEvents().clear();
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        tap.samples.clear();
    }
    const int32_t nextWave = AddWave("snd_wave", 48000 * 3);
    StartHearing();
    EXPECT_EQ(Audio_DebugSourceCount(), 128);
    EXPECT_EQ(Number("audio_get_master_gain", {N(0)}), 1);
    EXPECT_EQ(Number("audio_get_listener_mask", {}), 1);
    EXPECT_EQ(Number("audio_emitter_exists", {N(emitter)}), 0);
    const int32_t nextVoice = PlaySound(nextWave);
    const double nextTune = Number("audio_create_stream", {testval::Str("tune.ogg")});
    const double nextStream = Number("audio_play_sound", {N(nextTune), N(1), N(0)});
    // Voice ids go on counting: none of the last game's names a voice of this one.
    EXPECT_GT(nextVoice, again);
    for (int32_t f = 0; f < 6; ++f) Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(nextVoice)}), 1);
    EXPECT_EQ(Number("audio_is_playing", {N(nextStream)}), 1);
    EXPECT_GT(tap.SoundingSince(tap.Frames() - 800), 700u);
    // Nothing of the last game is told in this one.
    EXPECT_TRUE(Check32AsysEnded().empty());
    EXPECT_EQ(Release().find("OpenAL error"), std::string::npos) << Release();
}

}  // namespace
