// Ogg sounds whose plays go wrong: data that cannot be opened, start offsets
// and seeks far beyond the end, and loop starts that are not numbers.
#include <cmath>
#include <vector>

#include "OggSoundTest.h"

namespace {

using AudioCheckOgg = audiotest::OggSoundTest;

// A compressed sound whose data cannot be opened ends without its source ever
// playing: its end is still announced, once, and the next play on the same
// voice slot gets the announcement of its own end, not the failed one's.
TEST_F(AudioCheckOgg, APlayThatCannotStartEndsOnceAndTheNextPlayEndsAsItself)
{
    std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(4410, 1, 44100), 1, 44100);
    for (size_t i = 0; i < ogg.size(); ++i) ogg[i] = static_cast<uint8_t>(i * 7);
    const int32_t damaged = AddOgg("snd_bad.ogg", ogg, audiotest::KIND_COMPRESSED);
    const int32_t wave = AddWave("snd_short.wav", 2400);  // 50 ms
    Start();
    Frame(0);
    const int32_t failed = PlaySound(damaged);
    ASSERT_GT(failed, 0);
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    ASSERT_EQ(Number("audio_is_playing", {N(failed)}), 0);
    const int32_t next = PlaySound(wave);
    ASSERT_GT(next, 0);
    ASSERT_EQ(g_AudioVoices.size(), 1u);  // on the same source
    for (int32_t frame = 0; frame < 10; ++frame) Frame();
    std::vector<audiotest::SeenEvent> ended;
    for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
        if (e.sub == 80) ended.push_back(e);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].soundId, failed);
    EXPECT_EQ(ended[0].assetId, damaged);
    EXPECT_EQ(ended[0].wasStopped, 0);
    EXPECT_EQ(ended[1].soundId, next);
    EXPECT_EQ(ended[1].assetId, wave);
}

// A start offset or a seek past the end ends a streamed or compressed sound
// at once, as it ends a sound held in memory; also one of ten million seconds
// or more, whose milliseconds do not fit in 32 bits.
TEST_F(AudioCheckOgg, PositionsFarBeyondTheEndEndTheSound)
{
    // 0.5 s at 44.1 kHz.
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(22050, 1, 44100), 1, 44100);
    for (int32_t kind : {audiotest::KIND_STREAMED, audiotest::KIND_COMPRESSED}) {
        SCOPED_TRACE(kind);
        Audio_FreeSounds();
        const int32_t snd = AddOgg("snd_half.ogg", ogg, kind);
        Start();
        Frame(0);
        for (const double seconds : {2.0, 1e7, 1e30}) {
            SCOPED_TRACE(seconds);
            audiotest::SeenEvents().clear();
            ASSERT_GT(PlaySound(snd, 1, {N(1), N(seconds)}), 0);
            const int32_t ended = FramesUntilEnd(60);
            EXPECT_GE(ended, 0);
            EXPECT_LE(ended, 8);
            // A seek of a playing voice.
            audiotest::SeenEvents().clear();
            const int32_t voice = PlaySound(snd);
            ASSERT_GT(voice, 0);
            Frame();
            Frame();
            Call("audio_sound_set_track_position", {N(voice), N(seconds)});
            const int32_t afterSeek = FramesUntilEnd(60);
            EXPECT_GE(afterSeek, 0);
            EXPECT_LE(afterSeek, 8);
        }
        Audio_Shutdown();
    }
}

// A loop start that is not a number is the start of the sound, for the sound
// and for a playing voice of it.
TEST_F(AudioCheckOgg, ALoopStartThatIsNotANumberIsTheStart)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(22050, 1, 44100), 1, 44100);
    const int32_t snd = AddOgg("snd_half.ogg", ogg, audiotest::KIND_COMPRESSED);
    Start();
    Frame(0);
    const int32_t voice = static_cast<int32_t>(Number("audio_play_sound", {N(snd), N(1), N(1)}));
    ASSERT_GT(voice, 0);
    Frame();
    for (const int32_t id : {snd, voice}) {
        Call("audio_sound_loop_start", {N(id), N(0.2)});
        EXPECT_NEAR(Number("audio_sound_get_loop_start", {N(id)}), 0.2, 1e-9);
        Call("audio_sound_loop_start", {N(id), N(std::nan(""))});
        EXPECT_EQ(Number("audio_sound_get_loop_start", {N(id)}), 0) << id;
    }
    // The voice still loops over the whole sound.
    for (int32_t frame = 0; frame < 60; ++frame) Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
}

}  // namespace
