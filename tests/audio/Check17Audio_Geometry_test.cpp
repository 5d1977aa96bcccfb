// Positioned sound whose numbers are finite but far out: an emitter and a
// listener further apart than a float holds, distances whose square a float
// cannot hold, and a listener orientation of huge components. The mix is
// rendered and read back: it stays finite and each voice is heard from the
// side it lies on, as one at an ordinary distance in the same direction.
#include <cmath>

#include "MixTap.h"
#include "SoundTest.h"

namespace {

struct Check17AudioGeometry : audiotest::Hearing<audiotest::SoundTest> {
    void Geo17_Run(int32_t frames = 4)
    {
        for (int32_t frame = 0; frame < frames; ++frame) Frame();
    }
    // Mixed samples from frame `from` on that are not finite or beyond full scale.
    size_t Geo17_OutOfRange(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        size_t n = 0;
        for (size_t i = 2 * from; i < tap.samples.size(); ++i) n += !(std::fabs(tap.samples[i]) <= 1.0f);
        return n;
    }
};

TEST_F(Check17AudioGeometry, FarApartPositionsAreHeardFromTheirSide)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    const double full = std::sqrt(2.0);  // a voice wholly on one side, against a plain voice
    struct Case {
        const char* name;
        int32_t model;
        double emitterX, listenerX, atZ, upY;
        double left, right;
    } cases[] = {
        {"ordinary distance", 0, 100, 0, 1, 1, full, 0},
        {"square past a float", 0, 1e20, 0, 1, 1, full, 0},
        {"difference past a float", 0, 3e38, -3e38, 1, 1, full, 0},
        {"difference past a float, other side", 0, -3e38, 3e38, 1, 1, 0, full},
        {"huge orientation", 0, 100, 0, 1e30, 1e30, full, 0},
        {"huge orientation turned round", 0, 100, 0, -3e38, 3e38, 0, full},
        {"attenuated by distance", 1, 3e38, -3e38, 1, 1, 0, 0},
        {"attenuated linearly", 3, 3e38, -3e38, 1, 1, 0, 0},
        {"faded out", 8, 3e38, -3e38, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Call("audio_falloff_set_model", {N(c.model)});
        Call("audio_listener_position", {N(c.listenerX), N(0), N(0)});
        Call("audio_listener_orientation", {N(0), N(0), N(c.atZ), N(0), N(c.upY), N(0)});
        const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
        Call("audio_emitter_position", {N(emitter), N(c.emitterX), N(0), N(0)});
        const size_t from = tap.Frames();
        ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(snd), N(0), N(1)}), 0) << c.name;
        Geo17_Run();
        EXPECT_EQ(Geo17_OutOfRange(from), 0u) << c.name;
        EXPECT_NEAR(tap.Level(0) / audiotest::kPlainVoiceLevel, c.left, 1e-3) << c.name;
        EXPECT_NEAR(tap.Level(1) / audiotest::kPlainVoiceLevel, c.right, 1e-3) << c.name;
        // The same voice played at the position, without an emitter.
        Call("audio_emitter_free", {N(emitter)});
        Geo17_Run();
        ASSERT_GT(Number("audio_play_sound_at",
                         {N(snd), N(c.emitterX), N(0), N(0), N(100), N(100000), N(1), N(0), N(1)}),
                  0)
            << c.name;
        Geo17_Run();
        EXPECT_EQ(Geo17_OutOfRange(from), 0u) << c.name;
        EXPECT_NEAR(tap.Level(0) / audiotest::kPlainVoiceLevel, c.left, 1e-3) << c.name << " (at)";
        EXPECT_NEAR(tap.Level(1) / audiotest::kPlainVoiceLevel, c.right, 1e-3) << c.name << " (at)";
        Call("audio_stop_all", {});
        Geo17_Run();
    }
}

}  // namespace
