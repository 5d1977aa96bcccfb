// Bus and effect structs. Both live under the collector: a bus struct keeps
// the effect structs of its slots alive, and when the collector frees one the
// engine bus or the engine effects behind it are destroyed (on the main
// thread, before the memory goes). Members are native accessors on one shared
// prototype per class; an element write of `effects` reaches the bus
// struct's setter with its index.
#include "audio/Audio_BusStruct.h"

#include <cfloat>
#include <cmath>
#include <map>
#include <vector>

#include "audio/Audio_Bus.h"
#include "audio/Audio_Core.h"
#include "audio/Audio_Filters.h"
#include "audio/Audio_State.h"
#include "core/Array.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"

namespace {

constexpr int32_t OBJECT_KIND_AUDIO_BUS = 26;
constexpr int32_t OBJECT_KIND_AUDIO_EFFECT = 27;
constexpr int32_t BUS_EFFECT_SLOTS = 8;

// One parameter as scripts see it; an integer one is rounded down.
struct EffectParamDesc {
    const char* name;
    float lo, hi, def;
    bool integer;
};

constexpr EffectParamDesc kBypassRow = {"bypass", 0, 1, 0, true};
const EffectParamDesc kBitcrusherRows[] = {
    kBypassRow, {"gain", 0, FLT_MAX, 1.0f, false}, {"factor", 1, 100, 20, true}, {"resolution", 2, 16, 8, true},
    {"mix", 0, 1, 0.8f, false}};
const EffectParamDesc kDelayRows[] = {
    kBypassRow, {"time", 0, 5, 0.2f, false}, {"feedback", 0, 1, 0.5f, false}, {"mix", 0, 1, 0.35f, false}};
const EffectParamDesc kGainRows[] = {kBypassRow, {"gain", 0, FLT_MAX, 0.5f, false}};
const EffectParamDesc kHpf2Rows[] = {kBypassRow, {"cutoff", 10, 20000, 1500, false}, {"q", 1, 100, 1.5f, false}};
const EffectParamDesc kLpf2Rows[] = {kBypassRow, {"cutoff", 10, 20000, 500, false}, {"q", 1, 100, 1.5f, false}};
const EffectParamDesc kReverbRows[] = {
    kBypassRow, {"size", 0, 1, 0.7f, false}, {"damp", 0, 1, 0.1f, false}, {"mix", 0, 1, 0.35f, false}};
const EffectParamDesc kTremoloRows[] = {kBypassRow, {"rate", 0, 20, 5.0f, false}, {"intensity", 0, 1, 1.0f, false},
                                        {"offset", 0, 1, 0.0f, false}, {"shape", 0, 4, 0, true}};
const EffectParamDesc kPeakRows[] = {
    kBypassRow, {"freq", 10, 20000, 1500, false}, {"q", 1, 100, 1.0f, false}, {"gain", 0.000001f, FLT_MAX, 0.01f, false}};
const EffectParamDesc kHiShelfRows[] = {
    kBypassRow, {"freq", 10, 20000, 5000, false}, {"q", 1, 100, 1.0f, false}, {"gain", 0.000001f, FLT_MAX, 0.01f, false}};
const EffectParamDesc kLoShelfRows[] = {
    kBypassRow, {"freq", 10, 20000, 500, false}, {"q", 1, 100, 1.0f, false}, {"gain", 0.000001f, FLT_MAX, 0.01f, false}};
const EffectParamDesc kEqRows[] = {kBypassRow};
const EffectParamDesc kCompressorRows[] = {
    kBypassRow, {"ingain", 0, FLT_MAX, 1.0f, false}, {"threshold", 0.001f, 1, 0.125f, false},
    {"ratio", 1, FLT_MAX, 4.0f, false}, {"attack", 0.001f, 0.1f, 0.05f, false}, {"release", 0.01f, 1, 0.25f, false},
    {"outgain", 0, FLT_MAX, 1.0f, false}};

struct EffectKindDesc {
    const char* className;
    const char* prototypeName;
    const EffectParamDesc* rows;
    int32_t count;
    bool filter;  // row 1 is a frequency, capped at half the output rate
};

template <size_t N>
constexpr EffectKindDesc EffectKind(const char* name, const char* prototype, const EffectParamDesc (&rows)[N],
                                    bool filter = false)
{
    return {name, prototype, rows, static_cast<int32_t>(N), filter};
}

const EffectKindDesc kEffectKinds[AUDIO_EFFECT_KIND_COUNT] = {
    EffectKind("BitcrusherEffect", "BitcrusherEffectPrototype", kBitcrusherRows),
    EffectKind("DelayEffect", "DelayEffectPrototype", kDelayRows),
    EffectKind("GainEffect", "GainEffectPrototype", kGainRows),
    EffectKind("HPF2Effect", "HPF2EffectPrototype", kHpf2Rows, true),
    EffectKind("LPF2Effect", "LPF2EffectPrototype", kLpf2Rows, true),
    EffectKind("Reverb1Effect", "Reverb1EffectPrototype", kReverbRows),
    EffectKind("TremoloEffect", "TremoloEffectPrototype", kTremoloRows),
    EffectKind("PeakEQEffect", "PeakEQEffectPrototype", kPeakRows, true),
    EffectKind("HiShelfEffect", "HiShelfEffectPrototype", kHiShelfRows, true),
    EffectKind("LoShelfEffect", "LoShelfEffectPrototype", kLoShelfRows, true),
    EffectKind("EQEffect", "EQEffectPrototype", kEqRows),
    EffectKind("CompressorEffect", "CompressorEffectPrototype", kCompressorRows),
};
constexpr int32_t EFFECT_MAX_ROWS = 7;

// The equaliser's bands: member name, effect kind, and the frequency and gain
// (dB) a band made without its own parameter struct gets. The gain is 0 dB
// when the equaliser was given a parameter struct at all; the two cuts set q
// instead of a gain.
struct EqBandDesc {
    const char* name;
    int32_t kind;
    float freq;
    float defaultDb;
};
const EqBandDesc kEqBands[EQ_BANDS] = {
    {"locut", AUDIO_EFFECT_HPF2, 10, 0},         {"loshelf", AUDIO_EFFECT_LO_SHELF, 200, 12},
    {"eq1", AUDIO_EFFECT_PEAK_EQ, 500, -24},     {"eq2", AUDIO_EFFECT_PEAK_EQ, 1000, 0},
    {"eq3", AUDIO_EFFECT_PEAK_EQ, 2000, 0},      {"eq4", AUDIO_EFFECT_PEAK_EQ, 3000, 0},
    {"hishelf", AUDIO_EFFECT_HI_SHELF, 5000, 18}, {"hicut", AUDIO_EFFECT_LPF2, 20000, 0},
};

ZBObjectBase* s_effectPrototypes[AUDIO_EFFECT_KIND_COUNT] = {};
ZBObjectBase* s_busPrototype = nullptr;

class AudioEffectStruct : public ZBObjectBase {
public:
    explicit AudioEffectStruct(int32_t kind);
    void Mark(uint32_t* bitmap, int32_t bitmapBits) override;
    void PreFree() override;

