// Looping turned on for an Ogg-driven voice in the last blocks of its sound,
// after the channel has decoded to the end: the voice loops on, as a voice
// of a sound in memory does, instead of ending as it plays on looped.
#include <cstdio>

#include "MixTap.h"
#include "OggSoundTest.h"

namespace Ck41AudS {

struct Ck41AudSLateLoop : audiotest::Hearing<audiotest::SavedOggTest> {
    int32_t Ended()
    {
        int32_t n = 0;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
            if (e.sub == 80) ++n;
        return n;
    }
    size_t HeardOver(int32_t frames)
    {
        const size_t from = tap.Frames();
        for (int32_t i = 0; i < frames; ++i) Frame();
        return tap.SoundingSince(from);
    }
};

TEST_F(Ck41AudSLateLoop, LoopingTurnedOnNearTheEndLoopsOn)
{
    // One second of mono: a block is 8192 frames, so from 0.66 s on the
    // channel has decoded the whole sound.
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(48000, 1, 48000), 1, 48000);
    ASSERT_FALSE(ogg.empty());
    SaveFile("tune.ogg", ogg);
    const int32_t compressed = AddOgg("snd_tune.ogg", ogg, audiotest::KIND_COMPRESSED);
    const int32_t wave = AddWave("snd_tone.wav", 48000);
    StartHearing();
    const int32_t stream = static_cast<int32_t>(Number("audio_create_stream", {testval::Str("tune.ogg")}));
    ASSERT_GE(stream, AUDIO_STREAM_BASE);
    int32_t ended = 0;
    for (const int32_t sound : {wave, stream, compressed}) {
        for (const int32_t late : {40, 57}) {
            const int32_t v = PlaySound(sound);
            ASSERT_GE(v, AUDIO_VOICE_BASE);
            HeardOver(late);
            ASSERT_EQ(Number("audio_is_playing", {N(v)}), 1);
            Call("audio_sound_loop", {N(v), N(1)});
            EXPECT_EQ(Number("audio_sound_get_loop", {N(v)}), 1);
            // Looped, it sounds on through the next second and a half.
            EXPECT_GT(HeardOver(90), 70000u) << sound << " " << late;
            EXPECT_EQ(Number("audio_is_playing", {N(v)}), 1) << sound << " " << late;
            EXPECT_LT(Number("audio_sound_get_track_position", {N(v)}), 1.0) << sound << " " << late;
            EXPECT_EQ(Ended(), ended) << sound << " " << late;
            Call("audio_stop_sound", {N(v)});
            HeardOver(5);
            ASSERT_EQ(Ended(), ++ended);
        }
    }
}

}  // namespace Ck41AudS
