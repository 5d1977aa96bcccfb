// Seeded runs of bus, effect, emitter and listener built-ins called in any
// order with the values a script may compute by mistake (not numbers,
// infinities, negatives, slots -1 and 8), while voices play on the buses and
// the collector frees buses let go of. After every step what scripts read
// back agrees with a model of what they wrote: each bus's `effects` elements
// and the engine slots behind them, audio_emitter_get_bus and
// audio_bus_get_emitters; the mix stays finite and under full scale. At the
// end no effect instance is left, and a plain voice is heard as plain.
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "MixTap.h"
#include "StructTest.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_BusStruct.h"
#include "core/Array.h"
#include "core/GC.h"

namespace Ck38Aud {

struct Ck38AudFuzz : audiotest::Hearing<audiotest::StructTest>, testing::WithParamInterface<unsigned> {
    size_t Mixed()
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        return tap.samples.size();
    }
    // The largest sample size mixed since `from`; infinity for one that is no number.
    float Loudest(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        float m = 0;
        for (size_t i = from; i < tap.samples.size(); ++i) {
            if (!std::isfinite(tap.samples[i])) return INFINITY;
            m = std::max(m, std::fabs(tap.samples[i]));
        }
        return m;
    }
    std::vector<int32_t> EmittersOn(ZBObjectBase* bus)
    {
        RValue list = Call("audio_bus_get_emitters", {Struct(bus)});
        std::vector<int32_t> found;
        for (int32_t i = 0; i < Array_Length(list.pRefArray); ++i)
            found.push_back(static_cast<int32_t>(RValue_ToReal(Array_ItemPtr(list.pRefArray, i))));
        RValue_Release(&list);
        return found;
    }
};

const char* const kCk38Members[] = {"bypass",    "gain",   "factor",  "resolution", "mix",    "time",
                                    "feedback",  "cutoff", "q",       "size",       "damp",   "rate",
                                    "intensity", "offset", "shape",   "freq",       "ingain", "threshold",
                                    "ratio",     "attack", "release", "outgain"};
constexpr int32_t kCk38MemberCount = static_cast<int32_t>(std::size(kCk38Members));
const double kCk38OddValues[] = {NAN, INFINITY, -INFINITY, 1e300, -1, 0, 0.5, 1, 2, 5, 100, 30000, 1e-40, -0.0};

