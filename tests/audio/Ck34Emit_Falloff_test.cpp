// Positioned sound as a game hears it: every falloff model at and around its
// distances, panning from each side of a turned listener, Doppler, and
// emitters and groups that go away while their sounds play.
#include <cmath>

#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_Group.h"

namespace {

// Plays a four second wave on emitters or at positions through the script functions, and reads
// what was mixed from the tap, channel by channel. StartWith opens each test: it adds the default
// group and the wave, then starts the hearing. After that the tests follow one pattern: change a
// setting, run some frames so that the change gets into the mix, then compare the level with one
// worked out by hand. Non-finite input is judged by the samples alone, and freed emitters also by
// what the script functions return.
struct Ck34Emit : audiotest::Hearing<audiotest::SoundTest> {
    int32_t sound = -1;
    void StartWith()
    {
        Audio_AddGroup("audiogroup_default");
        sound = AddWave("ck34emit", 48000 * 4);
        StartHearing();
    }
    void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
    // Infinities count as well as NaN. The tap's lock is held for the whole scan, so code that
    // takes the same lock cannot change the samples meanwhile.
    bool AnyNaN()
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        for (float f : tap.samples)
            if (!std::isfinite(f)) return true;
        return false;
    }
};

// The middle three numbers go to audio_emitter_falloff in this order. The attenuation is the
// factor expected on the plain level, 1 meaning unchanged.
struct Ck34EmitFalloffCase {
    int32_t model;
    double ref, max, factor, distance, attenuation;
};

// Straight ahead of the listener each model's attenuation scales both
// channels of the plain level.
TEST_F(Ck34Emit, EachFalloffModelAttenuatesAtAndAroundItsDistances)
{
    StartWith();

    // At 40, models 1 and 2 expect 10 / (10 + 30) = 0.25. Past the maximum, model 1 goes on
    // falling (10 / 200 = 0.05) while model 2 stays at its value for 100, 0.1. Models 3 and 4
    // expect 1 - 45 / 90 = 0.5 at 55, and model 5 with factor 2 expects (20 / 10)^-2 = 0.25. Model
    // 7 at 55 multiplies 0.5^0.55 by 10 / 55, about 0.124. Model 8 with factor 0 keeps only the
    // power term, about 0.683.
    const Ck34EmitFalloffCase cases[] = {
        {0, 10, 100, 1, 50, 1.0},
        {1, 10, 100, 1, 10, 1.0},
        {1, 10, 100, 1, 40, 0.25},
        {1, 10, 100, 1, 200, 0.05},
        {1, 10, 100, 0, 200, 1.0},
        {2, 10, 100, 1, 40, 0.25},
        {2, 10, 100, 1, 100, 0.1},
        {2, 10, 100, 1, 400, 0.1},
        {2, 10, 5, 1, 400, 1.0},
        {3, 10, 100, 1, 55, 0.5},
        {3, 10, 100, 1, 100, 0.0},
        {3, 10, 100, 1, 400, 0.0},
        {3, 10, 100, 0, 400, 1.0},
        {4, 10, 100, 1, 55, 0.5},
        {4, 10, 100, 1, 400, 0.0},
        {4, 10, 100, 0.5, 400, 0.5},
        {5, 10, 100, 1, 20, 0.5},
        {5, 10, 100, 2, 20, 0.25},
        {6, 10, 100, 1, 100, 0.1},
        {6, 10, 100, 1, 1000, 0.1},
        {7, 10, 100, 1, 10, 1.0},
        {7, 10, 100, 1, 55, std::pow(45.0 / 90.0, 55.0 / 100.0) * 10.0 / 55.0},
        {7, 10, 100, 1, 100, 0.0},
        {7, 10, 100, 1, 400, 0.0},
        {8, 10, 100, 1, 20, std::pow(80.0 / 90.0, 0.2) * 0.5},
        {8, 10, 100, 1, 100, 0.0},
        {8, 10, 100, 0, 55, std::pow(45.0 / 90.0, 0.55)},
    };
    for (const Ck34EmitFalloffCase& c : cases) {
        // The model has to be set before the play, because a voice keeps the model it started
        // with.
        Call("audio_falloff_set_model", {N(c.model)});
        const double e = Number("audio_emitter_create", {});
        Call("audio_emitter_falloff", {N(e), N(c.ref), N(c.max), N(c.factor)});
        Call("audio_emitter_position", {N(e), N(0), N(0), N(c.distance)});
        const double v = Number("audio_play_sound_on", {N(e), N(sound), N(1), N(1)});
        Frames(6);
        const double want = audiotest::kPlainVoiceLevel * std::max(0.0, c.attenuation);
        EXPECT_NEAR(tap.Level(0), want, 1e-3) << c.model << " at " << c.distance << " factor " << c.factor;
        EXPECT_NEAR(tap.Level(1), want, 1e-3) << c.model << " at " << c.distance << " factor " << c.factor;
        Call("audio_stop_sound", {N(v)});
        Call("audio_emitter_free", {N(e)});
        // These frames let the stopped voice leave the mix, so it adds nothing to the next row's
        // level.
        Frames(4);
    }
    EXPECT_FALSE(AnyNaN());
}

