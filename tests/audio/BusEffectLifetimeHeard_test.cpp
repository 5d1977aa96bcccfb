// Bus and effect structs changed while a sound plays, heard through the
// mixer: hostile member values, an effect struct shared by two buses when
// one of them is collected, and buses made, filled, emptied and collected
// round after round with emitters moving between them.
#include <cmath>
#include <vector>

#include "MixTap.h"
#include "StructTest.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_BusStruct.h"
#include "core/GC.h"

namespace buslifetime {

struct Check23Bus_Lifetime : audiotest::Hearing<audiotest::StructTest> {
    // The left channel over the last frames, as a share of one plain voice.
    double Heard(int32_t frames = 4)
    {
        for (int32_t frame = 0; frame < frames; ++frame) Frame();
        return tap.Level(0) / audiotest::kPlainVoiceLevel;
    }
    // Whether every sample mixed since `from` (a sample index) is a number.
    bool NumbersSince(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        for (size_t i = from; i < tap.samples.size(); ++i)
            if (std::isnan(tap.samples[i])) return false;
        return true;
    }
    size_t Mixed()
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        return tap.samples.size();
    }
};

// The members of each kind other than bypass (none for the equaliser).
const std::vector<const char*> kMembers[AUDIO_EFFECT_KIND_COUNT] = {
    {"gain", "factor", "resolution", "mix"}, {"time", "feedback", "mix"}, {"gain"}, {"cutoff", "q"},
    {"cutoff", "q"}, {"size", "damp", "mix"}, {"rate", "intensity", "offset", "shape"}, {"freq", "q", "gain"},
    {"freq", "q", "gain"}, {"freq", "q", "gain"}, {}, {"ingain", "threshold", "ratio", "attack", "release", "outgain"}};

// Every member of every kind written with values a script may compute by
// mistake while the effect runs on the main bus: the output stays numbers,
// and once the slot is emptied the voice is heard as plain as before.
TEST_F(Check23Bus_Lifetime, HostileMemberWritesWhilePlayingLeaveNoTrace)
{
    const int32_t snd = AddWave("snd_bus_long.wav", 48000 * 60);
    StartHearing();
    ASSERT_GT(PlaySound(snd), 0);
    ASSERT_NEAR(Heard(), 1, 1e-3);
    const double hostile[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 0, 1e-40};
    for (int32_t kind = 0; kind < AUDIO_EFFECT_KIND_COUNT; ++kind) {
        ZBObjectBase* effect = Effect(kind);
        const int32_t slot = kind % 8;
        EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Struct(effect), slot));
        for (double value : hostile) {
            for (const char* member : kMembers[kind]) {
                const size_t from = Mixed();
                EXPECT_FALSE(Write(effect, member, N(value)));
                Heard(2);
                EXPECT_TRUE(NumbersSince(from)) << "kind " << kind << " " << member << " " << value;
            }
            EXPECT_FALSE(Write(effect, "bypass", N(value)));
        }
        EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Undefined(), slot));
        // Long enough for the limiter to let go of whatever the effect made
        // (from its deepest dip it takes about 1.2 s to rise back to 1).
        EXPECT_NEAR(Heard(90), 1, 1e-3) << "kind " << kind;
    }
}

// One struct in a slot of two buses: collecting one bus leaves the other's
// instance working, and a member write still reaches it.
TEST_F(Check23Bus_Lifetime, ASharedEffectOutlivesOneOfItsBuses)
{
    const int32_t snd = AddWave("snd_bus_long.wav", 48000 * 60);
    StartHearing();
    RValue first = Call("audio_bus_create", {});
    RValue second = Call("audio_bus_create", {});
    GC_AddRoot(ObjectOf(second));
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    Call("audio_emitter_bus", {N(emitter), second});
    ZBObjectBase* half = Effect(AUDIO_EFFECT_GAIN, {{"gain", 0.5}});
    EXPECT_FALSE(Write(ObjectOf(first), "effects", Struct(half), 0));
    EXPECT_FALSE(Write(ObjectOf(second), "effects", Struct(half), 3));
    ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(snd), N(1), N(1)}), 0);
    EXPECT_NEAR(Heard(), 0.5, 1e-3);
    RValue_InitUndefined(&first);
    GC_Collect();
    EXPECT_NEAR(Heard(), 0.5, 1e-3);
    EXPECT_FALSE(Write(half, "gain", N(0.25)));
    EXPECT_NEAR(Heard(), 0.25, 1e-3);
    GC_RemoveRoot(ObjectOf(second));
    RValue_InitUndefined(&second);
    GC_Collect();
    // The emitter is back on the main bus: nothing of the effect remains.
    EXPECT_NEAR(Heard(), 1, 1e-3);
}

