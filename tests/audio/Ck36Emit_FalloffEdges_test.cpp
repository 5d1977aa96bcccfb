// Falloff at the edges of its settings as a game hears an emitter straight
// ahead: at the listener itself, a reference distance of 0 or above the
// maximum, and an infinite maximum, under which the two fading models fall
// off as their plain inverse and exponent ones.
#include <cmath>

#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_Group.h"

namespace {

struct Ck36EmitFalloffEdges : audiotest::Hearing<audiotest::SoundTest> {};

struct Ck36EmitEdgeCase {
    int32_t model;
    double ref, max, distance, attenuation;
};

TEST_F(Ck36EmitFalloffEdges, EachModelAtTheEdgesOfItsSettings)
{
    Audio_AddGroup("audiogroup_default");
    const int32_t sound = AddWave("ck36emit", 48000 * 4);
    StartHearing();
    const Ck36EmitEdgeCase cases[] = {
        // At the listener every model leaves the sound whole.
        {1, 10, 100, 0, 1.0},
        {3, 10, 100, 0, 1.0},
        {5, 10, 100, 0, 1.0},
        {7, 10, 100, 0, 1.0},
        {8, 10, 100, 0, 1.0},
        // A reference distance of 0: no attenuation, but the linear models.
        {1, 0, 100, 100, 1.0},
        {3, 0, 100, 10, 0.9},
        {4, 0, 100, 10, 0.9},
        {5, 0, 100, 100, 1.0},
        {7, 0, 100, 50, 1.0},
        // A reference above the maximum: the clamped and fading models
        // attenuate nothing, the plain ones ignore the maximum.
        {1, 100, 10, 1000, 0.1},
        {2, 100, 10, 1000, 1.0},
        {3, 100, 10, 10, 0.0},
        {4, 100, 10, 1000, 1.0},
        {6, 100, 10, 1000, 1.0},
        {7, 100, 10, 1000, 1.0},
        {8, 100, 10, 1000, 1.0},
        // The reference equal to the maximum.
        {2, 10, 10, 1000, 1.0},
        {3, 10, 10, 1000, 1.0},
        {7, 10, 10, 1000, 1.0},
        // An infinite maximum: no fade, and nothing clamps.
        {2, 10, INFINITY, 1000, 0.01},
        {4, 10, INFINITY, 1000, 1.0},
        {7, 10, INFINITY, 100, 0.1},
        {7, 10, INFINITY, 1000, 0.01},
        {8, 10, INFINITY, 1000, 0.01},
    };
    for (const Ck36EmitEdgeCase& c : cases) {
        Call("audio_falloff_set_model", {N(c.model)});
        const double e = Number("audio_emitter_create", {});
        Call("audio_emitter_falloff", {N(e), N(c.ref), N(c.max), N(1)});
        Call("audio_emitter_position", {N(e), N(0), N(0), N(c.distance)});
        const double v = Number("audio_play_sound_on", {N(e), N(sound), N(1), N(1)});
        for (int32_t i = 0; i < 6; ++i) Frame();
        const double want = audiotest::kPlainVoiceLevel * c.attenuation;
        EXPECT_NEAR(tap.Level(0), want, 1e-3)
            << c.model << " ref " << c.ref << " max " << c.max << " at " << c.distance;
        EXPECT_NEAR(tap.Level(1), want, 1e-3)
            << c.model << " ref " << c.ref << " max " << c.max << " at " << c.distance;
        Call("audio_stop_sound", {N(v)});
        Call("audio_emitter_free", {N(e)});
        for (int32_t i = 0; i < 4; ++i) Frame();
    }
}

}  // namespace
