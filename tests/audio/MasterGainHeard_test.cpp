// The master gain at its extremes, read from the silent device's mixed
// blocks: an infinite master gain plays as loud as the limiter lets it, like
// a huge finite one, and a voice that distance silences stays silent under it
// without taking the rest of the mix down with it.
#include <cmath>
#include <limits>

#include "MixTap.h"
#include "SoundTest.h"

namespace {

struct Check20Spatial_MasterGain : audiotest::Hearing<audiotest::SoundTest> {
    // Samples mixed from frame `from` on that are not finite or beyond full scale.
    size_t Spatial20_OutOfRange(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        size_t n = 0;
        for (size_t i = 2 * from; i < tap.samples.size(); ++i) n += !(std::fabs(tap.samples[i]) <= 1.0f);
        return n;
    }
};

TEST_F(Check20Spatial_MasterGain, AnInfiniteMasterGainIsHeardAsLoudAsAHugeOne)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double gain;
        bool silencedVoiceToo;  // a voice far past its maximum distance plays as well
    } cases[] = {
        {"huge", 1e30, false},
        {"infinite", inf, false},
        {"huge, with a silenced voice", 1e30, true},
        {"infinite, with a silenced voice", inf, true},
    };
    for (const Case& c : cases) {
        Call("audio_master_gain", {N(1)});
        Call("audio_falloff_set_model", {N(4)});  // linear, clamped
        for (int32_t frame = 0; frame < 2; ++frame) Frame();
        const size_t from = tap.Frames();
        ASSERT_GT(Number("audio_play_sound", {N(snd), N(0), N(1)}), 0) << c.name;
        if (c.silencedVoiceToo) {
            ASSERT_GT(Number("audio_play_sound_at",
                             {N(snd), N(1e6), N(0), N(0), N(10), N(100), N(1), N(0), N(1)}),
                      0)
                << c.name;
        }
        Call("audio_master_gain", {N(c.gain)});
        for (int32_t frame = 0; frame < 6; ++frame) Frame();
        EXPECT_EQ(Spatial20_OutOfRange(from), 0u) << c.name;
        // Far above full scale: the limiter holds both channels near its ceiling.
        EXPECT_GT(tap.Level(0), 0.5) << c.name;
        EXPECT_GT(tap.Level(1), 0.5) << c.name;
        // The silenced voice, far to the right, adds nothing: the plain voice stays centred.
        EXPECT_NEAR(tap.Level(0), tap.Level(1), 1e-4) << c.name;
        Call("audio_stop_all", {});
        for (int32_t frame = 0; frame < 4; ++frame) Frame();
    }
}

}  // namespace
