/*
 * Implements a compressor and a bitcrusher that change interleaved samples in place, plus the
 * set-up of the envelope follower behind the compressor. SetParam clamps values into atomics,
 * ramps and smoothers, and Process reads them from there. The compressor measures one peak per
 * frame over its channels, smooths its excess over the threshold in decibels and turns that into a
 * gain. The bitcrusher holds a sample for several frames and rounds it to a coarse grid. Envelope,
 * held samples and hold counter last from block to block, so blocks must come in order.
 */
#include "audio/Audio_Dynamics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Raised to the power of rate * time, the coefficient is 1/e, about 0.37. For 0.05 s at 48000 that
// is 2400 frames and a coefficient near 0.99958.
float FollowerCoefficient(float rate, float time) { return std::exp(-1.0f / (rate * time)); }

}  // namespace

// Must run before SetAttack and SetRelease, which reuse the rate stored here.
void EnvelopeFollower::Setup(float attack, float release)
{
    const float rate = static_cast<float>(AudioEffect_OutputRate());
    attackRate = releaseRate = rate;
    attackCoefficient = FollowerCoefficient(rate, attack);
    releaseCoefficient = FollowerCoefficient(rate, release);
    attackTime = attack;
    releaseTime = release;
}

void EnvelopeFollower::SetAttack(float time)
{
    // Process calls this for every block; the early return spares the exponential while the time
    // is unchanged.
    if (time == attackTime) return;
    attackCoefficient = FollowerCoefficient(attackRate, time);
    attackTime = time;
}

void EnvelopeFollower::SetRelease(float time)
{
    if (time == releaseTime) return;
    releaseCoefficient = FollowerCoefficient(releaseRate, time);
    releaseTime = time;
}

CompressorEffect::CompressorEffect(const double* parameters, int32_t count)
{
    // Gives the follower its rate and first times. Attack and release from the parameters go to
    // the atomics and reach it with the first Process.
    m_follower.Setup(0.05f, 0.25f);
    if (count > 0 && parameters[0] != 0) SetBypass(1.0f);
    for (int32_t i = 2; i <= 5 && i < count; ++i) SetParam(i, static_cast<float>(parameters[i]));
    // The gains start settled: current = target.
    if (count > 1) m_inGain.Reset(AudioEffect_Clamp(static_cast<float>(parameters[1]), 0.0f, AUDIO_GAIN_MAX));
    if (count > 6) m_outGain.Reset(AudioEffect_Clamp(static_cast<float>(parameters[6]), 0.0f, AUDIO_GAIN_MAX));
}

void CompressorEffect::SetParam(int32_t index, float value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_inGain.SetTarget(AudioEffect_Clamp(value, 0.0f, AUDIO_GAIN_MAX)); break;
    // The lower limit, -60 dB, keeps the logarithm in Process finite.
    case 2: m_threshold.store(AudioEffect_Clamp(value, 0.001f, 1.0f), std::memory_order_relaxed); break;
    // A ratio of at least 1 means the computed gain can reduce the level but not raise it.
    case 3: m_ratio.store(AudioEffect_Clamp(value, 1.0f, AUDIO_GAIN_MAX), std::memory_order_relaxed); break;
    case 4: m_attack.store(AudioEffect_Clamp(value, 0.001f, 0.1f), std::memory_order_relaxed); break;
    case 5: m_release.store(AudioEffect_Clamp(value, 0.01f, 1.0f), std::memory_order_relaxed); break;
    case 6: m_outGain.SetTarget(AudioEffect_Clamp(value, 0.0f, AUDIO_GAIN_MAX)); break;
    default: break;
    }
}

