// Second-order (biquad) filters: high-pass, low-pass, peaking band and the two
// shelves; and the equaliser, which runs up to eight other effects in series
// as its bands. Coefficients are recomputed on the game thread when a
// parameter changes; the filter state runs on the render thread, also while
// bypassed, so turning bypass off continues from it.
#pragma once

#include <memory>
#include <mutex>

#include "audio/Audio_Effect.h"

// One filter's coefficients, divided by a0.
struct BiquadCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// Hands whole coefficient sets from one writer (the game thread) to one
// reader at a time (the mixer, under its lock) without either waiting: of
// three sets the writer owns one, the reader one, and the third is passed
// between them by a single atomic exchange. The reader therefore always runs
// a block on one complete set, never a mix of an old and a new one, and no
// write can reach the set it holds.
class BiquadCoefficientSets {
public:
    // Writer side: the set becomes the one the reader takes next.
    void Publish(const BiquadCoefficients& coefficients);
    // Reader side, once per block: the latest published set (or the one held
    // when nothing new was published). Valid until the next Acquire.
    const BiquadCoefficients& Acquire();

private:
    static constexpr uint32_t kSlotMask = 3;
    static constexpr uint32_t kFresh = 4;
    BiquadCoefficients m_sets[3];
    // The passed-between slot, with kFresh while the reader has not taken it.
    std::atomic<uint32_t> m_middle{1};
    uint32_t m_writeSlot = 2;
    uint32_t m_readSlot = 0;
};

class BiquadEffect : public AudioEffect {
public:
    void Process(float* buffer, int32_t channels, int32_t frames) override;
    // 1 frequency (10 to the lower of half the output rate and 20 kHz), 2 q
    // (1 to 100), 3 gain (linear, 0.000001 up; peak and shelves only).
    void SetParam(int32_t index, float value) override;
    float Frequency() const { return m_freq.load(std::memory_order_relaxed); }
    float Q() const { return m_q.load(std::memory_order_relaxed); }
    float Gain() const { return m_gain.load(std::memory_order_relaxed); }

protected:
    // parameters: bypass, frequency, q and (peak and shelves) gain.
    BiquadEffect(AudioEffectKind kind, const double* parameters, int32_t count);

private:
    void Recompute();

    AudioEffectKind m_kind;
    std::atomic<float> m_freq{1000.0f};
    std::atomic<float> m_q{1.0f};
    std::atomic<float> m_gain{1.0f};
    // Kept, with the state, in double: near the lowest frequencies a shelf's
    // or peak's two poles sit within a float step of 1, and coefficients or
    // outputs rounded to float put one on or past the unit circle, where the
    // filter builds up or rings on its own.
    BiquadCoefficientSets m_coefficients;
    // Keeps the publishing side to one writer at a time; the render thread
    // never takes it.
    std::mutex m_publishMutex;
    double m_x1[AUDIO_EFFECT_CHANNELS] = {}, m_x2[AUDIO_EFFECT_CHANNELS] = {};
    double m_y1[AUDIO_EFFECT_CHANNELS] = {}, m_y2[AUDIO_EFFECT_CHANNELS] = {};
};

class HPF2Effect : public BiquadEffect {
public:
    HPF2Effect(const double* parameters, int32_t count) : BiquadEffect(AUDIO_EFFECT_HPF2, parameters, count) {}
};
class LPF2Effect : public BiquadEffect {
public:
    LPF2Effect(const double* parameters, int32_t count) : BiquadEffect(AUDIO_EFFECT_LPF2, parameters, count) {}
};
class PeakEQEffect : public BiquadEffect {
public:
    PeakEQEffect(const double* parameters, int32_t count) : BiquadEffect(AUDIO_EFFECT_PEAK_EQ, parameters, count) {}
};
class HiShelfEffect : public BiquadEffect {
public:
    HiShelfEffect(const double* parameters, int32_t count) : BiquadEffect(AUDIO_EFFECT_HI_SHELF, parameters, count) {}
};
class LoShelfEffect : public BiquadEffect {
public:
    LoShelfEffect(const double* parameters, int32_t count) : BiquadEffect(AUDIO_EFFECT_LO_SHELF, parameters, count) {}
};

constexpr int32_t EQ_BANDS = 8;

class EQEffect : public AudioEffect {
public:
    // parameters: bypass only.
    EQEffect(const double* parameters, int32_t count);
    // Runs every band still alive on the block in order; when bypassed the
    // bands still run (their state moves on) and the input is written back.
    void Process(float* buffer, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, float value) override;
    // Band 0 to 7 refers (weakly) to the effect; false for another index.
    // Takes MixerMutex.
    bool SetBand(int32_t index, const std::shared_ptr<AudioEffect>& effect);
    std::shared_ptr<AudioEffect> Band(int32_t index) const;

private:
    std::weak_ptr<AudioEffect> m_bands[EQ_BANDS];
    AudioBuffer m_dry;
};