    // A new engine instance from the present values; its id or -1.
    int32_t CreateInstance();
    void RemoveInstance(int32_t id);
    // Clamps (and rounds or caps) the value, stores it and sends it to every
    // instance. Values are float32, whichever path they come by.
    void SetParam(int32_t row, float value);

    int32_t effectKind;
    std::vector<double> params;
    std::vector<int32_t> instances;
    // The equaliser's band structs (null for other kinds).
    AudioEffectStruct* bands[EQ_BANDS] = {};
};

class AudioBusStruct : public ZBObjectBase {
public:
    explicit AudioBusStruct(int32_t id);
    void Mark(uint32_t* bitmap, int32_t bitmapBits) override;
    void PreFree() override;
    // Element i of `effects`: an effect struct, or null to empty the slot.
    void PlaceEffect(int32_t slot, AudioEffectStruct* effect);

    int32_t busId;
    AudioEffectStruct* slots[BUS_EFFECT_SLOTS] = {};
};

std::map<int32_t, AudioBusStruct*> s_busMap;
AudioBusStruct* s_mainBus = nullptr;

// The effect or bus an accessor runs on; null for any other self (a struct
// given an effect's or a bus's prototype through static_set reads through
// the same accessors, and is no such object).
AudioEffectStruct* EffectOf(CInstance* self)
{
    auto* o = reinterpret_cast<ZBObjectBase*>(self);
    return o && o->m_kind == OBJECT_KIND_AUDIO_EFFECT ? static_cast<AudioEffectStruct*>(o) : nullptr;
}
AudioBusStruct* BusOf(CInstance* self)
{
    auto* o = reinterpret_cast<ZBObjectBase*>(self);
    return o && o->m_kind == OBJECT_KIND_AUDIO_BUS ? static_cast<AudioBusStruct*>(o) : nullptr;
}
// The engine bus of an accessor's bus; null for any other self.
CAudioBus* EngineBusOf(CInstance* self)
{
    const AudioBusStruct* b = BusOf(self);
    return b ? AudioBus_EngineBus(b->busId) : nullptr;
}

// --- effect members ---

RValue* EffectGetType(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    if (const AudioEffectStruct* e = EffectOf(self)) RValue_InitInt32(result, e->effectKind);
    return result;
}

template <int32_t Row>
RValue* EffectGetParam(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    const AudioEffectStruct* e = EffectOf(self);
    if (e == nullptr) return result;
    const double v = Row < static_cast<int32_t>(e->params.size()) ? e->params[Row] : 0;
    if (Row == 0) RValue_InitBool(result, v != 0);
    else RValue_InitReal(result, v);
    return result;
}

template <int32_t Row>
RValue* EffectSetParam(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    AudioEffectStruct* e = EffectOf(self);
    if (argc < 1 || e == nullptr) return result;
    if (Row == 0) e->SetParam(0, RValue_ToBool(args[0]) ? 1 : 0);
    else e->SetParam(Row, static_cast<float>(RValue_ToReal(args[0])));
    return result;
}

template <int32_t Band>
RValue* EffectGetBand(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    if (const AudioEffectStruct* e = EffectOf(self)) AudioBus_StoreStruct(result, e->bands[Band]);
    return result;
}

const TCompiledScript kBandGetters[EQ_BANDS] = {EffectGetBand<0>, EffectGetBand<1>, EffectGetBand<2>, EffectGetBand<3>,
                                                EffectGetBand<4>, EffectGetBand<5>, EffectGetBand<6>, EffectGetBand<7>};

const TCompiledScript kEffectGetters[EFFECT_MAX_ROWS] = {EffectGetParam<0>, EffectGetParam<1>, EffectGetParam<2>,
                                                         EffectGetParam<3>, EffectGetParam<4>, EffectGetParam<5>,
                                                         EffectGetParam<6>};
const TCompiledScript kEffectSetters[EFFECT_MAX_ROWS] = {EffectSetParam<0>, EffectSetParam<1>, EffectSetParam<2>,
                                                         EffectSetParam<3>, EffectSetParam<4>, EffectSetParam<5>,
                                                         EffectSetParam<6>};

AudioEffectStruct::AudioEffectStruct(int32_t kind) : ZBObjectBase(0, VALUE_UNSET), effectKind(kind)
{
    Register(OBJECT_KIND_AUDIO_EFFECT);
    const EffectKindDesc& d = kEffectKinds[kind];
    std::vector<ZBPropertyInit> members = {{"type", EffectGetType, nullptr}};
    for (int32_t r = 0; r < d.count; ++r) members.push_back({d.rows[r].name, kEffectGetters[r], kEffectSetters[r]});
    if (kind == AUDIO_EFFECT_EQ)
        for (int32_t b = 0; b < EQ_BANDS; ++b) members.push_back({kEqBands[b].name, kBandGetters[b], nullptr});
    InitWithPrototype(&s_effectPrototypes[kind], d.className, d.prototypeName, members.data(),
                      static_cast<int32_t>(members.size()));
    params.assign(static_cast<size_t>(d.count), 0.0);
}

void AudioEffectStruct::Mark(uint32_t* bitmap, int32_t bitmapBits)
{
    if (!MarkThis(bitmap, bitmapBits)) return;
    MarkChildren(bitmap, bitmapBits);
    for (AudioEffectStruct* band : bands)
        if (band) band->Mark(bitmap, bitmapBits);
}

void AudioEffectStruct::PreFree()
{
    for (int32_t id : instances)
        if (g_pAudioBusManager) g_pAudioBusManager->DestroyEffect(id);
    instances.clear();
    ZBObjectBase::PreFree();
}

int32_t AudioEffectStruct::CreateInstance()
{
    if (!g_pAudioBusManager) return -1;
    const int32_t id = g_pAudioBusManager->CreateEffect(effectKind, params.data(), static_cast<int32_t>(params.size()));
    if (id == -1) return -1;
    instances.push_back(id);
    // An equaliser's instance runs one instance of each band, made now from
    // the band's present values; later band member writes reach it through
    // the band's own instance list.
    for (int32_t b = 0; b < EQ_BANDS; ++b) {
        if (!bands[b]) continue;
        const int32_t bandId = bands[b]->CreateInstance();
        if (bandId != -1) g_pAudioBusManager->SetEqualiserBand(id, b, bandId);
    }
    return id;
}

void AudioEffectStruct::RemoveInstance(int32_t id)
{
    for (size_t i = 0; i < instances.size(); ++i) {
        if (instances[i] != id) continue;
        instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(i));
        if (!g_pAudioBusManager) return;
        // The band instances made for this equaliser instance go with it, so
        // placing and removing an equaliser does not pile up band instances.
        if (const auto eq = std::dynamic_pointer_cast<EQEffect>(g_pAudioBusManager->FindEffect(id)))
            for (int32_t b = 0; b < EQ_BANDS; ++b)
                if (const std::shared_ptr<AudioEffect> band = eq->Band(b); band && bands[b])
                    bands[b]->RemoveInstance(band->Id());
        g_pAudioBusManager->DestroyEffect(id);
        return;
    }
}