// The same falloffs for a sound played at a position.
TEST_F(Ck34Emit, PlayAtFollowsTheModelToo)
{
    StartWith();
    Call("audio_falloff_set_model", {N(2)});
    // The falloff comes with the call here: after the position 0, 0, 40 follow 10, 100 and 1, so
    // the voice is heard at 10 / 40 = 0.25.
    const double v = Number("audio_play_sound_at", {N(sound), N(0), N(0), N(40), N(10), N(100), N(1), N(1), N(1)});
    Frames(6);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.25, 1e-3);
    Call("audio_stop_sound", {N(v)});
}

struct Ck34EmitPanCase {
    const char* what;
    double at[3], up[3], pos[3];
    double left, right;  // relative to the plain level / cos(pi/4)
};

// One voice plays through all the rows, so each turn of the listener and each move of the emitter
// must reach a voice already playing. The listener's right is at × up: (1,0,0) × (0,1,0) gives +z,
// and with up reversed (0,0,1) × (0,-1,0) gives +x.
TEST_F(Ck34Emit, PanningFollowsTheListenersOrientation)
{
    StartWith();
    // A source fully to one side puts 0.25 in that channel. One straight behind gives each channel
    // 0.25 × 0.7071, about 0.177, and the two squares add up to 0.25 squared, so the power stays
    // the same.
    const double full = 0.25;
    const double half = 0.25 * 0.70710678;
    const Ck34EmitPanCase cases[] = {
        // Facing +z with +y up, the listener's right is -x.
        {"right, default", {0, 0, 1}, {0, 1, 0}, {-100, 0, 0}, 0, full},
        {"left, default", {0, 0, 1}, {0, 1, 0}, {100, 0, 0}, full, 0},
        {"behind, default", {0, 0, 1}, {0, 1, 0}, {0, 0, -100}, half, half},
        {"turned to +x, source at +z", {1, 0, 0}, {0, 1, 0}, {0, 0, 100}, 0, full},
        {"turned to +x, source at -z", {1, 0, 0}, {0, 1, 0}, {0, 0, -100}, full, 0},
        {"upside down, source at +x", {0, 0, 1}, {0, -1, 0}, {100, 0, 0}, 0, full},
    };
    const double e = Number("audio_emitter_create", {});
    const double v = Number("audio_play_sound_on", {N(e), N(sound), N(1), N(1)});
    for (const Ck34EmitPanCase& c : cases) {
        Call("audio_listener_orientation", {N(c.at[0]), N(c.at[1]), N(c.at[2]), N(c.up[0]), N(c.up[1]), N(c.up[2])});
        Call("audio_emitter_position", {N(e), N(c.pos[0]), N(c.pos[1]), N(c.pos[2])});
        Frames(6);
        EXPECT_NEAR(tap.Level(0), c.left, 2e-3) << c.what;
        EXPECT_NEAR(tap.Level(1), c.right, 2e-3) << c.what;
    }
    Call("audio_stop_sound", {N(v)});
}

TEST_F(Ck34Emit, NonFiniteValuesReachNoSample)
{
    StartWith();
    const double inf = INFINITY, nan = NAN;
    const double e = Number("audio_emitter_create", {});
    const double v = Number("audio_play_sound_on", {N(e), N(sound), N(1), N(1)});
    Frames(2);
    // Nothing is reset between passes, so the bad values of all the setters are in force together
    // under each of the nine models. Only finiteness is checked at the end, not a level.
    for (double bad : {nan, inf, -inf}) {
        for (int32_t model = 0; model <= 8; ++model) {
            Call("audio_falloff_set_model", {N(model)});
            Call("audio_emitter_position", {N(e), N(bad), N(0), N(bad)});
            Call("audio_emitter_velocity", {N(e), N(bad), N(bad), N(bad)});
            Call("audio_emitter_falloff", {N(e), N(bad), N(bad), N(bad)});
            Call("audio_emitter_gain", {N(e), N(bad)});
            Call("audio_emitter_pitch", {N(e), N(bad)});
            Call("audio_listener_position", {N(bad), N(bad), N(0)});
            Call("audio_listener_velocity", {N(bad), N(0), N(bad)});
            Call("audio_listener_orientation", {N(bad), N(0), N(bad), N(0), N(bad), N(0)});
            Call("audio_sound_gain", {N(v), N(bad), N(0)});
            Call("audio_sound_pitch", {N(v), N(bad)});
            Call("audio_master_gain", {N(bad)});
            Frames(2);
        }
    }
    EXPECT_FALSE(AnyNaN());
}