void CompressorEffect::Process(float* buffer, int32_t channels, int32_t frames)
{
    const int32_t n = std::min(channels, AUDIO_EFFECT_CHANNELS);
    const float threshold = static_cast<float>(20.0 * std::log10(static_cast<double>(m_threshold.load(std::memory_order_relaxed))));
    const float ratio = m_ratio.load(std::memory_order_relaxed);
    // The follower takes the times from the next frame on; per block is the
    // same as per frame for a value that changes between blocks.
    m_follower.SetAttack(m_attack.load(std::memory_order_relaxed));
    m_follower.SetRelease(m_release.load(std::memory_order_relaxed));
    const bool bypassed = Bypassed();
    float t[AUDIO_EFFECT_CHANNELS];
    for (int32_t f = 0; f < frames; ++f) {
        float* x = buffer + static_cast<int64_t>(f) * channels;
        const float g = m_inGain.Next();
        float peak = 0.0f;
        for (int32_t c = 0; c < n; ++c) {
            t[c] = x[c] * g;
            // One peak for all channels gives them the same reduction, so the balance between left
            // and right does not shift.
            peak = std::max(peak, std::fabs(t[c]));
        }
        // An infinite peak counts as the largest float, so the envelope
        // stays finite and decays again.
        peak = std::min(peak, std::numeric_limits<float>::max());
        // Silence gives minus infinity here, which the max below turns into an excess of 0.
        const float over = static_cast<float>(20.0 * std::log10(static_cast<double>(peak))) - threshold;
        m_envelope = m_follower.Step(std::max(over, 0.0f), m_envelope);
        // The envelope has already been updated, so it fits the present level when bypass ends.
        if (bypassed) continue;
        // An excess of 12 dB at ratio 4 should leave 3 dB: 12 / 4 - 12 = -9 dB, a factor of about
        // 0.355.
        const float reduction =
            static_cast<float>(std::pow(10.0, static_cast<double>(m_envelope / ratio - m_envelope) / 20.0));
        const float o = m_outGain.Next();
        for (int32_t c = 0; c < n; ++c) x[c] = t[c] * reduction * o;
    }
}

BitcrusherEffect::BitcrusherEffect(const double* parameters, int32_t count)
{
    if (count > 0 && parameters[0] != 0) SetBypass(1.0f);
    if (count > 1) m_gain.Reset(AudioEffect_Clamp(static_cast<float>(parameters[1]), 0.0f, AUDIO_GAIN_MAX));
    for (int32_t i = 2; i <= 3 && i < count; ++i) SetParam(i, static_cast<float>(parameters[i]));
    if (count > 4) m_mix.Reset(AudioEffect_Clamp(static_cast<float>(parameters[4]), 0.0f, 1.0f));
}

void BitcrusherEffect::SetParam(int32_t index, float value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_gain.SetTarget(AudioEffect_Clamp(value, 0.0f, AUDIO_GAIN_MAX)); break;
    case 2: m_factor.store(static_cast<int32_t>(AudioEffect_Clamp(value, 1.0f, 100.0f)), std::memory_order_relaxed); break;
    // At least 2 bits: with 1, e would be 1 and positive samples would be divided by e - 1 = 0.
    case 3: m_resolution.store(static_cast<int32_t>(AudioEffect_Clamp(value, 2.0f, 16.0f)), std::memory_order_relaxed); break;
    case 4: m_mix.Set(AudioEffect_Clamp(value, 0.0f, 1.0f)); break;
    default: break;
    }
}

void BitcrusherEffect::Process(float* buffer, int32_t channels, int32_t frames)
{
    const int32_t n = std::min(channels, AUDIO_EFFECT_CHANNELS);
    const bool bypassed = Bypassed();
    for (int32_t f = 0; f < frames; ++f) {
        float* x = buffer + static_cast<int64_t>(f) * channels;
        const float g = m_gain.Next();
        const float m = m_mix.Next();
        // Half the range of a signed integer: 8 bits give 128, so 127 steps above zero and 128
        // below.
        const int32_t e = static_cast<int32_t>(std::pow(2.0, m_resolution.load(std::memory_order_relaxed) - 1));
        for (int32_t c = 0; c < n; ++c) {
            // All channels take a new sample on the same frame; with factor 4 that is every fourth
            // one, and the frames between repeat it.
            if (m_holdCounter == 0) m_held[c] = std::max(-1.0f, std::min(1.0f, g * x[c]));
            if (bypassed) continue;
            const float levels = static_cast<float>(m_held[c] > 0 ? e - 1 : e);
            // At 8 bits 0.5 becomes 63.5, rounds to 64 and ends as 64/127, about 0.504. Rounding
            // it again on the held frames changes nothing, as it already lies on a step.
            m_held[c] = std::round(levels * m_held[c]) / levels;
            x[c] = (1.0f - m) * x[c] + m * m_held[c];
        }
        // Runs on across blocks, so a hold may span two of them. The modulo also brings the
        // counter below a factor that was just lowered.
        m_holdCounter = (m_holdCounter + 1) % std::max(1, m_factor.load(std::memory_order_relaxed));
    }
}
