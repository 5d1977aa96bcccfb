// Settings and queries of sounds and voices through their built-ins: gain
// ramps, the pitch range, loop points, track positions, and the defaults of
// ids that name nothing.
#include "SoundTest.h"

namespace {

using audiotest::SoundTest;

struct SoundSettings : SoundTest {};

// Sound and voice get the same value in each row and are read back separately. 0 and -3 come back
// as 0.0039 and 1000 as 256, so out-of-range values are held to the nearest limit instead of being
// ignored. The last row must leave both at 2, since the check after the loop expects 2 * 2 = 4 at
// the source.
TEST_F(SoundSettings, PitchIsKeptInsideItsRange)
{
    const int32_t snd = AddWave("snd_a.wav", 48000);
    Start();
    const int32_t voice = PlaySound(snd);
    struct {
        double given, kept;
    } rows[] = {{0, 0.0039}, {1000, 256}, {-3, 0.0039}, {2, 2}};
    for (const auto& r : rows) {
        Call("audio_sound_pitch", {N(snd), N(r.given)});
        EXPECT_NEAR(Number("audio_sound_get_pitch", {N(snd)}), r.kept, 1e-6) << r.given;
        Call("audio_sound_pitch", {N(voice), N(r.given)});
        EXPECT_NEAR(Number("audio_sound_get_pitch", {N(voice)}), r.kept, 1e-6) << r.given;
    }
    // The source takes the sound's pitch times the voice's.
    EXPECT_NEAR(SlotSource(0)->pitch, 4.0f, 1e-6);
}

TEST_F(SoundSettings, GainAtOnceOrOverTime)
{
    // 480000 frames at 48 kHz last 10 s, so neither voice ends during the roughly one second of
    // frames run below.
    const int32_t snd = AddWave("snd_a.wav", 480000);
    Start();
    Frame(0);
    const int32_t a = PlaySound(snd), b = PlaySound(snd);
    Call("audio_sound_gain", {N(snd), N(0.5), N(0)});
    EXPECT_FLOAT_EQ(SlotSource(0)->targetGain, 0.5f);
    EXPECT_FLOAT_EQ(SlotSource(1)->targetGain, 0.5f);
    // Over one second the voices follow the sound's ramp through the ticks.
    Call("audio_sound_gain", {N(snd), N(1.0), N(1000)});
    // 30 frames of 16,666,667 ns make about 0.5 s, half of the ramp from 0.5 to 1.0, hence 0.75.
    // The tolerance absorbs the step size of the ticks.
    for (int32_t i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(SlotSource(0)->targetGain, 0.75f, 0.02f);
    // 61 frames in all are about 1.017 s, just past the ramp's end, so the target can be compared
    // with 1 as a finished value.
    for (int32_t i = 0; i < 31; ++i) Frame();
    EXPECT_FLOAT_EQ(SlotSource(1)->targetGain, 1.0f);
    // A voice's own gain; below 0 is 0.
    Call("audio_sound_gain", {N(a), N(-2), N(0)});
    EXPECT_EQ(Number("audio_sound_get_gain", {N(a)}), 0);
    EXPECT_FLOAT_EQ(SlotSource(0)->targetGain, 0.0f);
    // The other voice of the same sound keeps its own gain of 1.
    EXPECT_EQ(Number("audio_sound_get_gain", {N(b)}), 1);
}

TEST_F(SoundSettings, LoopPointsFollowTheirRules)
{
    const int32_t snd = AddWave("snd_a.wav", 96000);  // 2 s
    Start();
    // The rows build on each other, so their order matters. A start of 1.8 is held to the end at
    // 1.5, an end of 5 is cut to the 2 s length, and an end of 1.0 is raised to the start at 1.5.
    // An end of 0 is stored as it is, even with the start at 1.5.
    struct {
        const char* call;
        double value;
        double start, end;
    } rows[] = {
        {"audio_sound_loop_end", 1.5, 0, 1.5},   {"audio_sound_loop_start", 1.8, 1.5, 1.5},
        {"audio_sound_loop_end", 0, 1.5, 0},     {"audio_sound_loop_end", 5, 1.5, 2},
        {"audio_sound_loop_end", 1.0, 1.5, 1.5}, {"audio_sound_loop_start", -1, 0, 1.5},
    };
    for (const auto& r : rows) {
        Call(r.call, {N(snd), N(r.value)});
        EXPECT_DOUBLE_EQ(Number("audio_sound_get_loop_start", {N(snd)}), r.start) << r.call << " " << r.value;
        EXPECT_DOUBLE_EQ(Number("audio_sound_get_loop_end", {N(snd)}), r.end) << r.call << " " << r.value;
    }
    // A voice takes the sound's points and keeps its own afterwards.
    const int32_t voice = static_cast<int32_t>(Number("audio_play_sound", {N(snd), N(1), N(1)}));
    EXPECT_DOUBLE_EQ(Number("audio_sound_get_loop_end", {N(voice)}), 1.5);
    Call("audio_sound_loop_start", {N(voice), N(0.5)});
    EXPECT_DOUBLE_EQ(Number("audio_sound_get_loop_start", {N(voice)}), 0.5);
    EXPECT_DOUBLE_EQ(Number("audio_sound_get_loop_start", {N(snd)}), 0);
    // The voice was started with 1 as third argument; the PlaySound helper passes 0 there.
    EXPECT_TRUE(Number("audio_sound_get_loop", {N(voice)}));
    EXPECT_FALSE(Number("audio_sound_get_loop", {N(snd)}));  // sounds never loop themselves
    Call("audio_sound_loop", {N(voice), N(0)});
    EXPECT_FALSE(Number("audio_sound_get_loop", {N(voice)}));
}

TEST_F(SoundSettings, TrackPositionsOfSoundsAndVoices)
{
    const int32_t snd = AddWave("snd_a.wav", 96000);  // 2 s
    Start();
    Frame(0);
    Call("audio_sound_set_track_position", {N(snd), N(0.5)});
    Call("audio_sound_set_track_position", {N(snd), N(3.0)});  // beyond the end: unchanged
    EXPECT_DOUBLE_EQ(Number("audio_sound_get_track_position", {N(snd)}), 0.5);
    const int32_t voice = PlaySound(snd);
    EXPECT_NEAR(Number("audio_sound_get_track_position", {N(voice)}), 0.5, 1e-3);  // starts there
    // 30 frames move the clock by about 0.5 s, so the voice goes from 0.5 to about 1.0.
    for (int32_t i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(Number("audio_sound_get_track_position", {N(voice)}), 1.0, 0.03);
    EXPECT_DOUBLE_EQ(Number("audio_sound_get_track_position", {N(snd)}), 0.5);  // the asset's, not the voice's
    Call("audio_sound_set_track_position", {N(voice), N(0.25)});
    EXPECT_NEAR(Number("audio_sound_get_track_position", {N(voice)}), 0.25, 1e-3);
    // No queue is created in this test; an id from the queue range is enough to get the refusal
    // line.
    Call("audio_sound_set_track_position", {N(AUDIO_QUEUE_BASE), N(1)});
    EXPECT_NE(Release().find("Error: audio_sound_set_track_position not supported on sound queues.\n"),
              std::string::npos);
}

TEST_F(SoundSettings, IdsThatNameNothingAnswerTheirDefaults)
{
    AddWave("snd_a.wav", 4800);
    Start();
    const double none = 450000;  // treated as a voice that does not exist
    EXPECT_EQ(Number("audio_sound_length", {N(none)}), -1);
    EXPECT_EQ(Number("audio_sound_get_gain", {N(none)}), 0);
    EXPECT_EQ(Number("audio_sound_get_pitch", {N(none)}), 1);
    EXPECT_EQ(Number("audio_sound_get_track_position", {N(none)}), 0);
    EXPECT_EQ(Number("audio_sound_get_audio_group", {N(none)}), -1);
    EXPECT_EQ(Number("audio_sound_get_listener_mask", {N(none)}), 1);
    EXPECT_EQ(Number("audio_sound_get_loop_end", {N(none)}), 0);
    // Id 0 is the sound added above, a contrast to the missing id: its group is 0, not -1, and
    // 4800 frames at 48 kHz give 0.1 s.
    EXPECT_EQ(Number("audio_sound_get_audio_group", {N(0)}), 0);
    EXPECT_NEAR(Number("audio_sound_length", {N(0)}), 0.1, 1e-6);
}

}  // namespace