void AudioEffectStruct::SetParam(int32_t row, float value)
{
    const EffectKindDesc& d = kEffectKinds[effectKind];
    if (row < 0 || row >= d.count) return;
    const EffectParamDesc& p = d.rows[row];
    double v;
    if (d.filter && row == 1) {
        const float upper = std::min(static_cast<float>(Audio_OutputRate()) * 0.5f, 20000.0f);
        v = std::min(static_cast<double>(value), static_cast<double>(upper));
        if (!(v > 10.0)) v = p.lo;
    } else {
        const double x = value;
        v = std::isnan(x) ? p.lo : std::max(std::min(x, static_cast<double>(p.hi)), static_cast<double>(p.lo));
        if (p.integer) v = std::floor(v);
    }
    params[static_cast<size_t>(row)] = v;
    for (int32_t id : instances)
        if (auto effect = g_pAudioBusManager ? g_pAudioBusManager->FindEffect(id) : nullptr)
            effect->SetParam(row, static_cast<float>(v));
}

// --- bus members ---

RValue* BusGetBypass(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    const CAudioBus* bus = EngineBusOf(self);
    RValue_InitBool(result, bus && bus->GetBypass());
    return result;
}

RValue* BusSetBypass(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    if (CAudioBus* bus = EngineBusOf(self); bus && argc >= 1)
        bus->SetBypass(RValue_ToBool(args[0]));
    return result;
}

