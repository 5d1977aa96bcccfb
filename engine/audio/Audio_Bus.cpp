/*
 * Keeps the mix buses, the effects on them and the routing of emitters and sources to them. For a
 * block, PrepareBuffers sizes the buffers first; MixBuses then runs each bus through its effects
 * and gain into the main bus, and the main bus into the output. Routing changes and bus creation
 * or removal happen under MixerMutex, which is not recursive, so their callers must not hold it
 * already.
 */
#include "audio/Audio_Bus.h"

#include <algorithm>
#include <mutex>

#include "audio/AL.h"
#include "audio/AL_Records.h"
#include "audio/Audio_DelayReverb.h"
#include "audio/Audio_Dynamics.h"
#include "audio/Audio_Filters.h"
#include "audio/Audio_Voice.h"


namespace {

// Starts at 1 because the main bus is built with id 0. Atomic, since CreateBus constructs its bus
// before it takes the mutex.
std::atomic<int32_t> s_nextBusId{1};

}  // namespace

CAudioBus::CAudioBus() : m_id(s_nextBusId.fetch_add(1)) {}

// An empty pointer clears the slot, and a slot out of range is ignored. The effect replaced here
// is destroyed with this assignment if nothing else holds it.
void CAudioBus::SetEffect(int32_t slot, std::shared_ptr<AudioEffect> effect)
{
    if (slot < 0 || slot >= AUDIO_BUS_SLOTS) return;
    std::lock_guard<std::mutex> lock(MixerMutex);
    m_slots[slot] = std::move(effect);
}

std::shared_ptr<AudioEffect> CAudioBus::GetEffect(int32_t slot) const
{
    if (slot < 0 || slot >= AUDIO_BUS_SLOTS) return {};
    return m_slots[slot];
}

// Sets the bus's own gain stage, which MixInto runs after the effect slots.
void CAudioBus::SetGain(float gain) { m_gain.SetParam(1, gain); }

// Adds to the destination instead of overwriting it, so several buses can share one. A bypassed or
// idle bus skips its effects and its gain, but its samples are still added.
void CAudioBus::MixInto(float* destination, int32_t channels, int32_t frames, bool inUse)
{
    float* data = m_buffer.Data();
    if (!data) return;
    if (!GetBypass() && inUse) {
        // Slots run in ascending order and in place, so each effect hears the output of the one
        // before it.
        for (const std::shared_ptr<AudioEffect>& effect : m_slots)
            if (effect) effect->Process(data, channels, frames);
        m_gain.Process(data, channels, frames);
    }
    const int64_t count = static_cast<int64_t>(channels) * frames;
    for (int64_t i = 0; i < count; ++i) destination[i] += data[i];
}

CAudioBusManager::CAudioBusManager() : m_main(new CAudioBus(0)) {}
CAudioBusManager::~CAudioBusManager() { Shutdown(); }

// The shared mix buffer takes the source channel count, while the bus buffers take the output's,
// because MixBuses adds them sample by sample.
void CAudioBusManager::PrepareBuffers(int32_t sourceChannels, int32_t outputChannels, int32_t frames)
{
    m_mix.Resize(sourceChannels, frames);
    if (m_main) m_main->Buffer().Resize(outputChannels, frames);
    for (auto& bus : m_buses) bus->Buffer().Resize(outputChannels, frames);
}

void CAudioBusManager::MixBuses(float* output, int32_t channels, int32_t frames)
{
    if (!m_main) return;
    float* main = m_main->Buffer().Data();
    // The other buses must be added before the main bus is processed, so that its effects and gain
    // act on the whole sum.
    for (auto& bus : m_buses) bus->MixInto(main, channels, frames, InUse(bus.get()));
    m_main->MixInto(output, channels, frames, true);
}

bool CAudioBusManager::InUse(CAudioBus* bus)
{
    // The main bus is tested by pointer because RouteEmitter never lists emitters on it; its empty
    // list says nothing about use.
    if (bus == m_main.get() || !bus->Emitters().empty()) return true;
    // The voices of an emitter freed on the bus fade out through its chain;
    // a source that has stopped on it keeps no bus running.
    if (ALCcontext* c = alcGetCurrentContext())
        for (const ALsource* s = c->sourcesHead; s; s = s->next)
            if (s->bus == bus && s->state == AL_PLAYING && s->currentBuffer) return true;
    return false;
}

void CAudioBusManager::Shutdown()
{
    std::lock_guard<std::mutex> lock(MixerMutex);
    // From here on m_main is null, which is why MixBuses, FindBus and ReleaseEmitter test it. The
    // destructor can repeat this call without harm.
    m_main.reset();
    m_buses.clear();
    m_effects.clear();
    m_mix.Resize(1, 1);
}

int32_t CAudioBusManager::CreateBus()
{
    auto bus = std::make_unique<CAudioBus>();
    // The id is copied now because the move below leaves the local pointer empty.
    const int32_t id = bus->Id();
    std::lock_guard<std::mutex> lock(MixerMutex);
    m_buses.push_back(std::move(bus));
    return id;
}

CAudioBus* CAudioBusManager::FindBus(int32_t id)
{
    if (m_main && m_main->Id() == id) return m_main.get();
    for (auto& bus : m_buses)
        if (bus->Id() == id) return bus.get();
    return nullptr;
}