// Buses made and collected round after round while voices play on emitters
// routed to them, every kind placed in their slots and on the main bus, an
// equaliser's band stored on a bus of its own, emitters freed and buses
// cleared in between: nothing is left in the effect registry once every
// struct has gone, and a new voice is heard plain.
TEST_F(Check23Bus_Lifetime, BusesChurnedWhilePlayingLeaveNoInstancesBehind)
{
    const int32_t snd = AddWave("snd_bus_long.wav", 48000 * 60);
    StartHearing();
    std::vector<int32_t> emitters;
    for (int32_t i = 0; i < 3; ++i) emitters.push_back(static_cast<int32_t>(Number("audio_emitter_create", {})));
    ZBObjectBase* eq = Effect(AUDIO_EFFECT_EQ, {}, false);
    GC_AddRoot(eq);
    for (int32_t round = 0; round < 24; ++round) {
        RValue bus = Call("audio_bus_create", {});
        for (int32_t e : emitters) Call("audio_emitter_bus", {N(e), bus});
        if (round % 3 == 0) Number("audio_play_sound_on", {N(emitters[round % 3]), N(snd), N(0), N(1)});
        for (int32_t k = 0; k < AUDIO_EFFECT_KIND_COUNT; ++k) {
            ZBObjectBase* effect = Effect((k + round) % AUDIO_EFFECT_KIND_COUNT);
            EXPECT_FALSE(Write(ObjectOf(bus), "effects", Struct(effect), k % 8));
            EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Struct(k % 2 ? eq : effect), (k + 3) % 8));
            Frame(5000000);
        }
        RValue band = Member(eq, "eq1");
        EXPECT_FALSE(Write(ObjectOf(band), "gain", N(round % 2 ? 4 : 0.1)));
        EXPECT_FALSE(Write(ObjectOf(bus), "effects", Struct(ObjectOf(band)), 7));
        if (round % 4 == 1) {
            Call("audio_emitter_free", {N(emitters[1])});
            emitters[1] = static_cast<int32_t>(Number("audio_emitter_create", {}));
        }
        if (round % 5 == 2) Call("audio_bus_clear_emitters", {bus});
        RValue_Release(&bus);
        GC_Collect();
        const size_t from = Mixed();
        Frame();
        EXPECT_TRUE(NumbersSince(from)) << round;
    }
    for (int32_t slot = 0; slot < 8; ++slot) EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Undefined(), slot));
    GC_RemoveRoot(eq);
    GC_Collect();
    // Effect ids only rise: a new one bounds every id handed out so far.
    const int32_t last = g_pAudioBusManager->CreateEffect(AUDIO_EFFECT_GAIN, nullptr, 0);
    g_pAudioBusManager->DestroyEffect(last);
    int32_t live = 0;
    for (int32_t id = 0; id <= last; ++id) live += g_pAudioBusManager->FindEffect(id) != nullptr;
    EXPECT_EQ(live, 0);
    Call("audio_stop_all", {});
    // The limiter held the voices piled up above back; it lets go first.
    EXPECT_EQ(Heard(90), 0);
    ASSERT_GT(PlaySound(snd), 0);
    EXPECT_NEAR(Heard(), 1, 1e-3);
}

}  // namespace buslifetime
