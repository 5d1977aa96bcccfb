// Effects on the level and resolution of the signal: a feed-forward
// compressor whose envelope (in decibels above the threshold) is shared by all
// channels, and a bit-crusher that holds samples for several frames and
// quantises them to a reduced bit depth, blended with the dry signal.
#pragma once

#include "audio/Audio_Effect.h"

// The compressor's attack/release follower: coefficients e^(-1 / (rate x time)),
// recomputed only when a time changes.
struct EnvelopeFollower {
    void Setup(float attackTime, float releaseTime);
    void SetAttack(float time);
    void SetRelease(float time);
    float Step(float input, float previous) const
    {
        return input + (input > previous ? attackCoefficient : releaseCoefficient) * (previous - input);
    }

    float attackCoefficient = 0, attackRate = 48000, releaseCoefficient = 0, releaseRate = 48000;
    float attackTime = 0, releaseTime = 0;
};

class CompressorEffect : public AudioEffect {
public:
    // parameters: bypass, ingain, threshold, ratio, attack, release, outgain.
    CompressorEffect(const double* parameters, int32_t count);
    void Process(float* buffer, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, float value) override;
    float Envelope() const { return m_envelope; }

private:
    AudioSmoother m_inGain{1.0f};
    std::atomic<float> m_threshold{0.125f}, m_ratio{4.0f}, m_attack{0.05f}, m_release{0.25f};
    AudioSmoother m_outGain{1.0f};
    float m_envelope = 0.0f;
    EnvelopeFollower m_follower;
};

class BitcrusherEffect : public AudioEffect {
public:
    // parameters: bypass, gain, factor, resolution, mix.
    BitcrusherEffect(const double* parameters, int32_t count);
    void Process(float* buffer, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, float value) override;

private:
    AudioSmoother m_gain{1.0f};
    std::atomic<int32_t> m_factor{20}, m_resolution{8};
    AudioRamp m_mix{0.8f};
    float m_held[AUDIO_EFFECT_CHANNELS] = {};
    int32_t m_holdCounter = 0;
};
