// Sound and voice settings read back as games read them, and what the
// player hears of a sound's gain ramp and of a moving emitter.
#include <cmath>

#include "MixTap.h"
#include "SoundTest.h"

namespace {

struct Ck34EmitSettings : audiotest::Hearing<audiotest::SoundTest> {
    int32_t sound = -1;
    void StartWithSound()
    {
        sound = AddWave("ck34settings", 48000);  // one second
        StartHearing();
    }
    void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
};

TEST_F(Ck34EmitSettings, PitchClampsAndQueriesAnswerTheirDefaults)
{
    StartWithSound();
    Call("audio_sound_pitch", {N(sound), N(0)});
    EXPECT_NEAR(Number("audio_sound_get_pitch", {N(sound)}), 0.0039, 1e-6);
    Call("audio_sound_pitch", {N(sound), N(1000)});
    EXPECT_EQ(Number("audio_sound_get_pitch", {N(sound)}), 256);
    Call("audio_sound_pitch", {N(sound), N(NAN)});
    EXPECT_TRUE(std::isfinite(Number("audio_sound_get_pitch", {N(sound)})));
    Call("audio_sound_pitch", {N(sound), N(1)});
    const double ghost = 450000;
    EXPECT_EQ(Number("audio_sound_get_pitch", {N(ghost)}), 1);
    EXPECT_EQ(Number("audio_sound_get_gain", {N(ghost)}), 0);
    EXPECT_EQ(Number("audio_sound_length", {N(ghost)}), -1);
    EXPECT_EQ(Number("audio_sound_get_audio_group", {N(ghost)}), -1);
    EXPECT_EQ(Number("audio_sound_get_listener_mask", {N(ghost)}), 1);
    EXPECT_EQ(Number("audio_is_playing", {N(ghost)}), 0);
    EXPECT_EQ(Number("audio_sound_get_track_position", {N(ghost)}), 0);
    // Loop points of the sound asset.
    Call("audio_sound_loop_end", {N(sound), N(0.5)});
    EXPECT_NEAR(Number("audio_sound_get_loop_end", {N(sound)}), 0.5, 1e-6);
    Call("audio_sound_loop_start", {N(sound), N(0.8)});
    EXPECT_NEAR(Number("audio_sound_get_loop_start", {N(sound)}), 0.5, 1e-6);
    Call("audio_sound_loop_end", {N(sound), N(5)});
    EXPECT_NEAR(Number("audio_sound_get_loop_end", {N(sound)}), 1.0, 1e-6);
    Call("audio_sound_loop_end", {N(sound), N(0)});
    EXPECT_EQ(Number("audio_sound_get_loop_end", {N(sound)}), 0);
    Call("audio_sound_set_track_position", {N(sound), N(0.25)});
    EXPECT_NEAR(Number("audio_sound_get_track_position", {N(sound)}), 0.25, 1e-6);
    Call("audio_sound_set_track_position", {N(sound), N(3)});
    EXPECT_NEAR(Number("audio_sound_get_track_position", {N(sound)}), 0.25, 1e-6);
    const int32_t v = PlaySound(sound, 1, {});
    Call("audio_sound_loop", {N(v), N(1)});
    EXPECT_EQ(Number("audio_sound_get_loop", {N(v)}), 1);
    EXPECT_EQ(Number("audio_sound_get_loop", {N(sound)}), 0);
    Call("audio_sound_set_listener_mask", {N(v), N(3)});
    EXPECT_EQ(Number("audio_sound_get_listener_mask", {N(v)}), 3);
}

TEST_F(Ck34EmitSettings, ASoundsGainRampIsHeardOverItsTime)
{
    StartWithSound();
    Number("audio_play_sound", {N(sound), N(1), N(1)});
    Frames(3);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-3);
    Call("audio_sound_gain", {N(sound), N(0.5), N(0)});
    Frames(3);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.5, 1e-3);
    Call("audio_sound_gain", {N(sound), N(1), N(600)});
    Frames(18);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.75, 0.02);
    Frames(30);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-3);
}

// Moving toward the listener raises the pitch by the Doppler ratio; moving
// away lowers it; the listener's own motion counts the other way.
TEST_F(Ck34EmitSettings, DopplerRatioOfAMovingEmitter)
{
    StartWithSound();
    const double e = Number("audio_emitter_create", {});
    Call("audio_emitter_position", {N(e), N(0), N(0), N(100)});
    const int32_t v = static_cast<int32_t>(Number("audio_play_sound_on", {N(e), N(sound), N(1), N(1)}));
    ASSERT_GT(v, 0);
    struct Ck34EmitDoppler {
        double source, listener, ratio;
    } cases[] = {
        {-100, 0, 343.3 / 243.3}, {100, 0, 343.3 / 443.3}, {0, 100, 443.3 / 343.3}, {-400, 0, 343.3 / 1.0}, {0, 0, 1},
    };
    for (const Ck34EmitDoppler& c : cases) {
        Call("audio_emitter_velocity", {N(e), N(0), N(0), N(c.source)});
        Call("audio_listener_velocity", {N(0), N(0), N(c.listener)});
        Frames(3);
        ALsource* s = nullptr;
        for (ALsource* a = alcGetCurrentContext()->sourcesHead; a; a = a->next)
            if (a->state == AL_PLAYING) s = a;
        ASSERT_NE(s, nullptr);
        EXPECT_NEAR(s->mixerState.doppler, c.ratio, 1e-3 * c.ratio) << c.source << " " << c.listener;
    }
}

