// Positioned plays given a place that is no number or infinite: the source
// refuses it, and the voice is heard where a fresh source stands, not where
// the voice before it on that source was.
#include <cmath>

#include "MixTap.h"
#include "SoundTest.h"

namespace {

struct Ck35AudioPositions : audiotest::Hearing<audiotest::SoundTest> {
    int32_t sound = -1;
    void StartWithSound()
    {
        sound = AddWave("ck35aud_tone", 48000 * 4);
        StartHearing();
    }
    void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
    double PlayAt(double x, double y, double z)
    {
        return Number("audio_play_sound_at", {N(sound), N(x), N(y), N(z), N(1), N(1000), N(1), N(0), N(1)});
    }
    // A voice far to one side of the listener leaves its place on the source.
    void PlayOnOneSideAndStop()
    {
        const double before = PlayAt(-100, 0, 0);
        ASSERT_GT(before, 0);
        Frames(5);
        ASSERT_NEAR(tap.Level(0), 0, 1e-4);
        ASSERT_GT(tap.Level(1), 0.2);
        Call("audio_stop_sound", {N(before)});
        Frames(3);
        ASSERT_EQ(tap.Level(1), 0);
    }
};

TEST_F(Ck35AudioPositions, APlaceThatIsNoNumberIsNotTheVoiceBeforesPlace)
{
    StartWithSound();
    const double inf = INFINITY, nan = std::nan("");
    const struct {
        double x, y, z;
    } places[] = {{nan, 0, 0}, {inf, 0, 0}, {0, -inf, 0}, {0, 0, nan}, {-inf, nan, inf}};
    for (const auto& p : places) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
        PlayOnOneSideAndStop();
        const double v = PlayAt(p.x, p.y, p.z);
        ASSERT_GT(v, 0);
        Frames(5);
        // At the listener: both sides alike, at the level of a plain voice.
        EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-3);
        EXPECT_NEAR(tap.Level(1), audiotest::kPlainVoiceLevel, 1e-3);
        Call("audio_stop_sound", {N(v)});
        Frames(3);
    }
    // The refusal is said on the console.
    EXPECT_NE(Release().find("the position must be finite numbers; the sound plays at the origin"), std::string::npos)
        << Release();
}

TEST_F(Ck35AudioPositions, AnEmitterPlacedAtNoNumberIsNotHeardAtTheVoiceBeforesPlace)
{
    StartWithSound();
    PlayOnOneSideAndStop();
    const double e = Number("audio_emitter_create", {});
    Call("audio_emitter_position", {N(e), N(std::nan("")), N(0), N(0)});
    Call("audio_emitter_velocity", {N(e), N(INFINITY), N(0), N(0)});
    const double v = Number("audio_play_sound_on", {N(e), N(sound), N(0), N(1)});
    ASSERT_GT(v, 0);
    Frames(5);
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-3);
    EXPECT_NEAR(tap.Level(1), audiotest::kPlainVoiceLevel, 1e-3);
    // Moved to a place that is a number, it is heard there.
    Call("audio_emitter_position", {N(e), N(-100), N(0), N(0)});
    Frames(5);
    EXPECT_NEAR(tap.Level(0), 0, 1e-4);
    EXPECT_GT(tap.Level(1), 0.2);
}

}  // namespace
