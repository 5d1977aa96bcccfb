// Voices muted by their gain while a steep falloff model puts them so near
// that its attenuation overflows to infinity: what the player hears of them.
#include <cmath>
#include <functional>

#include "MixTap.h"
#include "SoundTest.h"

namespace {

// The frames of one mixed block: a gain change ramps over the block after it.
constexpr size_t kBlockFrames = 1600;

struct Check28Snd_SteepFalloff : audiotest::Hearing<audiotest::SoundTest> {
    void Run(int32_t frames)
    {
        for (int32_t frame = 0; frame < frames; ++frame) Frame();
    }
    // Both channels over the last frames, against a plain voice's level.
    double Heard(int32_t channel) { return tap.Level(channel) / audiotest::kPlainVoiceLevel; }
    // The loudest sample of either channel mixed from frame `from` on, against
    // a plain voice's level.
    double LoudestSince(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        double loudest = 0;
        for (size_t i = 2 * from; i < tap.samples.size(); ++i)
            loudest = std::max(loudest, std::fabs(static_cast<double>(tap.samples[i])));
        return loudest / audiotest::kPlainVoiceLevel;
    }
};

// Exponent falloff with reference 100 and factor 10 at a hundredth of a unit:
// (0.01 / 100)^-10 is far above the largest float. Unmuted the gain limit
// bounds the voice at full gain; muted by the voice, its sound or its emitter
// it stays silent rather than heard at full gain.
TEST_F(Check28Snd_SteepFalloff, AMutedVoiceVeryNearStaysSilent)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    Call("audio_falloff_set_model", {N(5)});
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    Call("audio_emitter_falloff", {N(emitter), N(100), N(1000), N(10)});
    Call("audio_emitter_position", {N(emitter), N(0), N(0), N(0.01)});
    int32_t voice = -1;
    struct Case {
        const char* name;
        std::function<void()> mute, unmute;
    } cases[] = {
        {"voice gain", [&] { Call("audio_sound_gain", {N(voice), N(0), N(0)}); },
         [&] { Call("audio_sound_gain", {N(voice), N(1), N(0)}); }},
        {"sound gain", [&] { Call("audio_sound_gain", {N(snd), N(0), N(0)}); },
         [&] { Call("audio_sound_gain", {N(snd), N(1), N(0)}); }},
        {"emitter gain", [&] { Call("audio_emitter_gain", {N(emitter), N(0)}); },
         [&] { Call("audio_emitter_gain", {N(emitter), N(1)}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voice = static_cast<int32_t>(Number("audio_play_sound_on", {N(emitter), N(snd), N(1), N(1)}));
        ASSERT_GE(voice, AUDIO_VOICE_BASE);
        Run(4);
        EXPECT_NEAR(Heard(0), 1, 1e-3);
        c.mute();
        // The next block ramps down to silence; from the one after it nothing
        // is heard.
        const size_t muted = tap.Frames() + kBlockFrames;
        Run(4);
        ASSERT_GT(tap.Frames(), muted);
        EXPECT_NEAR(LoudestSince(muted), 0, 1e-6);
        c.unmute();
        Call("audio_stop_all", {});
        Run(4);
    }
    // A play request that starts muted.
    ASSERT_GE(Number("audio_play_sound_at", {N(snd), N(0), N(0), N(0.01), N(100), N(1000), N(10), N(1), N(1), N(0)}),
              AUDIO_VOICE_BASE);
    Run(4);
    EXPECT_NEAR(Heard(0), 0, 1e-6);
}

}  // namespace
