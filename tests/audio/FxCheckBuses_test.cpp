// Buses and effect structs as scripts use them: what a member read gives
// back after a write, effect slots filled, replaced and emptied, the main
// bus and script buses summed through the mixer's bus pass, and structs
// whose engine objects have gone.
#include <cfloat>
#include <cmath>
#include <vector>

#include "StructTest.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_BusStruct.h"
#include "audio/Audio_DelayReverb.h"
#include "audio/Audio_Emitter.h"
#include "audio/Audio_Filters.h"
#include "core/GC.h"
#include "core/Error.h"
#include "core/ZBObjectBase.h"

namespace fxcheckbuses {

std::shared_ptr<AudioEffect> Make(int32_t kind, std::vector<double> parameters)
{
    return AudioEffect_Create(kind, parameters.data(), static_cast<int32_t>(parameters.size()));
}

struct FxCheckBuses : audiotest::StructTest {
    void SetUp() override
    {
        StructTest::SetUp();
        Start();
        Frame(0);
    }
    static double Read(ZBObjectBase* o, const char* name, int32_t index = NO_ARRAY_INDEX)
    {
        RValue v = Member(o, name, index);
        const double d = (v.kind & KIND_MASK) == VALUE_UNDEFINED ? std::nan("") : RValue_ToReal(&v);
        RValue_Release(&v);
        return d;
    }
    static ZBObjectBase* Slot(ZBObjectBase* bus, int32_t index)
    {
        RValue v = Member(bus, "effects", index);
        ZBObjectBase* o = ObjectOf(v);
        RValue_Release(&v);
        return o;
    }
    // One block of the bus pass: `in` on every sample of the bus's buffer,
    // the main bus's output returned.
    static std::vector<float> MixOnce(CAudioBus* bus, float in, int32_t frames = 4)
    {
        std::lock_guard<std::mutex> lock(MixerMutex);
        CAudioBusManager& manager = *g_pAudioBusManager;
        manager.PrepareBuffers(2, 2, frames);
        for (int32_t i = 0; i < 2 * frames; ++i) bus->Buffer().Data()[i] = in;
        std::vector<float> out(static_cast<size_t>(2 * frames), 0.0f);
        manager.MixBuses(out.data(), 2, frames);
        return out;
    }
};

TEST_F(FxCheckBuses, BusMembersReadBackWhatTheBusStores)
{
    RValue created = Call("audio_bus_create", {});
    ZBObjectBase* bus = ObjectOf(created);
    ASSERT_NE(bus, nullptr);
    EXPECT_GE(AudioBus_IdOf(bus), 1);
    struct {
        double written, read;
    } gains[] = {
        {-1, 0}, {INFINITY, FLT_MAX}, {1e300, FLT_MAX}, {NAN, 0}, {0.3, static_cast<double>(0.3f)}, {2, 2},
    };
    for (ZBObjectBase* b : {bus, AudioBus_GetMain()}) {
        EXPECT_EQ(Read(b, "gain"), 1.0);
        for (const auto& g : gains) {
            EXPECT_FALSE(Write(b, "gain", N(g.written)));
            EXPECT_EQ(Read(b, "gain"), g.read) << g.written;
        }
        EXPECT_FALSE(Write(b, "gain", N(1)));
        EXPECT_EQ(Read(b, "bypass"), 0);
        EXPECT_FALSE(Write(b, "bypass", N(2)));
        EXPECT_EQ(Read(b, "bypass"), 1);
        EXPECT_FALSE(Write(b, "bypass", N(0)));
        EXPECT_EQ(Read(b, "bypass"), 0);
    }
}

TEST_F(FxCheckBuses, SlotsAreFilledReplacedAndEmptied)
{
    RValue created = Call("audio_bus_create", {});
    ZBObjectBase* bus = ObjectOf(created);
    CAudioBus* engine = g_pAudioBusManager->FindBus(AudioBus_IdOf(bus));
    ASSERT_NE(engine, nullptr);
    ZBObjectBase* first = Effect(AUDIO_EFFECT_GAIN, {{"gain", 0.5}});
    ZBObjectBase* second = Effect(AUDIO_EFFECT_DELAY);
    EXPECT_FALSE(Write(bus, "effects", Struct(first), 2));
    const auto placed = engine->GetEffect(2);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(Slot(bus, 2), first);
    // Replacing: the old instance is destroyed, the slot holds the new kind.
    EXPECT_FALSE(Write(bus, "effects", Struct(second), 2));
    EXPECT_EQ(Slot(bus, 2), second);
    EXPECT_EQ(g_pAudioBusManager->FindEffect(placed->Id()), nullptr);
    EXPECT_NE(dynamic_cast<DelayEffect*>(engine->GetEffect(2).get()), nullptr);
    // Negative elements read undefined and ignore writes; 8 and above are errors.
    EXPECT_TRUE(std::isnan(Read(bus, "effects", -1)));
    EXPECT_FALSE(Write(bus, "effects", Struct(first), -1));
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    RValue beyond = Member(bus, "effects", 8);
    g_ErrorSuppress = false;
    EXPECT_TRUE(g_ErrorFlag);
    RValue_Release(&beyond);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(engine->GetEffect(i) == nullptr, i != 2) << i;
    // Emptied twice: still empty, and the struct's instance is gone.
    const auto delay = engine->GetEffect(2);
    EXPECT_FALSE(Write(bus, "effects", Undefined(), 2));
    EXPECT_FALSE(Write(bus, "effects", Undefined(), 2));
    EXPECT_EQ(engine->GetEffect(2), nullptr);
    EXPECT_EQ(Slot(bus, 2), nullptr);
    EXPECT_EQ(g_pAudioBusManager->FindEffect(delay->Id()), nullptr);
}

TEST_F(FxCheckBuses, OneStructOnTwoBusesDrivesBothInstances)
{
    RValue created = Call("audio_bus_create", {});
    CAudioBus* engine = g_pAudioBusManager->FindBus(AudioBus_IdOf(ObjectOf(created)));
    ZBObjectBase* delay = Effect(AUDIO_EFFECT_DELAY, {{"time", 0}, {"feedback", 0}, {"mix", 0}});
    EXPECT_FALSE(Write(ObjectOf(created), "effects", Struct(delay), 0));
    EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Struct(delay), 1));
    EXPECT_FALSE(Write(delay, "mix", N(1)));
    EXPECT_EQ(Read(delay, "mix"), 1.0);
    // Both instances ramp to a mix of 1: after 720 frames the dry input is gone.
    for (const auto& effect : {engine->GetEffect(0), g_pAudioBusManager->MainBus()->GetEffect(1)}) {
        ASSERT_NE(effect, nullptr);
        std::vector<float> block(2 * 800, 0.0f);
        block[2 * 790] = 1;
        effect->Process(block.data(), 2, 800);
        EXPECT_EQ(block[2 * 790], 0.0f);
        EXPECT_EQ(block[2 * 791], 1.0f);
    }
}