TEST_P(Ck38AudFuzz, RandomCallsKeepWhatScriptsReadBackAndTheMixSound)
{
    const int32_t snd = AddWave("snd_ck38_fuzz.wav", 48000 * 2);
    StartHearing();
    std::mt19937 rng(GetParam());
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % static_cast<unsigned>(n)); };
    auto value = [&]() {
        return pick(3) == 0 ? kCk38OddValues[pick(std::size(kCk38OddValues))]
                            : std::uniform_real_distribution<double>(-2, 3)(rng);
    };
    std::vector<ZBObjectBase*> buses;    // script buses the test holds (roots)
    std::vector<ZBObjectBase*> dropped;  // let go of, not collected yet
    std::vector<ZBObjectBase*> effects;  // effect structs the test holds (roots)
    std::vector<int32_t> emitters;
    // What each live bus's `effects` elements should read, and each emitter's
    // bus (null: the main bus).
    std::map<ZBObjectBase*, std::array<ZBObjectBase*, 8>> slots = {{AudioBus_GetMain(), {}}};
    std::map<int32_t, ZBObjectBase*> emitterBus;
    auto anyBus = [&]() { return buses.empty() || pick(3) == 0 ? AudioBus_GetMain() : buses[pick(buses.size())]; };

    for (int32_t step = 0; step < 2000; ++step) {
        const size_t from = Mixed();
        switch (pick(14)) {
        case 0:
            if (buses.size() < 6) {
                RValue bus = Call("audio_bus_create", {});
                buses.push_back(ObjectOf(bus));
                GC_AddRoot(buses.back());
                slots[buses.back()] = {};
            }
            break;
        case 1:
            if (!buses.empty()) {
                const size_t i = pick(buses.size());
                GC_RemoveRoot(buses[i]);
                dropped.push_back(buses[i]);
                buses.erase(buses.begin() + static_cast<std::ptrdiff_t>(i));
            }
            break;
        case 2: {
            std::vector<std::pair<const char*, double>> members;
            for (int32_t k = 0; k < 3; ++k) members.push_back({kCk38Members[pick(kCk38MemberCount)], value()});
            ZBObjectBase* e = Effect(static_cast<int32_t>(pick(AUDIO_EFFECT_KIND_COUNT)), members, pick(4) != 0);
            ASSERT_TRUE(e);
            GC_AddRoot(e);
            effects.push_back(e);
            if (effects.size() > 10) {
                GC_RemoveRoot(effects.front());
                effects.erase(effects.begin());
            }
            break;
        }
        case 3:
        case 4: {
            ZBObjectBase* bus = anyBus();
            const int32_t slot = static_cast<int32_t>(pick(10)) - 1;
            ZBObjectBase* e = effects.empty() || pick(4) == 0 ? nullptr : effects[pick(effects.size())];
            EXPECT_EQ(Write(bus, "effects", e ? Struct(e) : Undefined(), slot), slot > 7) << step;
            if (slot >= 0 && slot <= 7) slots[bus][static_cast<size_t>(slot)] = e;
            break;
        }
        case 5:
            if (!effects.empty()) {
                ZBObjectBase* e = effects[pick(effects.size())];
                Write(e, kCk38Members[pick(kCk38MemberCount)], N(value()));
                RValue band = Member(e, "eq1");
                if (ObjectOf(band)) Write(ObjectOf(band), "gain", N(value()));
            }
            break;
        case 6:
            if (emitters.size() < 5) {
                emitters.push_back(static_cast<int32_t>(Number("audio_emitter_create", {})));
                emitterBus[emitters.back()] = nullptr;
            }
            break;
        case 7:
            if (!emitters.empty()) {
                const size_t i = pick(emitters.size());
                Call("audio_emitter_free", {N(emitters[i])});
                emitterBus.erase(emitters[i]);
                emitters.erase(emitters.begin() + static_cast<std::ptrdiff_t>(i));
            }
            break;
        case 8:
            if (!emitters.empty()) {
                const int32_t e = emitters[pick(emitters.size())];
                ZBObjectBase* bus = anyBus();
                Call("audio_emitter_bus", {N(e), Struct(bus)});
                emitterBus[e] = bus == AudioBus_GetMain() ? nullptr : bus;
            }
            break;
        case 9:
            if (!emitters.empty()) {
                const int32_t e = emitters[pick(emitters.size())];
                switch (pick(5)) {
                case 0: Call("audio_emitter_position", {N(e), N(value() * 100), N(value()), N(value())}); break;
                case 1: Call("audio_emitter_velocity", {N(e), N(value() * 400), N(value()), N(value())}); break;
                case 2: Call("audio_emitter_falloff", {N(e), N(value() * 100), N(value() * 100), N(value())}); break;
                case 3: Call("audio_emitter_gain", {N(e), N(value())}); break;
                default: Call("audio_emitter_pitch", {N(e), N(value())}); break;
                }
            }
            break;
        case 10:
            if (!emitters.empty())
                Call("audio_play_sound_on", {N(emitters[pick(emitters.size())]), N(snd), N(0), N(1)});
            else PlaySound(snd);
            break;
        case 11:
            switch (pick(4)) {
            case 0: Call("audio_falloff_set_model", {N(static_cast<double>(pick(10)))}); break;
            case 1:
                Call("audio_listener_orientation",
                     {N(value()), N(value()), N(value()), N(value()), N(value()), N(value())});
                break;
            case 2: Call("audio_listener_position", {N(value() * 100), N(value()), N(value())}); break;
            default: Call("audio_listener_velocity", {N(value() * 400), N(value()), N(value())}); break;
            }
            break;
        case 12:
            if (!buses.empty()) {
                ZBObjectBase* bus = buses[pick(buses.size())];
                Write(bus, pick(2) ? "gain" : "bypass", N(value()));
                if (pick(3) == 0) {
                    Call("audio_bus_clear_emitters", {Struct(bus)});
                    for (auto& [e, on] : emitterBus)
                        if (on == bus) on = nullptr;
                }
            }
            break;
        default:
            GC_Collect();
            // The buses let go of are gone: their emitters are back on the main bus.
            for (ZBObjectBase* gone : dropped) {
                slots.erase(gone);
                for (auto& [e, on] : emitterBus)
                    if (on == gone) on = nullptr;
            }
            dropped.clear();
            break;
        }
        if (step % 3 == 0) Frame(static_cast<int64_t>(pick(30000000)));

        ASSERT_LE(Loudest(from), 1.0f) << step;
        for (auto& [bus, want] : slots) {
            CAudioBus* engine = AudioBus_EngineBus(AudioBus_IdOf(bus));
            ASSERT_TRUE(engine) << step;
            for (int32_t i = 0; i < 8; ++i) {
                RValue got = Member(bus, "effects", i);
                ASSERT_EQ(ObjectOf(got), want[static_cast<size_t>(i)]) << step << " slot " << i;
                ASSERT_EQ(engine->GetEffect(i) != nullptr, want[static_cast<size_t>(i)] != nullptr) << step;
            }
            std::vector<int32_t> on;
            for (auto& [e, b] : emitterBus)
                if ((b ? b : AudioBus_GetMain()) == bus) on.push_back(e);
            ASSERT_EQ(EmittersOn(bus), on) << step;
        }
        for (auto& [e, on] : emitterBus) {
            RValue got = Call("audio_emitter_get_bus", {N(e)});
            ASSERT_EQ(ObjectOf(got), on ? on : AudioBus_GetMain()) << step << " emitter " << e;
        }
    }

    for (ZBObjectBase* bus : buses) GC_RemoveRoot(bus);
    for (ZBObjectBase* e : effects) GC_RemoveRoot(e);
    for (int32_t s = 0; s < 8; ++s) EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Undefined(), s));
    GC_Collect();
    // Effect ids only rise: a new one bounds every id handed out so far.
    const int32_t last = g_pAudioBusManager->CreateEffect(AUDIO_EFFECT_GAIN, nullptr, 0);
    g_pAudioBusManager->DestroyEffect(last);
    int32_t live = 0;
    for (int32_t id = 0; id <= last; ++id) live += g_pAudioBusManager->FindEffect(id) != nullptr;
    EXPECT_EQ(live, 0);

    // The listener as at start-up, every voice stopped; once the limiter has
    // let go, a plain voice is heard at its plain level on both channels.
    Call("audio_stop_all", {});
    Call("audio_falloff_set_model", {N(0)});
    Call("audio_listener_position", {N(0), N(0), N(0)});
    Call("audio_listener_velocity", {N(0), N(0), N(0)});
    Call("audio_listener_orientation", {N(0), N(0), N(1), N(0), N(1), N(0)});
    for (int32_t i = 0; i < 90; ++i) Frame();
    ASSERT_GT(PlaySound(snd), 0);
    for (int32_t i = 0; i < 4; ++i) Frame();
    EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-4);
    EXPECT_NEAR(tap.Level(1), audiotest::kPlainVoiceLevel, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Ck38AudFuzz, testing::Values(38u, 7u, 1234u));

}  // namespace Ck38Aud