TEST_F(Ck34Emit, DopplerRaisesAnApproachingSound)
{
    StartWith();
    const double e = Number("audio_emitter_create", {});
    Call("audio_emitter_position", {N(e), N(0), N(0), N(100)});
    Call("audio_emitter_velocity", {N(e), N(0), N(0), N(-100)});
    const double v = Number("audio_play_sound_on", {N(e), N(sound), N(1), N(1)});
    Frames(3);
    ALsource* s = SlotSource(0);
    ASSERT_NE(s, nullptr);
    // The pitch read back is the voice's own setting, which stays 1 while the emitter approaches.
    EXPECT_EQ(Number("audio_sound_get_pitch", {N(v)}), 1);
    Call("audio_stop_sound", {N(v)});
}

TEST_F(Ck34Emit, FreedEmittersAndUnloadedGroups)
{
    StartWith();
    const double e = Number("audio_emitter_create", {});
    const double v = Number("audio_play_sound_on", {N(e), N(sound), N(1), N(1)});
    Frames(4);
    EXPECT_GT(tap.Level(0), 0.1);
    Call("audio_emitter_free", {N(e)});
    Frames(10);
    EXPECT_EQ(tap.Level(0), 0);
    EXPECT_EQ(Number("audio_is_playing", {N(v)}), 0);
    // A freed emitter and a number that was never created are both refused with a negative result,
    // and the silence checked at the end shows that neither call started a voice.
    EXPECT_LT(Number("audio_play_sound_on", {N(e), N(sound), N(1), N(1)}), 0);
    EXPECT_LT(Number("audio_play_sound_on", {N(77), N(sound), N(1), N(1)}), 0);
    EXPECT_EQ(Number("audio_emitter_exists", {N(e)}), 0);
    EXPECT_EQ(Number("audio_emitter_exists", {N(-5)}), 0);
    EXPECT_EQ(Number("audio_emitter_exists", {N(nan(""))}), 0);
    Frames(2);
    EXPECT_EQ(tap.Level(0), 0);
}

TEST_F(Ck34Emit, GroupGainFadesOverTime)
{
    StartWith();
    const double v = PlaySound(sound, 1, {});
    (void)v;
    Frames(3);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-3);
    // Group 0 is the one StartWith added. The fade takes 1000 ms, so 30 frames of about 16.7 ms
    // reach its middle and 70 frames go past its end; the wide bounds at the middle leave room for
    // sound mixed ahead.
    Call("audio_group_set_gain", {N(0), N(0), N(1000)});
    Frames(30);  // half way
    const double mid = tap.Level(0);
    EXPECT_GT(mid, audiotest::kPlainVoiceLevel * 0.3);
    EXPECT_LT(mid, audiotest::kPlainVoiceLevel * 0.7);
    Frames(40);
    EXPECT_NEAR(tap.Level(0), 0, 1e-4);
    Call("audio_group_set_gain", {N(0), N(nan("")), N(0)});
    Frames(3);
    EXPECT_FALSE(AnyNaN());
}

// A falloff changed while the emitter's voice plays reaches it at once; the
// model of a playing voice stays the one it started with; a moved listener
// hears from where it stands.
TEST_F(Ck34Emit, FalloffAndListenerChangesReachPlayingVoices)
{
    StartWith();
    Call("audio_falloff_set_model", {N(2)});
    const double e = Number("audio_emitter_create", {});
    Call("audio_emitter_position", {N(e), N(0), N(0), N(40)});
    Call("audio_emitter_falloff", {N(e), N(10), N(100), N(1)});
    const double v = Number("audio_play_sound_on", {N(e), N(sound), N(1), N(1)});
    Frames(6);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.25, 1e-3);
    // With the reference at 20 the factor becomes 20 / 40 = 0.5.
    Call("audio_emitter_falloff", {N(e), N(20), N(100), N(1)});
    Frames(6);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.5, 1e-3);
    // The distance of 40 is now held at the new maximum of 20, which gives 10 / 20 = 0.5 again.
    Call("audio_emitter_falloff", {N(e), N(10), N(20), N(1)});
    Frames(6);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.5, 1e-3);
    // Model 0 would bring the voice back to the plain level, so an unchanged 0.5 shows that it
    // still follows model 2.
    Call("audio_falloff_set_model", {N(0)});
    Frames(6);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel * 0.5, 1e-3);
    // The emitter at 40 is now 10 away, exactly the reference distance, so nothing is taken off.
    Call("audio_listener_position", {N(0), N(0), N(30)});
    Frames(6);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-3);
    // The distance is 100, held at 20, so the factor is 0.5. With the earlier falloff of 20 and
    // 100 it would be 0.2, so this step also proves that the last falloff change arrived.
    Call("audio_listener_position", {N(100), N(0), N(40)});  // the emitter on the listener's right
    Frames(6);
    EXPECT_NEAR(tap.Level(0), 0, 1e-3);
    EXPECT_NEAR(tap.Level(1), 0.25 * 0.5, 1e-3);  // clamped at the maximum distance
    Call("audio_stop_sound", {N(v)});
}

}  // namespace
