// The sound a whole stage makes, rendered by the game's own mixer on the
// silent device (virtual clock, 48 kHz float stereo) and looked at sample by
// sample: a loud stretch, stage 4 with every shot powered up, stays under
// full scale without the output limiter's help (no sample at +-1.0, none held
// there) and swings about zero (no DC offset).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "InputScript.h"
#include "TestValues.h"
#include "audio/AL.h"
#include "audio/AL_Device.h"
#include "audio/Mixer_Limiter.h"

namespace {

constexpr int32_t kGameSoundRate = 48000;
constexpr int32_t kGameSoundChannels = 2;

// The silent device's blocks, in order, as floats.
struct GameSoundRecorder {
    std::mutex lock;
    std::vector<float> samples;
    bool wrongFormat = false;

    static void Block(void* user, const void* data, uint32_t frames, uint32_t format, uint32_t frequency)
    {
        auto* r = static_cast<GameSoundRecorder*>(user);
        std::lock_guard<std::mutex> hold(r->lock);
        if (format != AL_FORMAT_STEREO_FLOAT32 || frequency != kGameSoundRate) {
            r->wrongFormat = true;
            return;
        }
        const float* f = static_cast<const float*>(data);
        r->samples.insert(r->samples.end(), f, f + static_cast<size_t>(frames) * kGameSoundChannels);
    }
};

// What a rendered stretch of sound is like.
struct GameSoundFigures {
    double seconds = 0, peak = 0, rms = 0, mean = 0;
    int64_t atFullScale = 0;     // samples at exactly +-1.0 (or beyond)
    int64_t longestFullRun = 0;  // samples in a row of one channel at +-1.0
    int64_t longestHeld = 0;     // samples in a row of one channel at one value of 0.9 or more in size
};

GameSoundFigures GameSound_Measure(const std::vector<float>& s)
{
    GameSoundFigures f;
    if (s.empty()) return f;
    double sum = 0, squares = 0;
    int64_t full[kGameSoundChannels] = {}, held[kGameSoundChannels] = {};
    for (size_t i = 0; i < s.size(); ++i) {
        const float x = s[i];
        const size_t c = i % kGameSoundChannels;
        sum += x;
        squares += static_cast<double>(x) * x;
        f.peak = std::max(f.peak, static_cast<double>(std::fabs(x)));
        full[c] = std::fabs(x) >= 1.0f ? full[c] + 1 : 0;
        f.atFullScale += full[c] > 0;
        f.longestFullRun = std::max(f.longestFullRun, full[c]);
        const bool same = i >= kGameSoundChannels && x == s[i - kGameSoundChannels];
        held[c] = std::fabs(x) >= 0.9f ? (same ? held[c] + 1 : 1) : 0;
        f.longestHeld = std::max(f.longestHeld, held[c]);
    }
    const double n = static_cast<double>(s.size());
    f.seconds = n / kGameSoundChannels / kGameSoundRate;
    f.mean = sum / n;
    f.rms = std::sqrt(squares / n);
    return f;
}

// Stage 4 from the title: the level set on the title, a coin, start, F1
// (invincible) once in control, then the main gun held while the camera
// climbs, to the boss's arrival.
constexpr const char* kGameSoundInput =
    "15 key down 53\n16 key up 53\n20 key down 49\n21 key up 49\n"
    "560 key down 112\n561 key up 112\n590 key down 90\n";
constexpr int32_t kGameSoundLevelFrame = 10;
constexpr int32_t kGameSoundPoweredFrom = 600;
constexpr int32_t kGameSoundLimit = 12500;

TEST(GameSound, ALoudStageStaysUnderFullScaleAndSwingsAboutZero)
{
    GameSoundRecorder recorder;
    g_SilentDeviceTap = {AL_FORMAT_STEREO_FLOAT32, GameSoundRecorder::Block, &recorder};
    std::vector<InputEvent> input;
    std::string error;
    ASSERT_TRUE(InputScript_Parse(kGameSoundInput, input, error)) << error;
    GameHarness game;
    const bool started = game.Start(OSTREL_GAME_DATA, "-headless");
    g_SilentDeviceTap = ALSilentDeviceTap();
    ASSERT_TRUE(started);
    bool boss = false, stage = false;
    for (int32_t frame = 0; frame < kGameSoundLimit && !boss; ++frame) {
        InputScript_Apply(game, input, frame);
        if (frame == kGameSoundLevelFrame) game.SetGlobal("level", 4);
        if (frame >= kGameSoundPoweredFrom) {
            // Every shot powered up, as the capsules and coins of a long
            // play leave it: the fast main gun with its side shots, and the
            // second gun firing beside it.
            game.SetGlobal("fire_hold", 8);
            game.SetGlobal("bullet_coins", 350);
            for (int32_t id : game.Instances("obj_player")) {
                GameHarness_Real("variable_instance_set",
                                 {testval::Num(id), testval::Str("second_bullet"), testval::Num(1)});
            }
        }
        ASSERT_TRUE(game.Step());
        // No draw events in the stage (the intro before it routes in its own).
        if (!stage && game.RoomName() == "room_level_4") {
            game.DrawEvents(false);
            stage = true;
        }
        boss = game.GlobalReal("boss_is_alive") > 0.5;
    }
    EXPECT_TRUE(boss) << "the boss did not arrive in " << kGameSoundLimit << " frames";
    EXPECT_EQ(game.RoomName(), "room_level_4");
    EXPECT_EQ(game.ErrorLines(), "");
    game.Stop();

    ASSERT_FALSE(recorder.wrongFormat);
    const GameSoundFigures f = GameSound_Measure(recorder.samples);
    printf(
        "rendered %.1f s: peak %.4f, RMS %.4f, mean %+.6f, %lld samples at full scale (longest run %lld), "
        "longest held at 0.9 or more %lld\n",
        f.seconds, f.peak, f.rms, f.mean, static_cast<long long>(f.atFullScale),
        static_cast<long long>(f.longestFullRun), static_cast<long long>(f.longestHeld));
    // The whole stretch was heard: about a frame's share per frame.
    EXPECT_GT(f.seconds, 180.0);
    EXPECT_GT(f.rms, 0.02);  // sound was really played
    // Under the limiter's ceiling throughout: the mix itself has the headroom,
    // so the limiter never had to turn it down.
    EXPECT_LT(f.peak, MIXER_LIMIT_CEILING);
    EXPECT_EQ(f.atFullScale, 0);
    EXPECT_LE(f.longestHeld, 2);
    EXPECT_LT(std::fabs(f.mean), 0.001);
}

}  // namespace
