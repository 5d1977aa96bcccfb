// Positions, velocities and orientations that are no finite number, given to
// the listener or an emitter: the library cannot hear them and keeps what it
// had. The game is told once, by the built-in, and the values read back are
// the ones heard; no frame after repeats a library error.
#include <cmath>
#include <limits>

#include "MixTap.h"
#include "SoundTest.h"

namespace Ck48Audio {

constexpr double kCk48Inf = std::numeric_limits<double>::infinity();

struct Ck48AudioNotFinite : audiotest::Hearing<audiotest::SoundTest> {
    void Ck48Audio_Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
    // Left and right over the last frames, as parts of a plain voice's level.
    std::pair<double, double> Ck48Audio_Heard()
    {
        return {tap.Level(0) / audiotest::kPlainVoiceLevel, tap.Level(1) / audiotest::kPlainVoiceLevel};
    }
    static std::vector<RValue> Ck48Audio_Args(std::vector<double> values)
    {
        std::vector<RValue> args;
        for (const double v : values) args.push_back(N(v));
        return args;
    }
};

// A sound ten units to the listener's right, heard before and after each bad
// call: the same on each side, one line naming the built-in, no library
// error after, and the listener's data as it was.
TEST_F(Ck48AudioNotFinite, TheListenerKeepsWhatItHasAndSaysSoOnce)
{
    const int32_t tone = AddWave("ck48audio_tone.wav", 480000);
    StartHearing();
    ASSERT_GE(Number("audio_play_sound_at",
                     {N(tone), N(-10), N(0), N(0), N(1), N(100), N(1), N(1), N(1)}),
              AUDIO_VOICE_BASE);
    Ck48Audio_Frames(3);
    const auto before = Ck48Audio_Heard();
    ASSERT_GT(std::fabs(before.first - before.second), 0.5);  // panned
    struct Row {
        const char* name;
        std::vector<double> args;
    } rows[] = {
        {"audio_listener_position", {NAN, 0, 0}},
        {"audio_listener_velocity", {0, kCk48Inf, 0}},
        {"audio_listener_orientation", {0, 0, 1, 0, NAN, 0}},
        {"audio_listener_set_position", {0, 0, 0, -kCk48Inf}},
        {"audio_listener_set_velocity", {0, NAN, 0, 0}},
        {"audio_listener_set_orientation", {0, kCk48Inf, 0, 1, 0, 1, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        capture->release.Clear();
        Call(r.name, Ck48Audio_Args(r.args));
        Ck48Audio_Frames(10);
        const std::string said = Release();
        EXPECT_EQ(audiotest::CountOf(said, r.name), 1) << said;
        EXPECT_EQ(said.find("Error setting listener"), std::string::npos) << said;
        const auto after = Ck48Audio_Heard();
        EXPECT_NEAR(after.first, before.first, 1e-3);
        EXPECT_NEAR(after.second, before.second, 1e-3);
        const double map = Number("audio_listener_get_data", {N(0)});
        for (const char* key : {"x", "y", "z", "vx", "vy", "vz", "lookat_x", "lookat_y", "lookat_z", "up_x", "up_y",
                                "up_z"})
            EXPECT_TRUE(std::isfinite(audiotest::MapNumber(static_cast<int32_t>(map), key))) << key;
        EXPECT_EQ(audiotest::MapNumber(static_cast<int32_t>(map), "lookat_z"), 1);
        EXPECT_EQ(audiotest::MapNumber(static_cast<int32_t>(map), "up_y"), 1);
    }
}

// An emitter moved to no finite place, or given no finite velocity, stays
// where it was: its voice is heard as before, the getters answer the place
// it is heard at, and the built-in says so once.
TEST_F(Ck48AudioNotFinite, AnEmitterKeepsWhatItHasAndSaysSoOnce)
{
    const int32_t tone = AddWave("ck48audio_tone.wav", 480000);
    StartHearing();
    const double e = Number("audio_emitter_create", {});
    Call("audio_emitter_falloff", {N(e), N(1), N(100), N(1)});
    Call("audio_emitter_position", {N(e), N(-10), N(0), N(0)});
    ASSERT_GE(Number("audio_play_sound_on", {N(e), N(tone), N(1), N(1)}), AUDIO_VOICE_BASE);
    Ck48Audio_Frames(3);
    const auto before = Ck48Audio_Heard();
    ASSERT_GT(std::fabs(before.first - before.second), 0.5);
    for (const char* name : {"audio_emitter_position", "audio_emitter_velocity"}) {
        for (const double bad : {static_cast<double>(NAN), kCk48Inf, -kCk48Inf}) {
            SCOPED_TRACE(testing::Message() << name << " " << bad);
            capture->release.Clear();
            Call(name, {N(e), N(0), N(bad), N(0)});
            Ck48Audio_Frames(10);
            const std::string said = Release();
            EXPECT_EQ(audiotest::CountOf(said, name), 1) << said;
            EXPECT_EQ(said.find("Error updating audio emitter"), std::string::npos) << said;
            const auto after = Ck48Audio_Heard();
            EXPECT_NEAR(after.first, before.first, 1e-3);
            EXPECT_NEAR(after.second, before.second, 1e-3);
        }
    }
    EXPECT_EQ(Number("audio_emitter_get_x", {N(e)}), -10);
    EXPECT_EQ(Number("audio_emitter_get_y", {N(e)}), 0);
    EXPECT_EQ(Number("audio_emitter_get_vy", {N(e)}), 0);
    // A finite place still moves it.
    Call("audio_emitter_position", {N(e), N(10), N(0), N(0)});
    Ck48Audio_Frames(10);
    const auto moved = Ck48Audio_Heard();
    EXPECT_NEAR(moved.first, before.second, 1e-3);
    EXPECT_NEAR(moved.second, before.first, 1e-3);
}

}  // namespace Ck48Audio
