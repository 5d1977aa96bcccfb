// An emitter freed while its voices play on a bus of their own: the voices
// fade out on that bus, as they were heard. Moved to the main bus with the
// emitter, the last block of their fade was heard there at full level: a
// voice on a muted bus burst out as its emitter went.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "MixTap.h"
#include "StructTest.h"
#include "audio/Audio_Effect.h"

namespace Ck42Audio {
namespace EmitterFreeOnBus {

struct Ck42AudioEmitterFreeOnBus : audiotest::Hearing<audiotest::StructTest> {
    void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
    size_t Mixed()
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        return tap.samples.size();
    }
    // The loudest sample mixed from sample index `from` on.
    double LoudestSince(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        double loudest = 0;
        for (size_t i = from; i < tap.samples.size(); ++i)
            loudest = std::max(loudest, static_cast<double>(std::fabs(tap.samples[i])));
        return loudest;
    }
};

TEST_F(Ck42AudioEmitterFreeOnBus, ItsVoicesFadeOutOnTheBusTheyWereHeardOn)
{
    const int32_t snd = AddWave("snd_long.wav", 48000 * 60);
    StartHearing();
    RValue bus = Call("audio_bus_create", {});
    ASSERT_NE(ObjectOf(bus), nullptr);
    for (const double busGain : {0.0, 0.5}) {
        SCOPED_TRACE(busGain);
        EXPECT_FALSE(Write(ObjectOf(bus), "gain", N(busGain)));
        const int32_t e = static_cast<int32_t>(Number("audio_emitter_create", {}));
        ASSERT_GE(e, 0);
        Call("audio_emitter_bus", {N(e), Struct(ObjectOf(bus))});
        const double voice = Number("audio_play_sound_on", {N(e), N(snd), N(1), N(1)});
        ASSERT_GT(voice, 0);
        Frames(10);
        const double onBus = audiotest::kPlainVoiceLevel * busGain;
        EXPECT_NEAR(tap.Level(0), onBus, 1e-3);

        const size_t from = Mixed();
        Call("audio_emitter_free", {N(e)});
        Frames(6);
        EXPECT_LE(LoudestSince(from), onBus + 1e-4);
        EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
        EXPECT_EQ(tap.Level(0), 0);

        // The slot made again is on the main bus and heard there.
        ASSERT_EQ(Number("audio_emitter_create", {}), e);
        const double again = Number("audio_play_sound_on", {N(e), N(snd), N(1), N(1)});
        ASSERT_GT(again, 0);
        Frames(6);
        EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-3);
        Call("audio_emitter_free", {N(e)});
        Frames(6);
        EXPECT_EQ(tap.Level(0), 0);
    }
    RValue_Release(&bus);
}

// The fade runs through the bus's effects, also when the freed slot is made
// again at once (the new emitter, on the main bus, takes no voice along), and
// once the voice has stopped the bus has nothing routed to it: its delay
// makes no repeats.
TEST_F(Ck42AudioEmitterFreeOnBus, TheFadeRunsThroughTheChainUntilTheVoiceStops)
{
    const int32_t snd = AddWave("snd_long.wav", 48000 * 60);
    StartHearing();
    RValue bus = Call("audio_bus_create", {});
    ASSERT_NE(ObjectOf(bus), nullptr);
    ZBObjectBase* silence = Effect(AUDIO_EFFECT_GAIN, {{"gain", 0}});
    ZBObjectBase* delay = Effect(AUDIO_EFFECT_DELAY, {{"time", 0.05}, {"feedback", 0.9}, {"mix", 0.5}});
    ASSERT_NE(silence, nullptr);
    ASSERT_NE(delay, nullptr);
    const int32_t e = static_cast<int32_t>(Number("audio_emitter_create", {}));
    ASSERT_GE(e, 0);
    auto playOnBus = [&] {
        Call("audio_emitter_bus", {N(e), Struct(ObjectOf(bus))});
        ASSERT_GT(Number("audio_play_sound_on", {N(e), N(snd), N(1), N(1)}), 0);
        Frames(10);
    };

    EXPECT_FALSE(Write(ObjectOf(bus), "effects", Struct(silence), 0));
    playOnBus();
    EXPECT_EQ(tap.Level(0), 0);
    size_t from = Mixed();
    Call("audio_emitter_free", {N(e)});
    ASSERT_EQ(Number("audio_emitter_create", {}), e);
    Frames(6);
    EXPECT_LE(LoudestSince(from), 1e-4);

    EXPECT_FALSE(Write(ObjectOf(bus), "effects", Struct(delay), 0));
    playOnBus();
    EXPECT_GT(tap.Level(0), 0);
    Call("audio_emitter_free", {N(e)});
    Frames(6);
    from = Mixed();
    Frames(20);
    EXPECT_EQ(LoudestSince(from), 0);
    RValue_Release(&bus);
}

}  // namespace EmitterFreeOnBus
}  // namespace Ck42Audio