RValue* BusGetGain(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    const CAudioBus* bus = EngineBusOf(self);
    RValue_InitReal(result, bus ? bus->GetGain() : 0);
    return result;
}

RValue* BusSetGain(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    if (CAudioBus* bus = EngineBusOf(self); bus && argc >= 1)
        bus->SetGain(static_cast<float>(RValue_ToReal(args[0])));
    return result;
}

RValue* BusGetEffects(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    const AudioBusStruct* b = BusOf(self);
    if (b == nullptr) return result;
    const int64_t index = argc >= 1 ? RValue_ToInt64(args[0]) : NO_ARRAY_INDEX;
    if (index == NO_ARRAY_INDEX) {
        RefArray* array = RValue_InitArray(result);
        Array_Resize(array, BUS_EFFECT_SLOTS);
        for (int32_t i = 0; i < BUS_EFFECT_SLOTS; ++i) AudioBus_StoreStruct(Array_ItemPtr(array, i), b->slots[i]);
    } else if (index >= BUS_EFFECT_SLOTS) {
        Error_Report("Invalid index %d for array of size %d.", static_cast<int32_t>(index), BUS_EFFECT_SLOTS);
    } else if (index >= 0) {
        AudioBus_StoreStruct(result, b->slots[index]);
    }
    return result;
}

