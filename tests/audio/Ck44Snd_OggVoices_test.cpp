// Voices of sounds decoded while they play, heard through the mix: a voice
// taken from one whose channel still plays, paused or asked for its track
// position as soon as it is played.
#include "MixTap.h"
#include "OggSoundTest.h"

namespace Ck44Snd {

struct Ck44SndOggVoices : audiotest::Hearing<audiotest::OggSoundTest> {
    void Ck44Snd_Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
};

// Every voice (four) plays a tune; audio_stop_all fades them, and a tune
// played then takes the first of them while its channel still plays the old
// one. Paused at once, the new voice is silent and holds its place until it
// is resumed.
TEST_F(Ck44SndOggVoices, AVoiceTakenWhileItsChannelPlaysStaysPausedWhenPausedAtOnce)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(44100 * 4, 1, 44100), 1, 44100);
    const int32_t tune = AddOgg("ck44snd_tune.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    Call("audio_channel_num", {N(2)});
    for (int32_t i = 0; i < 4; ++i) ASSERT_GE(PlaySound(tune, 1, {}), AUDIO_VOICE_BASE);
    Ck44Snd_Frames(5);
    ASSERT_GT(tap.SoundingSince(tap.Frames() - 800), 700u);

    Call("audio_stop_all", {});
    const int32_t v = PlaySound(tune, 1, {});
    ASSERT_GE(v, AUDIO_VOICE_BASE);
    Call("audio_pause_sound", {N(v)});
    Ck44Snd_Frames(10);
    const size_t held = tap.Frames();
    const double place = Position(v);
    Ck44Snd_Frames(10);
    EXPECT_EQ(tap.SoundingSince(held), 0u);
    EXPECT_EQ(Number("audio_is_paused", {N(v)}), 1);
    EXPECT_EQ(Number("audio_is_playing", {N(v)}), 1);
    EXPECT_NEAR(Position(v), place, 1e-6);
    EXPECT_LT(place, 0.05);

    Call("audio_resume_sound", {N(v)});
    Ck44Snd_Frames(10);
    EXPECT_EQ(Number("audio_is_paused", {N(v)}), 0);
    EXPECT_GT(tap.SoundingSince(tap.Frames() - 800), 700u);
    EXPECT_GT(Position(v), place + 0.1);
}

// The tunes have played for half a second when audio_stop_all fades them; a
// tune played then takes a voice whose channel still plays the old one. Its
// track position is that of its own start, not of the tune before it.
TEST_F(Ck44SndOggVoices, AVoiceTakenWhileItsChannelPlaysIsAtItsOwnStart)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(44100 * 4, 1, 44100), 1, 44100);
    const int32_t tune = AddOgg("ck44snd_start.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    Call("audio_channel_num", {N(2)});
    int32_t first = -1;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t v = PlaySound(tune, 1, {});
        ASSERT_GE(v, AUDIO_VOICE_BASE);
        if (i == 0) first = v;
    }
    Ck44Snd_Frames(30);
    ASSERT_GT(Position(first), 0.4);

    Call("audio_stop_all", {});
    const int32_t v = PlaySound(tune, 1, {});
    ASSERT_GE(v, AUDIO_VOICE_BASE);
    EXPECT_LT(Position(v), 0.05);
    Ck44Snd_Frames(1);
    EXPECT_LT(Position(v), 0.05);
    Ck44Snd_Frames(10);
    EXPECT_NEAR(Position(v), 10 * 0.0166667, 0.05);
}

}  // namespace Ck44Snd