// An emitter's gain, pitch and listener mask reach a voice played on it
// after they were set, and one already playing when they change.
TEST_F(Ck34EmitSettings, EmitterSettingsReachItsVoices)
{
    StartWithSound();
    const double e = Number("audio_emitter_create", {});
    Call("audio_emitter_gain", {N(e), N(0.5)});
    Call("audio_emitter_pitch", {N(e), N(2)});
    const double v = Number("audio_play_sound_on", {N(e), N(sound), N(0), N(1)});
    ASSERT_GT(v, 0);
    // Changing the emitter's mask sets its playing voices'.
    Call("audio_emitter_set_listener_mask", {N(e), N(3)});
    EXPECT_EQ(Number("audio_sound_get_listener_mask", {N(v)}), 3);
    Frames(3);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.5, 1e-3);
    Call("audio_emitter_gain", {N(e), N(0.25)});
    Frames(3);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.25, 1e-3);
    // One second of sound at twice its pitch ends after half a second.
    Frames(23);
    EXPECT_EQ(Number("audio_is_playing", {N(v)}), 1);
    Frames(8);
    EXPECT_EQ(Number("audio_is_playing", {N(v)}), 0);
    EXPECT_EQ(tap.Level(0), 0);
    EXPECT_EQ(Number("audio_emitter_get_gain", {N(e)}), 0.25);
    EXPECT_EQ(Number("audio_emitter_get_pitch", {N(e)}), 2);
    Call("audio_emitter_gain", {N(e), N(-1)});
    EXPECT_EQ(Number("audio_emitter_get_gain", {N(e)}), 0);
    Call("audio_emitter_pitch", {N(e), N(NAN)});
    EXPECT_EQ(Number("audio_emitter_get_pitch", {N(e)}), 0);
}

// A freed emitter's slot is handed out again with the values of a new one.
TEST_F(Ck34EmitSettings, AReusedEmitterStartsAfresh)
{
    StartWithSound();
    const double e = Number("audio_emitter_create", {});
    Call("audio_emitter_gain", {N(e), N(0.5)});
    Call("audio_emitter_position", {N(e), N(100), N(0), N(0)});
    Call("audio_emitter_velocity", {N(e), N(1), N(2), N(3)});
    const double v = Number("audio_play_sound_on", {N(e), N(sound), N(1), N(1)});
    Frames(2);
    Call("audio_emitter_free", {N(e)});
    EXPECT_EQ(Number("audio_emitter_create", {}), e);
    EXPECT_EQ(Number("audio_emitter_get_gain", {N(e)}), 1);
    EXPECT_EQ(Number("audio_emitter_get_x", {N(e)}), 0);
    EXPECT_EQ(Number("audio_emitter_get_vz", {N(e)}), 0);
    Frames(4);
    EXPECT_EQ(Number("audio_is_playing", {N(v)}), 0);
    EXPECT_EQ(tap.Level(0), 0);
    const double w = Number("audio_play_sound_on", {N(e), N(sound), N(1), N(1)});
    Frames(3);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-3);
    EXPECT_NEAR(tap.Level(1), audiotest::kPlainVoiceLevel, 1e-3);
    Call("audio_stop_sound", {N(w)});
}

// A voice's own gain and pitch: set at once, over time and with a negative
// time (at once), read back as set and heard.
TEST_F(Ck34EmitSettings, AVoicesGainAndPitchAreHeardAndReadBack)
{
    StartWithSound();
    const auto v = static_cast<int32_t>(Number("audio_play_sound", {N(sound), N(1), N(1)}));
    ASSERT_GT(v, 0);
    Frames(3);
    Call("audio_sound_gain", {N(v), N(0.5), N(-10)});
    EXPECT_NEAR(Number("audio_sound_get_gain", {N(v)}), 0.5, 1e-6);
    Frames(5);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.5, 1e-3);
    Call("audio_sound_gain", {N(v), N(NAN), N(0)});
    EXPECT_EQ(Number("audio_sound_get_gain", {N(v)}), 0);
    Frames(5);
    EXPECT_EQ(tap.Level(0), 0);
    Call("audio_sound_gain", {N(v), N(1), N(0)});
    Frames(5);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-3);
    Call("audio_sound_pitch", {N(v), N(0)});
    EXPECT_NEAR(Number("audio_sound_get_pitch", {N(v)}), 0.0039, 1e-6);
    Call("audio_sound_pitch", {N(v), N(1e9)});
    EXPECT_EQ(Number("audio_sound_get_pitch", {N(v)}), 256);
    EXPECT_EQ(Number("audio_sound_get_pitch", {N(sound)}), 1);
    // The voice is heard and ends at that pitch: one second in a frame.
    Frames(3);
    EXPECT_EQ(Number("audio_is_playing", {N(v)}), 1);  // it loops
    Call("audio_sound_loop", {N(v), N(0)});
    Frames(3);
    EXPECT_EQ(Number("audio_is_playing", {N(v)}), 0);
}

}  // namespace