RValue* BusSetEffects(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    // A property setter is handed the value and the element index (argc counts the value only).
    AudioBusStruct* bus = BusOf(self);
    if (argc < 1 || bus == nullptr) return result;
    const int64_t index = RValue_ToInt64(args[1]);
    if (index == NO_ARRAY_INDEX) {
        Error_Report("Cannot overwrite Struct.AudioBus.effects - access elements by index.");
        return result;
    }
    if (index >= BUS_EFFECT_SLOTS) {
        Error_Report("Invalid index %d for array of size %d.", static_cast<int32_t>(index), BUS_EFFECT_SLOTS);
        return result;
    }
    if (index < 0) return result;
    const RValue* value = args[0];
    const uint32_t kind = value->kind & KIND_MASK;
    if (kind == VALUE_UNDEFINED) {
        bus->PlaceEffect(static_cast<int32_t>(index), nullptr);
    } else if (kind == VALUE_STRUCT && value->pObj && value->pObj->m_kind == OBJECT_KIND_AUDIO_EFFECT) {
        bus->PlaceEffect(static_cast<int32_t>(index), static_cast<AudioEffectStruct*>(value->pObj));
    } else {
        Error_Report("Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
    }
    return result;
}

const ZBPropertyInit kBusMembers[] = {
    {"bypass", BusGetBypass, BusSetBypass},
    {"gain", BusGetGain, BusSetGain},
    {"effects", BusGetEffects, BusSetEffects},
};

AudioBusStruct::AudioBusStruct(int32_t id) : ZBObjectBase(0, VALUE_UNSET), busId(id)
{
    Register(OBJECT_KIND_AUDIO_BUS);
    InitWithPrototype(&s_busPrototype, "AudioBus", "AudioBusPrototype", kBusMembers,
                      static_cast<int32_t>(std::size(kBusMembers)));
}

void AudioBusStruct::Mark(uint32_t* bitmap, int32_t bitmapBits)
{
    if (!MarkThis(bitmap, bitmapBits)) return;
    MarkChildren(bitmap, bitmapBits);
    for (AudioEffectStruct* e : slots)
        if (e) e->Mark(bitmap, bitmapBits);
}

void AudioBusStruct::PreFree()
{
    if (busId != 0 && g_pAudioBusManager) {
        // The instances placed in this bus's slots die with it: only their
        // effect structs (possibly long-lived, possibly already freed in this
        // sweep) still name them, so the registry entries are dropped here by
        // id, an equaliser's band instances with it.
        if (CAudioBus* bus = g_pAudioBusManager->FindBus(busId)) {
            for (int32_t slot = 0; slot < BUS_EFFECT_SLOTS; ++slot) {
                const std::shared_ptr<AudioEffect> placed = bus->GetEffect(slot);
                if (!placed) continue;
                if (const auto eq = std::dynamic_pointer_cast<EQEffect>(placed))
                    for (int32_t b = 0; b < EQ_BANDS; ++b)
                        if (const std::shared_ptr<AudioEffect> band = eq->Band(b))
                            g_pAudioBusManager->DestroyEffect(band->Id());
                g_pAudioBusManager->DestroyEffect(placed->Id());
            }
        }
        g_pAudioBusManager->DestroyBus(busId);
    }
    auto it = s_busMap.find(busId);
    if (it != s_busMap.end() && it->second == this) s_busMap.erase(it);
    ZBObjectBase::PreFree();
}

void AudioBusStruct::PlaceEffect(int32_t slot, AudioEffectStruct* effect)
{
    CAudioBus* bus = AudioBus_EngineBus(busId);
    AudioEffectStruct* previous = slots[slot];
    const std::shared_ptr<AudioEffect> old = bus ? bus->GetEffect(slot) : nullptr;
    slots[slot] = effect;
    // The new instance is made (a delay line may take a while to allocate)
    // before it takes the engine slot in one step: the mix never runs the
    // bus between the two effects without either.
    std::shared_ptr<AudioEffect> placed;
    if (effect) {
        GC_WriteBarrier(this, effect);
        const int32_t id = effect->CreateInstance();
        if (bus && id != -1) placed = g_pAudioBusManager->FindEffect(id);
    }
    if (bus) bus->SetEffect(slot, placed);
    // The old effect's instance goes with its place.
    if (old && previous) previous->RemoveInstance(old->Id());
}

// A member of a parameter struct as a script reads it: another effect struct
// given as the parameters holds its members as accessors on its prototype,
// which answer through their getters (the accessor itself is no value).
void ParameterMember(ZBObjectBase* parameters, const char* name, RValue* out)
{
    JS_GetProperty(parameters, out, name);
    if ((out->kind & KIND_MASK) != VALUE_STRUCT || !out->pObj || out->pObj->m_kind != OBJECT_KIND_PROPERTY) return;
    RValue accessor = *out;
    RValue_InitUndefined(out);
    Array_GetElement(out, &accessor, reinterpret_cast<CInstance*>(parameters), NO_ARRAY_INDEX, false, false);
    RValue_Release(&accessor);
}

}  // namespace