TEST_F(FxCheckBuses, TheBusPassSumsBusesThroughTheirChainsAndGains)
{
    CAudioBusManager& manager = *g_pAudioBusManager;
    CAudioBus* bus = manager.FindBus(manager.CreateBus());
    ASSERT_NE(bus, nullptr);
    CAudioEmitter emitter;
    manager.AttachEmitter(&emitter, bus);
    const int32_t id = manager.CreateEffect(AUDIO_EFFECT_GAIN, std::vector<double>{0, 4}.data(), 2);
    bus->SetEffect(0, manager.FindEffect(id));
    bus->SetGain(0.5f);
    EXPECT_EQ(MixOnce(bus, 0.25f)[0], 0.5f);  // 0.25 x 4 x 0.5
    // The effect's id destroyed: the slot keeps it working.
    manager.DestroyEffect(id);
    EXPECT_EQ(manager.FindEffect(id), nullptr);
    EXPECT_EQ(MixOnce(bus, 0.25f)[0], 0.5f);
    // Bypassed: neither the effects nor the gain apply.
    bus->SetBypass(true);
    EXPECT_EQ(MixOnce(bus, 0.25f)[0], 0.25f);
    bus->SetBypass(false);
    // The main bus's gain applies to the sum of every bus.
    manager.MainBus()->SetGain(2);
    EXPECT_EQ(MixOnce(bus, 0.25f)[0], 1.0f);
    manager.MainBus()->SetGain(1);
    // Slot 0 runs first and the bus gain last: a 2-bit crusher in slot 1
    // turns 0.6 into 1 and 0.3 into 0, so only the right order gives 0.5.
    bus->SetEffect(0, {});
    bus->SetEffect(1, Make(AUDIO_EFFECT_BITCRUSHER, {0, 1, 1, 2, 1}));
    bus->SetGain(0.5f);
    EXPECT_EQ(MixOnce(bus, 0.6f)[0], 0.5f);
    bus->SetEffect(2, Make(AUDIO_EFFECT_GAIN, {0, 0.5}));
    bus->SetGain(1);
    EXPECT_EQ(MixOnce(bus, 0.6f)[0], 0.5f);
    bus->SetEffect(0, Make(AUDIO_EFFECT_GAIN, {0, 0.5}));
    bus->SetEffect(2, {});
    EXPECT_EQ(MixOnce(bus, 0.6f)[0], 0.0f);
    bus->SetEffect(0, {});
    bus->SetEffect(1, {});
    // Slots outside 0 to 7 hold nothing.
    bus->SetEffect(8, manager.FindEffect(manager.CreateEffect(AUDIO_EFFECT_GAIN, nullptr, 0)));
    bus->SetEffect(-1, manager.FindEffect(manager.CreateEffect(AUDIO_EFFECT_GAIN, nullptr, 0)));
    EXPECT_EQ(bus->GetEffect(8), nullptr);
    EXPECT_EQ(bus->GetEffect(-1), nullptr);
    // Destroyed; the main bus never is.
    const int32_t busId = bus->Id();
    manager.AttachEmitterToMain(&emitter);
    manager.DestroyBus(busId);
    EXPECT_EQ(manager.FindBus(busId), nullptr);
    manager.DestroyBus(0);
    EXPECT_NE(manager.FindBus(0), nullptr);
}

