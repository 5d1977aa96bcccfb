// Buses: every voice is heard through one. A bus sums its voices into a float
// buffer, runs it through up to eight effects and its own gain, and the buses
// are summed into the main bus, whose result is the output. The manager owns
// the buses and the mixer's float buffer; the mixer holds MixerMutex for the
// whole block while it prepares and mixes them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/Audio_Effect.h"
#include "audio/Audio_State.h"

class CAudioEmitter;

constexpr int32_t AUDIO_BUS_SLOTS = 8;

class CAudioBus {
public:
    // A bus for scripts (ids from 1).
    CAudioBus();
    // The main bus: id 0.
    explicit CAudioBus(int32_t id) : m_id(id) {}

    int32_t Id() const { return m_id; }
    // Slots 0 to 7 (others are ignored); takes MixerMutex.
    void SetEffect(int32_t slot, std::shared_ptr<AudioEffect> effect);
    std::shared_ptr<AudioEffect> GetEffect(int32_t slot) const;
    // Clamped to [0, 3.4028235e38]; from the next block, without a ramp.
    void SetGain(float gain);
    float GetGain() const { return m_gain.Gain(); }
    void SetBypass(bool bypass) { m_bypass.store(bypass, std::memory_order_relaxed); }
    bool GetBypass() const { return m_bypass.load(std::memory_order_relaxed); }
    std::vector<CAudioEmitter*>& Emitters() { return m_emitters; }
    AudioBuffer& Buffer() { return m_buffer; }

    // Runs the chain (unless bypassed, or not in use) and adds the buffer into
    // destination.
    void MixInto(float* destination, int32_t channels, int32_t frames, bool inUse);

private:
    int32_t m_id;
    std::atomic<bool> m_bypass{false};
    GainEffect m_gain;
    std::shared_ptr<AudioEffect> m_slots[AUDIO_BUS_SLOTS];
    AudioBuffer m_buffer;
    std::vector<CAudioEmitter*> m_emitters;
};

class CAudioBusManager {
public:
    CAudioBusManager();
    ~CAudioBusManager();

    CAudioBus* MainBus() { return m_main.get(); }
    AudioBuffer& MixBuffer() { return m_mix; }
    // The block's buffers: the mix buffer as resampling scratch for
    // sourceChannels, every bus at outputChannels x frames, all cleared.
    void PrepareBuffers(int32_t sourceChannels, int32_t outputChannels, int32_t frames);
    // Each listed bus into the main bus, then the main bus into output. The
    // caller holds the context's lock (the mixer does, for the whole block).
    void MixBuses(float* output, int32_t channels, int32_t frames);
    // Deletes the buses and frees the mix buffer.
    void Shutdown();

    // Buses made for scripts: the new bus's id.
    int32_t CreateBus();
    // Its emitters and sources go back to the main bus; the main bus stays.
    void DestroyBus(int32_t id);
    // The main bus for 0; null for an id that names no bus.
    CAudioBus* FindBus(int32_t id);
    // Routes the emitter (and its playing voices) to the bus; nothing when it
    // is there already.
    void AttachEmitter(CAudioEmitter* emitter, CAudioBus* bus);
    void AttachEmitterToMain(CAudioEmitter* emitter) { AttachEmitter(emitter, m_main.get()); }
    // A freed emitter goes back to the main bus alone: its voices, fading out,
    // finish on the bus they were heard on.
    void ReleaseEmitter(CAudioEmitter* emitter);

    // Effects by id: the engine instances behind script effect settings; -1
    // for a kind outside 0 to 11.
    int32_t CreateEffect(int32_t kind, const double* parameters, int32_t count);
    std::shared_ptr<AudioEffect> FindEffect(int32_t id);
    void DestroyEffect(int32_t id);
    // Band 0 to 7 of the equaliser eqId becomes the effect bandId; false when
    // either id names no effect, eqId is no equaliser or the band is out of range.
    bool SetEqualiserBand(int32_t eqId, int32_t band, int32_t bandId);

private:
    // The emitter lists and the emitter's bus, under MixerMutex; its voices stay.
    void RouteEmitter(CAudioEmitter* emitter, CAudioBus* bus);
    // The main bus always; another while an emitter is attached to it or a
    // source routed to it plays.
    bool InUse(CAudioBus* bus);

    std::unique_ptr<CAudioBus> m_main;
    std::vector<std::unique_ptr<CAudioBus>> m_buses;
    std::vector<std::shared_ptr<AudioEffect>> m_effects;
    AudioBuffer m_mix;
};

// A new effect of the kind (0 to 11) from its parameters (element 0 bypass);
// empty for another kind.
std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t kind, const double* parameters, int32_t count);
