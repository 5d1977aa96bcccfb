#include "audio/Audio_Filters.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>

#include "audio/Audio_State.h"

namespace {

// The highest frequency the coefficients are computed for, as a share of the
// output rate. At half the rate the poles sit on the unit circle, and float
// rounding puts one outside it: the filter rings up on its own within
// seconds. Below about 43.5 kHz this holds a capped frequency short of that
// edge; at 44.1 kHz and above the 20 kHz cap comes first.
constexpr float kBiquadMaxFrequencyRatio = 0.46f;

}  // namespace

void BiquadCoefficientSets::Publish(const BiquadCoefficients& coefficients)
{
    m_sets[m_writeSlot] = coefficients;
    // Release: the set is complete before the reader can take its slot;
    // acquire: the slot got back is one the reader has let go of.
    m_writeSlot = m_middle.exchange(m_writeSlot | kFresh, std::memory_order_acq_rel) & kSlotMask;
}

const BiquadCoefficients& BiquadCoefficientSets::Acquire()
{
    // Only the reader clears kFresh, so a set seen as fresh here is still
    // there at the exchange (or a newer one is).
    if (m_middle.load(std::memory_order_relaxed) & kFresh)
        m_readSlot = m_middle.exchange(m_readSlot, std::memory_order_acq_rel) & kSlotMask;
    return m_sets[m_readSlot];
}

BiquadEffect::BiquadEffect(AudioEffectKind kind, const double* parameters, int32_t count) : m_kind(kind)
{
    if (count > 0 && parameters[0] != 0) SetBypass(1.0f);
    const int32_t last = kind == AUDIO_EFFECT_HPF2 || kind == AUDIO_EFFECT_LPF2 ? 2 : 3;
    for (int32_t i = 1; i <= last && i < count; ++i) SetParam(i, static_cast<float>(parameters[i]));
    Recompute();
}

void BiquadEffect::SetParam(int32_t index, float value)
{
    const bool hasGain = m_kind != AUDIO_EFFECT_HPF2 && m_kind != AUDIO_EFFECT_LPF2;
    if (index == 0) SetBypass(value);
    else if (index == 1) m_freq.store(AudioEffect_Clamp(value, 10.0f, AudioEffect_MaxFrequency()), std::memory_order_relaxed);
    else if (index == 2) m_q.store(AudioEffect_Clamp(value, 1.0f, 100.0f), std::memory_order_relaxed);
    else if (index == 3 && hasGain) m_gain.store(AudioEffect_Clamp(value, 0.000001f, AUDIO_GAIN_MAX), std::memory_order_relaxed);
    else return;
    if (index > 0) Recompute();
}

void BiquadEffect::Recompute()
{
    std::lock_guard<std::mutex> lock(m_publishMutex);
    const float rate = static_cast<float>(AudioEffect_OutputRate());
    const float w0 = 6.2831855f * std::min(Frequency(), rate * kBiquadMaxFrequencyRatio) / rate;
    const float cs = std::cos(w0);
    const float sn = std::sin(w0);
    const float alpha = sn / (2.0f * Q());
    const float A = std::sqrt(Gain());
    const float beta = 2.0f * std::sqrt(A) * alpha;
    // The sums and products below are taken in double: at the largest gains
    // a shelf's A × (A + 1) exceeds the float range although every
    // coefficient divided by a0 fits.
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    const double Ad = A, csd = cs, alphad = alpha, betad = beta;
    switch (m_kind) {
    case AUDIO_EFFECT_LPF2:
        b0 = (1 - csd) / 2, b1 = 1 - csd, b2 = (1 - csd) / 2;
        a0 = 1 + alphad, a1 = -2 * csd, a2 = 1 - alphad;
        break;
    case AUDIO_EFFECT_HPF2:
        b0 = (1 + csd) / 2, b1 = -(1 + csd), b2 = (1 + csd) / 2;
        a0 = 1 + alphad, a1 = -2 * csd, a2 = 1 - alphad;
        break;
    case AUDIO_EFFECT_PEAK_EQ:
        b0 = 1 + alphad * Ad, b1 = -2 * csd, b2 = 1 - alphad * Ad;
        a0 = 1 + alphad / Ad, a1 = -2 * csd, a2 = 1 - alphad / Ad;
        break;
    case AUDIO_EFFECT_LO_SHELF:
        b0 = Ad * ((Ad + 1) - (Ad - 1) * csd + betad), b1 = 2 * Ad * ((Ad - 1) - (Ad + 1) * csd);
        b2 = Ad * ((Ad + 1) - (Ad - 1) * csd - betad);
        a0 = (Ad + 1) + (Ad - 1) * csd + betad, a1 = -2 * ((Ad - 1) + (Ad + 1) * csd), a2 = (Ad + 1) + (Ad - 1) * csd - betad;
        break;
    case AUDIO_EFFECT_HI_SHELF:
        b0 = Ad * ((Ad + 1) + (Ad - 1) * csd + betad), b1 = -2 * Ad * ((Ad - 1) + (Ad + 1) * csd);
        b2 = Ad * ((Ad + 1) + (Ad - 1) * csd - betad);
        a0 = (Ad + 1) - (Ad - 1) * csd + betad, a1 = 2 * ((Ad - 1) - (Ad + 1) * csd), a2 = (Ad + 1) - (Ad - 1) * csd - betad;
        break;
    default:
        break;
    }
    // Published as one set: a block that starts while a parameter changes
    // runs on the old set or the new one, never on a mix of the two (which
    // may be unstable).
    m_coefficients.Publish({b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0});
}