TEST_F(FxCheckBuses, EffectStructsTakeParameterStructsThroughTheirRules)
{
    struct {
        int32_t kind;
        const char* member;
        double given, stored;
    } rows[] = {
        {AUDIO_EFFECT_BITCRUSHER, "factor", 1e300, 100},
        {AUDIO_EFFECT_BITCRUSHER, "resolution", NAN, 2},
        {AUDIO_EFFECT_LPF2, "cutoff", NAN, 10},
        {AUDIO_EFFECT_LPF2, "cutoff", 1e9, 20000},
        {AUDIO_EFFECT_TREMOLO, "shape", 7, 4},
        {AUDIO_EFFECT_TREMOLO, "shape", 2.9, 2},
        {AUDIO_EFFECT_TREMOLO, "rate", 25, 20},
        {AUDIO_EFFECT_COMPRESSOR, "threshold", 0, static_cast<double>(0.001f)},
        {AUDIO_EFFECT_COMPRESSOR, "ratio", -4, 1},
        {AUDIO_EFFECT_PEAK_EQ, "gain", 0, static_cast<double>(0.000001f)},
        {AUDIO_EFFECT_DELAY, "feedback", 2, 1},
        {AUDIO_EFFECT_DELAY, "time", 0.3, static_cast<double>(0.3f)},
        {AUDIO_EFFECT_GAIN, "bypass", 0.5, 0},
        {AUDIO_EFFECT_GAIN, "bypass", 3, 1},
    };
    for (const auto& r : rows) {
        ZBObjectBase* e = Effect(r.kind, {{r.member, r.given}});
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Read(e, r.member), r.stored) << r.kind << " " << r.member << " " << r.given;
        // A member write goes through the same rule.
        ZBObjectBase* plain = Effect(r.kind);
        EXPECT_FALSE(Write(plain, r.member, N(r.given)));
        if (std::string(r.member) == "bypass") continue;
        EXPECT_EQ(Read(plain, r.member), r.stored) << r.kind << " " << r.member;
    }
    // The type member has no setter: the kind stays.
    ZBObjectBase* gain = Effect(AUDIO_EFFECT_GAIN);
    Write(gain, "type", N(5));
    EXPECT_EQ(Read(gain, "type"), AUDIO_EFFECT_GAIN);
}