void CAudioBusManager::RouteEmitter(CAudioEmitter* emitter, CAudioBus* bus)
{
    std::lock_guard<std::mutex> lock(MixerMutex);
    // Only buses other than the main one keep an emitter list. A move from bus 1 to bus 2
    // therefore edits two lists, and a move from bus 1 to the main bus only removes.
    if (emitter->bus && emitter->bus != m_main.get()) {
        std::vector<CAudioEmitter*>& list = emitter->bus->Emitters();
        list.erase(std::remove(list.begin(), list.end(), emitter), list.end());
    }
    if (bus != m_main.get()) bus->Emitters().push_back(emitter);
    emitter->bus = bus;
}

void CAudioBusManager::AttachEmitter(CAudioEmitter* emitter, CAudioBus* bus)
{
    // Already there: its listed voices are too. A freed emitter's fading
    // voices, still listed until its slot is reused, stay on their bus.
    if (!emitter || !bus || emitter->bus == bus) return;
    // The emitter moves first, then the sources of its active voices. Voices that have ended keep
    // their source on the old bus.
    RouteEmitter(emitter, bus);
    for (CAudioVoice* v : emitter->voices)
        if (v && v->active && Audio_SourceOfSlot(v->sourceIndex) != 0) alSourceBus(Audio_SourceOfSlot(v->sourceIndex), bus);
}

// Moves the emitter alone and leaves its sources where they are, unlike AttachEmitter, so voices
// still sounding finish through the old bus. InUse keeps that bus processing meanwhile.
void CAudioBusManager::ReleaseEmitter(CAudioEmitter* emitter)
{
    if (emitter && m_main && emitter->bus != m_main.get()) RouteEmitter(emitter, m_main.get());
}

void CAudioBusManager::DestroyBus(int32_t id)
{
    CAudioBus* bus = FindBus(id);
    if (!bus || bus == m_main.get()) return;
    // Done before MixerMutex is taken: RouteEmitter locks it itself, and rerouting with it held
    // would deadlock.
    for (CAudioEmitter* e : g_AudioEmitters)
        if (e && e->bus == bus) AttachEmitterToMain(e);
    std::lock_guard<std::mutex> lock(MixerMutex);
    // Sources still routed to the bus (voices that ended on it) go back too.
    if (ALCcontext* c = alcGetCurrentContext()) {
        // The context lock is taken inside MixerMutex; code that needs both must keep this order
        // or risk a deadlock.
        std::lock_guard<std::mutex> contextLock(c->lock);
        for (ALsource* s = c->sourcesHead; s; s = s->next)
            if (s->bus == bus) s->bus = m_main.get();
    }
    // Erasing destroys the bus and drops its references to effects, so no emitter or source may
    // point to it by now.
    m_buses.erase(std::remove_if(m_buses.begin(), m_buses.end(), [&](const auto& b) { return b.get() == bus; }),
                  m_buses.end());
}

std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t kind, const double* parameters, int32_t count)
{
    const double* p = parameters;
    // A null parameter array counts as zero parameters, whatever count says, so no constructor is
    // told to read from null.
    const int32_t n = parameters ? count : 0;
    switch (kind) {
    case AUDIO_EFFECT_BITCRUSHER: return std::make_shared<BitcrusherEffect>(p, n);
    case AUDIO_EFFECT_DELAY: return std::make_shared<DelayEffect>(p, n);
    case AUDIO_EFFECT_GAIN: return std::make_shared<GainEffect>(p, n);
    case AUDIO_EFFECT_HPF2: return std::make_shared<HPF2Effect>(p, n);
    case AUDIO_EFFECT_LPF2: return std::make_shared<LPF2Effect>(p, n);
    case AUDIO_EFFECT_REVERB1: return std::make_shared<Reverb1Effect>(p, n);
    case AUDIO_EFFECT_TREMOLO: return std::make_shared<TremoloEffect>(p, n);
    case AUDIO_EFFECT_PEAK_EQ: return std::make_shared<PeakEQEffect>(p, n);
    case AUDIO_EFFECT_HI_SHELF: return std::make_shared<HiShelfEffect>(p, n);
    case AUDIO_EFFECT_LO_SHELF: return std::make_shared<LoShelfEffect>(p, n);
    case AUDIO_EFFECT_EQ: return std::make_shared<EQEffect>(p, n);
    case AUDIO_EFFECT_COMPRESSOR: return std::make_shared<CompressorEffect>(p, n);
    default: return {};
    }
}

int32_t CAudioBusManager::CreateEffect(int32_t kind, const double* parameters, int32_t count)
{
    std::shared_ptr<AudioEffect> effect = AudioEffect_Create(kind, parameters, count);
    if (!effect) return -1;
    // Any listed effect with the same id goes first, so FindEffect has a single match for each id.
    DestroyEffect(effect->Id());
    m_effects.push_back(effect);
    return effect->Id();
}

bool CAudioBusManager::SetEqualiserBand(int32_t eqId, int32_t band, int32_t bandId)
{
    const std::shared_ptr<AudioEffect> eq = FindEffect(eqId);
    const std::shared_ptr<AudioEffect> effect = FindEffect(bandId);
    // The cast gives null both for an unknown id and for an effect that is no equaliser, and
    // either makes the call return false. The two local pointers keep the effects alive during
    // SetBand.
    auto* equaliser = dynamic_cast<EQEffect*>(eq.get());
    return equaliser && effect && equaliser->SetBand(band, effect);
}

std::shared_ptr<AudioEffect> CAudioBusManager::FindEffect(int32_t id)
{
    for (const auto& effect : m_effects)
        if (effect->Id() == id) return effect;
    return {};
}

void CAudioBusManager::DestroyEffect(int32_t id)
{
    // A bus slot may still hold it: the bus keeps its reference until the slot changes.
    m_effects.erase(std::remove_if(m_effects.begin(), m_effects.end(), [&](const auto& e) { return e->Id() == id; }),
                    m_effects.end());
}