void BiquadEffect::Process(float* buffer, int32_t channels, int32_t frames)
{
    const int32_t n = std::min(channels, AUDIO_EFFECT_CHANNELS);
    const BiquadCoefficients& k = m_coefficients.Acquire();
    const double b0 = k.b0, b1 = k.b1, b2 = k.b2, a1 = k.a1, a2 = k.a2;
    const bool bypassed = Bypassed();
    for (int32_t c = 0; c < n; ++c) {
        double x1 = m_x1[c], x2 = m_x2[c], y1 = m_y1[c], y2 = m_y2[c];
        float* p = buffer + c;
        for (int32_t f = 0; f < frames; ++f, p += channels) {
            const double x = *p;
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            if (!bypassed) *p = static_cast<float>(y);
        }
        // A non-finite sample (or coefficients that overflowed) would stay in
        // the recursion for good, and so would an output past the float range
        // (heard as infinity); the channel starts over from silence.
        if (!std::isfinite(x1) || !std::isfinite(x2) || !(std::fabs(y1) <= FLT_MAX) || !(std::fabs(y2) <= FLT_MAX))
            x1 = x2 = y1 = y2 = 0.0;
        m_x1[c] = x1, m_x2[c] = x2, m_y1[c] = y1, m_y2[c] = y2;
    }
}

EQEffect::EQEffect(const double* parameters, int32_t count)
{
    if (count > 0 && parameters[0] != 0) SetBypass(1.0f);
}

void EQEffect::SetParam(int32_t index, float value)
{
    if (index == 0) SetBypass(value);
}

bool EQEffect::SetBand(int32_t index, const std::shared_ptr<AudioEffect>& effect)
{
    if (index < 0 || index >= EQ_BANDS) return false;
    std::lock_guard<std::mutex> lock(MixerMutex);
    m_bands[index] = effect;
    return true;
}

std::shared_ptr<AudioEffect> EQEffect::Band(int32_t index) const
{
    return index >= 0 && index < EQ_BANDS ? m_bands[index].lock() : nullptr;
}

void EQEffect::Process(float* buffer, int32_t channels, int32_t frames)
{
    const int32_t n = std::min(channels, AUDIO_EFFECT_CHANNELS);
    // The dry copy keeps the block's layout (channels wide) so that it can be
    // written back as one piece; it grows only when a block is larger.
    m_dry.Resize(channels, frames);
    const size_t samples = static_cast<size_t>(channels) * static_cast<size_t>(frames);
    if (m_dry.Data()) memcpy(m_dry.Data(), buffer, samples * sizeof(float));
    for (const std::weak_ptr<AudioEffect>& weak : m_bands)
        if (const std::shared_ptr<AudioEffect> band = weak.lock()) band->Process(buffer, n, frames);
    if (Bypassed() && m_dry.Data()) memcpy(buffer, m_dry.Data(), samples * sizeof(float));
}