// An effect struct that outlives the buses it was placed on (a script's
// global delay, say) must not keep an engine instance, with its five-second
// line, for every bus that has been collected.
TEST_F(FxCheckBuses, ACollectedBusTakesTheInstancesOfItsSlotsWithIt)
{
    RValue delay = Struct(Effect(AUDIO_EFFECT_DELAY));
    RValue eq = Struct(Effect(AUDIO_EFFECT_EQ));
    GC_AddRoot(ObjectOf(delay));
    GC_AddRoot(ObjectOf(eq));
    RValue created = Call("audio_bus_create", {});
    ZBObjectBase* bus = ObjectOf(created);
    const int32_t busId = AudioBus_IdOf(bus);
    CAudioBus* engine = g_pAudioBusManager->FindBus(busId);
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(Write(bus, "effects", Struct(ObjectOf(delay)), 0));
    EXPECT_FALSE(Write(bus, "effects", Struct(ObjectOf(eq)), 5));
    std::vector<int32_t> ids = {engine->GetEffect(0)->Id(), engine->GetEffect(5)->Id()};
    const auto placedEq = std::dynamic_pointer_cast<EQEffect>(engine->GetEffect(5));
    ASSERT_NE(placedEq, nullptr);
    for (int32_t b = 0; b < EQ_BANDS; ++b) ids.push_back(placedEq->Band(b)->Id());
    for (int32_t id : ids) ASSERT_NE(g_pAudioBusManager->FindEffect(id), nullptr) << id;
    GC_Collect();
    EXPECT_EQ(g_pAudioBusManager->FindBus(busId), nullptr);
    for (int32_t id : ids) EXPECT_EQ(g_pAudioBusManager->FindEffect(id), nullptr) << id;

    // The structs still work: placed on the main bus, a write reaches the new instance.
    EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Struct(ObjectOf(delay)), 0));
    EXPECT_FALSE(Write(ObjectOf(delay), "feedback", N(0.25)));
    EXPECT_EQ(Read(ObjectOf(delay), "feedback"), 0.25);
    EXPECT_NE(g_pAudioBusManager->MainBus()->GetEffect(0), nullptr);
    EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Undefined(), 0));
    GC_RemoveRoot(ObjectOf(delay));
    GC_RemoveRoot(ObjectOf(eq));
}

// The frequency rule of the filter structs follows the output rate of the
// moment: half of it, at most 20 kHz, and not below 10.
TEST_F(FxCheckBuses, FilterFrequenciesAreCappedAtHalfTheOutputRate)
{
    ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    const uint32_t rate = device->frequency;
    struct {
        uint32_t rate;
        int32_t kind;
        const char* member;
        double written, stored;
    } rows[] = {
        {32000, AUDIO_EFFECT_LPF2, "cutoff", 20000, 16000}, {48000, AUDIO_EFFECT_LPF2, "cutoff", 20000, 20000},
        {22050, AUDIO_EFFECT_PEAK_EQ, "freq", 15000, 11025}, {48000, AUDIO_EFFECT_HPF2, "cutoff", 5, 10},
        {48000, AUDIO_EFFECT_HI_SHELF, "freq", -INFINITY, 10}, {48000, AUDIO_EFFECT_LO_SHELF, "freq", INFINITY, 20000},
        {48000, AUDIO_EFFECT_LO_SHELF, "freq", 10.5, static_cast<double>(10.5f)},
    };
    for (const auto& r : rows) {
        device->frequency = r.rate;
        ZBObjectBase* e = Effect(r.kind);
        EXPECT_FALSE(Write(e, r.member, N(r.written)));
        EXPECT_EQ(Read(e, r.member), r.stored) << r.rate << " " << r.member << " " << r.written;
        EXPECT_EQ(Read(Effect(r.kind, {{r.member, r.written}}), r.member), r.stored) << r.rate << " given";
    }
    device->frequency = rate;
}

TEST_F(FxCheckBuses, StructsOutliveTheirEngineObjectsQuietly)
{
    RValue created = Call("audio_bus_create", {});
    ZBObjectBase* bus = ObjectOf(created);
    ZBObjectBase* effect = Effect(AUDIO_EFFECT_GAIN);
    EXPECT_FALSE(Write(bus, "effects", Struct(effect), 0));
    Audio_Shutdown();
    EXPECT_EQ(Read(bus, "gain"), 0);
    EXPECT_EQ(Read(bus, "bypass"), 0);
    EXPECT_FALSE(Write(bus, "gain", N(2)));
    EXPECT_FALSE(Write(bus, "effects", Undefined(), 0));
    EXPECT_FALSE(Write(bus, "effects", Struct(effect), 1));
    EXPECT_FALSE(Write(effect, "gain", N(2)));
    EXPECT_EQ(Read(effect, "gain"), 2);
}

}  // namespace fxcheckbuses
