// An Ogg-driven voice that was stopped waits for its channel to let go of it:
// from the stop on, the queries by its id, and by its sound's, find it no
// longer playing, and the settings by its id leave it alone.
#include "MixTap.h"
#include "OggSoundTest.h"

namespace {

// 120 frames a second: the channels' passes (every 16 ms) come every other frame.
constexpr int64_t kFastFrameNs = 8333333;

struct Check24Snd_StoppingOggVoices : audiotest::Hearing<audiotest::SavedOggTest> {
    // {audio_is_playing (voice), audio_exists (voice), audio_is_playing (sound)}.
    std::vector<double> Queries(double voice, double sound)
    {
        return {Number("audio_is_playing", {N(voice)}), Number("audio_exists", {N(voice)}),
                Number("audio_is_playing", {N(sound)})};
    }
};

// A soft stop's counter runs out two frames later, when the channel may not
// yet have taken the stop: the voice did not come back as playing then, and a
// gain given to its id did not reach it.
TEST_F(Check24Snd_StoppingOggVoices, ASoftStoppedVoiceDoesNotComeBack)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(96000, 1, 48000), 1, 48000);
    const int32_t snd = AddOgg("snd_tune.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    const double voice = PlaySound(snd);
    ASSERT_GT(voice, 0);
    for (int32_t frame = 0; frame < 6; ++frame) Frame(kFastFrameNs);
    ASSERT_EQ(Queries(voice, snd), (std::vector<double>{1, 1, 1}));

    Call("audio_stop_sound", {N(voice)});
    for (int32_t frame = 0; frame < 8; ++frame) {
        EXPECT_EQ(Queries(voice, snd), (std::vector<double>{0, 0, 0})) << "frame " << frame;
        Call("audio_sound_gain", {N(voice), N(1), N(0)});
        EXPECT_EQ(Number("audio_sound_get_gain", {N(voice)}), 0) << "frame " << frame;
        Frame(kFastFrameNs);
    }
    EXPECT_FALSE(g_AudioVoices.front()->active);  // the channel let go of it
}

// A stream destroyed while it plays stops its voices at once: they answer as
// stopped from that call on, before the channel's next pass.
TEST_F(Check24Snd_StoppingOggVoices, AVoiceOfADestroyedStreamIsStoppedAtOnce)
{
    SaveFile("tune.ogg", audiotest::EncodeOgg(audiotest::SinePcm(44100, 1, 44100), 1, 44100));
    StartHearing();
    const double tune = Number("audio_create_stream", {testval::Str("tune.ogg")});
    ASSERT_GE(tune, AUDIO_STREAM_BASE);
    const double voice = PlaySound(static_cast<int32_t>(tune));
    ASSERT_GT(voice, 0);
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    ASSERT_EQ(Number("audio_is_playing", {N(voice)}), 1);

    ASSERT_EQ(Number("audio_destroy_stream", {N(tune)}), 1);
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
    EXPECT_EQ(Number("audio_exists", {N(voice)}), 0);
    Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
}

}  // namespace