void AudioBus_CreateMain()
{
    if (s_mainBus || !g_pAudioBusManager) return;
    s_mainBus = new AudioBusStruct(0);
    GC_AddRoot(s_mainBus);
}

void AudioBus_ReleaseMain()
{
    // The struct and the shared prototypes stay roots until the collector's
    // roots go (at the end of a run they may already be gone); scripts may
    // still hold the struct, whose members then read as for a missing bus.
    // The next start-up makes them afresh.
    s_mainBus = nullptr;
    s_busMap.clear();
    s_busPrototype = nullptr;
    for (ZBObjectBase*& prototype : s_effectPrototypes) prototype = nullptr;
}

ZBObjectBase* AudioBus_GetMain() { return s_mainBus; }

ZBObjectBase* AudioBus_Create()
{
    if (!g_pAudioBusManager) return nullptr;
    auto* b = new AudioBusStruct(g_pAudioBusManager->CreateBus());
    s_busMap[b->busId] = b;
    return b;
}

ZBObjectBase* AudioBus_Find(int32_t busId)
{
    if (busId == 0) return s_mainBus;
    auto it = s_busMap.find(busId);
    return it == s_busMap.end() ? nullptr : it->second;
}

int32_t AudioBus_IdOf(const ZBObjectBase* object)
{
    if (!object || object->m_kind != OBJECT_KIND_AUDIO_BUS) return -1;
    return static_cast<const AudioBusStruct*>(object)->busId;
}

CAudioBus* AudioBus_EngineBus(int32_t busId)
{
    return g_pAudioBusManager ? g_pAudioBusManager->FindBus(busId) : nullptr;
}

void AudioBus_StoreStruct(RValue* out, ZBObjectBase* object)
{
    if (!object) {
        RValue_InitUndefined(out);
        return;
    }
    out->pObj = object;
    out->flags = 0;
    out->kind = VALUE_STRUCT;
}

ZBObjectBase* EffectStruct_Create(int32_t kind, ZBObjectBase* parameters)
{
    if (kind < 0 || kind >= AUDIO_EFFECT_KIND_COUNT) {
        // The game gets undefined back; a slot given it is simply emptied.
        ReleaseConsole_Output("audio_effect_create: unknown effect type %d\n", kind);
        return nullptr;
    }
    auto* e = new AudioEffectStruct(kind);
    const EffectKindDesc& d = kEffectKinds[kind];
    for (int32_t r = 0; r < d.count; ++r) {
        float value = d.rows[r].def;
        if (parameters && JS_HasProperty(parameters, d.rows[r].name)) {
            RValue member;
            ParameterMember(parameters, d.rows[r].name, &member);
            value = static_cast<float>(RValue_ToReal(&member));
            RValue_Release(&member);
        }
        e->SetParam(r, value);
    }
    if (kind != AUDIO_EFFECT_EQ) return e;
    for (int32_t b = 0; b < EQ_BANDS; ++b) {
        const EqBandDesc& band = kEqBands[b];
        RValue member;
        RValue_InitUndefined(&member);
        if (parameters && JS_HasProperty(parameters, band.name)) ParameterMember(parameters, band.name, &member);
        ZBObjectBase* bandParameters = (member.kind & KIND_MASK) == VALUE_STRUCT ? member.pObj : nullptr;
        auto* made = static_cast<AudioEffectStruct*>(EffectStruct_Create(band.kind, bandParameters));
        RValue_Release(&member);
        if (!bandParameters) {
            made->SetParam(1, band.freq);
            if (band.kind == AUDIO_EFFECT_HPF2 || band.kind == AUDIO_EFFECT_LPF2) made->SetParam(2, 1.0f);
            else made->SetParam(3, static_cast<float>(std::pow(10.0, (parameters ? 0.0 : band.defaultDb) / 20.0)));
        }
        e->bands[b] = made;
        GC_WriteBarrier(e, made);
    }
    return e;
}
