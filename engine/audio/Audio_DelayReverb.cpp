/*
 * Implements three effects that change a block of interleaved samples in place: a delay, a reverb
 * and a tremolo. Each constructor prepares the state and takes its starting values from a
 * parameter array; SetParam later clamps single values and leaves them in ramps, smoothers or
 * atomics for Process to pick up. Process walks the block frame by frame and carries line
 * positions, filter indices and oscillator phases over to the next call, so blocks must come in
 * playing order. Bypass keeps the effect out of the output while that state goes on moving.
 */
#include "audio/Audio_DelayReverb.h"

#include <algorithm>
#include <cmath>

namespace {

// Comb and all-pass lengths in samples of the even channels; the odd ones are
// 23 samples longer, so the two sides of a pair decorrelate.
constexpr int32_t kCombSizes[REVERB_COMBS] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int32_t kAllpassSizes[REVERB_ALLPASSES] = {556, 441, 341, 225};
constexpr int32_t kStereoSpread = 23;
constexpr float kReverbInputGain = 0.015f;
constexpr float kAllpassFeedback = 0.5f;

struct LfoWaveTables {
    float table[LFO_SHAPES][LFO_TABLE_SIZE];
    LfoWaveTables()
    {
        for (int32_t i = 0; i < LFO_TABLE_SIZE; ++i) {
            // x stops at 511/512, so entry 0 follows the last one without a repeated value when
            // Sample wraps round.
            const float x = static_cast<float>(i) / LFO_TABLE_SIZE;
            table[0][i] = 1.0f - x;
            table[1][i] = x;
            table[2][i] = (std::sin(6.2831855f * x - 1.5707964f) + 1.0f) * 0.5f;
            table[3][i] = x < 0.5f ? 0.0f : 1.0f;
            table[4][i] = x < 0.5f ? 2.0f * x : 2.0f - 2.0f * x;
        }
    }
};

// Built on the first oscillator's construction (on the game thread), shared
// by all for the rest of the process.
const LfoWaveTables& WaveTables()
{
    // A function-local static is built once even if threads race for it; later calls only read the
    // tables, so they need no lock.
    static const LfoWaveTables tables;
    return tables;
}

}  // namespace

// --- delay ---

void DelayLine::Resize(int32_t channels, int32_t frames)
{
    // A later Resize leaves the positions as they are, in number and in value.
    if (m_positions.empty()) m_positions.assign(static_cast<size_t>(std::max(channels, 1)), 0);
    AudioBuffer::Resize(channels, frames);
}

DelayEffect::DelayEffect(const double* parameters, int32_t count) : m_rate(AudioEffect_OutputRate())
{
    // At 48000 frames per second this is 240001 frames: the extra one lets the full 5 s, 240000
    // frames, stay a valid distance within the ring.
    m_line.Resize(AudioEffect_OutputChannels(), static_cast<int32_t>(static_cast<double>(m_rate) * 5.0 + 1));
    // Values from count on keep their member defaults: a count of 2 sets bypass and time and
    // leaves feedback at 0.5 and mix at 0.35.
    if (count > 0 && parameters[0] != 0) SetBypass(1.0f);
    if (count > 1) m_time.Reset(AudioEffect_Clamp(static_cast<float>(parameters[1]), 0.0f, 5.0f));
    if (count > 2) m_feedback.Reset(AudioEffect_Clamp(static_cast<float>(parameters[2]), 0.0f, 1.0f));
    if (count > 3) m_mix.Reset(AudioEffect_Clamp(static_cast<float>(parameters[3]), 0.0f, 1.0f));
}

void DelayEffect::SetParam(int32_t index, float value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_time.Set(AudioEffect_Clamp(value, 0.0f, 5.0f)); break;
    case 2: m_feedback.Set(AudioEffect_Clamp(value, 0.0f, 1.0f)); break;
    case 3: m_mix.Set(AudioEffect_Clamp(value, 0.0f, 1.0f)); break;
    default: break;
    }
}

void DelayEffect::Process(float* buffer, int32_t channels, int32_t frames)
{
    float* line = m_line.Data();
    const int32_t lineChannels = m_line.Channels();
    const int32_t length = m_line.Frames();
    int32_t* pos = m_line.Positions().data();
    // Channels beyond the line's (the device gained channels after the
    // effect was made) have no delay: they only take the dry share.
    const int32_t delayed = line ? std::min(channels, lineChannels) : 0;
    const bool bypassed = Bypassed();
    const float rate = static_cast<float>(m_rate);
    // The time ramp's float steps may pass its target by a few frames either
    // way; the read stays within the line (a negative delay would read ahead
    // of the write position, past the line's end).
    const float longest = static_cast<float>(std::max(length - 1, 0));
    for (int32_t f = 0; f < frames; ++f) {
        float* x = buffer + static_cast<int64_t>(f) * channels;
        const float t = m_time.Next();
        const float fb = m_feedback.Next();
        // The ramps step on every frame, bypassed or not, so a change made during bypass has moved
        // on by the time the effect returns.
        const float mixed = m_mix.Next();
        const float m = bypassed ? 0.0f : mixed;
        const float d = std::min(std::max(rate * t, 0.0f), longest);
        // The delay splits into whole frames and a remainder: 0.2 s at 48000 gives k = 9600, and a
        // d of 9600.25 would blend a quarter of the next older frame into the result.
        const int32_t k = static_cast<int32_t>(d);
        const float frac = d - static_cast<float>(k);
        for (int32_t c = 0; c < delayed; ++c) {
            // pos[c] is the frame written last, so r0 lies k frames behind it and r1 one frame
            // older. At the longest delay r1 comes round to pos[c] itself, but frac is 0 there and
            // gives it no weight.
            int32_t r0 = pos[c] - k;
            int32_t r1 = r0 - 1;
            while (r0 < 0) r0 += length;
            while (r1 < 0) r1 += length;
            const float a = line[c + static_cast<int64_t>(r0) * lineChannels];
            const float b = line[c + static_cast<int64_t>(r1) * lineChannels];
            // Moves on only after both reads, so that the new sample overwrites the oldest frame
            // and not one still needed for y.
            pos[c] = (pos[c] + 1) % length;
            const float y = a + (b - a) * frac;
            // Only finite values enter the line: a non-finite one would
            // come back on every pass (0 × infinity is not a number).
            const float w = fb * y + x[c];
            line[c + static_cast<int64_t>(pos[c]) * lineChannels] = std::isfinite(w) ? w : 0.0f;
            x[c] = (1.0f - m) * x[c] + m * y;
        }
        for (int32_t c = delayed; c < channels; ++c) x[c] = (1.0f - m) * x[c];
    }
}

// --- reverb ---

Reverb1Effect::Reverb1Effect(const double* parameters, int32_t count)
{
    for (int32_t c = 0; c < AUDIO_EFFECT_CHANNELS; ++c) {
        const int32_t spread = (c % 2) * kStereoSpread;
        for (int32_t i = 0; i < REVERB_COMBS; ++i)
            m_combs[c * REVERB_COMBS + i].buffer.assign(static_cast<size_t>(kCombSizes[i] + spread), 0.0f);
        for (int32_t i = 0; i < REVERB_ALLPASSES; ++i)
            m_allpasses[c * REVERB_ALLPASSES + i].buffer.assign(static_cast<size_t>(kAllpassSizes[i] + spread), 0.0f);
    }
    if (count > 0 && parameters[0] != 0) SetBypass(1.0f);
    // Goes through SetParam so that the conversion from size to comb feedback stands in one place;
    // damp does the same.
    SetParam(1, AudioEffect_Param(parameters, count, 1, 0.0f));
    SetParam(2, AudioEffect_Param(parameters, count, 2, 0.0f));
    if (count > 3) m_mix.Reset(AudioEffect_Clamp(static_cast<float>(parameters[3]), 0.0f, 1.0f));
}

void Reverb1Effect::SetParam(int32_t index, float value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    // Size 0 gives 0.7, 0.5 gives 0.84 and 1 gives 0.98. Staying below 1 is what makes the tail
    // die away.
    case 1: m_feedback.store(std::min(1.0f, std::max(0.0f, AudioEffect_Clamp(value, 0.0f, 1.0f) * 0.28f + 0.7f)),
                             std::memory_order_relaxed); break;
    case 2: m_damp1.store(std::min(1.0f, std::max(0.0f, AudioEffect_Clamp(value, 0.0f, 1.0f) * 0.4f)),
                          std::memory_order_relaxed); break;
    case 3: m_mix.Set(AudioEffect_Clamp(value, 0.0f, 1.0f)); break;
    default: break;
    }
}

void Reverb1Effect::Process(float* buffer, int32_t channels, int32_t frames)
{
    // The filters exist for AUDIO_EFFECT_CHANNELS channels only; further ones pass through
    // unchanged.
    const int32_t n = std::min(channels, AUDIO_EFFECT_CHANNELS);
    const float feedback = m_feedback.load(std::memory_order_relaxed);
    const float damp1 = m_damp1.load(std::memory_order_relaxed);
    const float damp2 = 1.0f - damp1;
    const bool bypassed = Bypassed();
    bool broken[AUDIO_EFFECT_CHANNELS] = {};
    for (int32_t f = 0; f < frames; ++f) {
        float* x = buffer + static_cast<int64_t>(f) * channels;
        const float mixed = m_mix.Next();
        const float m = bypassed ? 0.0f : mixed;
        for (int32_t c = 0; c < n; ++c) {
            const float in = x[c] * kReverbInputGain;
            float v = 0.0f;
            for (Comb* comb = m_combs + c * REVERB_COMBS, *end = comb + REVERB_COMBS; comb != end; ++comb) {
                float& slot = comb->buffer[static_cast<size_t>(comb->index)];
                // The slot at index holds the sample written one buffer length ago, so the
                // buffer's size is the comb's delay.
                const float out = slot;
                // A one-pole low-pass inside the loop: a higher damp1 dulls the echoes more with
                // each pass. The two weights add up to 1, so damping does not raise the loop's
                // gain.
                comb->store = out * damp2 + comb->store * damp1;
                slot = comb->store * feedback + in;
                if (++comb->index == static_cast<int32_t>(comb->buffer.size())) comb->index = 0;
                v += out;
            }
            // The combs run side by side and are summed, but the all-passes run in series, each
            // taking the v left by the one before. They smear the echoes in time while a constant
            // input keeps its level.
            for (Allpass* ap = m_allpasses + c * REVERB_ALLPASSES, *end = ap + REVERB_ALLPASSES; ap != end; ++ap) {
                float& slot = ap->buffer[static_cast<size_t>(ap->index)];
                const float o = slot;
                slot = o * kAllpassFeedback + v;
                if (++ap->index == static_cast<int32_t>(ap->buffer.size())) ap->index = 0;
                v = o - v;
            }
            // Every comb and all-pass feeds v, so a non-finite value held
            // anywhere in the channel shows here.
            if (!std::isfinite(v)) broken[c] = true;
            x[c] = (1.0f - m) * x[c] + m * v;
        }
    }
    // Clearing waits until the block is done and happens once per channel, as it rewrites 12587
    // floats for an even one.
    for (int32_t c = 0; c < n; ++c)
        if (broken[c]) ClearChannel(c);
}

// Both filter kinds must be emptied, since feedback would keep a non-finite value going round in
// either. The indices may stay: in a buffer of zeros every position is alike.
void Reverb1Effect::ClearChannel(int32_t channel)
{
    for (Comb* comb = m_combs + channel * REVERB_COMBS, *end = comb + REVERB_COMBS; comb != end; ++comb) {
        std::fill(comb->buffer.begin(), comb->buffer.end(), 0.0f);
        comb->store = 0.0f;
    }
    for (Allpass* ap = m_allpasses + channel * REVERB_ALLPASSES, *end = ap + REVERB_ALLPASSES; ap != end; ++ap)
        std::fill(ap->buffer.begin(), ap->buffer.end(), 0.0f);
}

// --- tremolo ---

AudioLfo::AudioLfo() { WaveTables(); }

float AudioLfo::Sample()
{
    const float* table = WaveTables().table[m_shape];
    // SetOffset can leave the phase at exactly 1, when a tiny negative phase plus 1 rounds up. p
    // is then 512, and the modulo below reads entry 0.
    const float p = std::min(1.0f, std::max(m_phase, 0.0f)) * LFO_TABLE_SIZE;
    const int32_t i = static_cast<int32_t>(p);
    const float f = p - static_cast<float>(i);
    const float lo = table[i % LFO_TABLE_SIZE];
    const float hi = table[(i + 1) % LFO_TABLE_SIZE];
    m_phase += m_increment;
    while (m_phase >= 1.0f) m_phase -= 1.0f;
    return lo + (hi - lo) * f;
}

void AudioLfo::SetFreq(float hz)
{
    m_freq = std::min(20.0f, std::max(hz, 0.0f));
    // The share of a cycle per frame: 5 Hz at 48000 is about 0.000104, or 9600 frames a cycle.
    m_increment = m_freq / static_cast<float>(m_rate);
}

// Works from the kept frequency, so SetFreq and SetRate may be called in either order.
void AudioLfo::SetRate(int32_t framesPerSecond)
{
    m_rate = framesPerSecond;
    m_increment = m_freq / static_cast<float>(framesPerSecond);
}

void AudioLfo::SetOffset(float offset)
{
    const float o = std::min(1.0f, std::max(offset, 0.0f));
    // Shifts the running phase by the change alone, without restarting the cycle: from offset 0.25
    // to 0.75, a phase of 0.6 becomes 1.1 and wraps to 0.1.
    m_phase += o - m_offset;
    m_offset = o;
    while (m_phase >= 1.0f) m_phase -= 1.0f;
    while (m_phase < 0.0f) m_phase += 1.0f;
}

void AudioLfo::SetShape(int32_t shape) { m_shape = std::min(LFO_SHAPES - 1, std::max(shape, 0)); }

TremoloEffect::TremoloEffect(const double* parameters, int32_t count)
{
    if (count > 0 && parameters[0] != 0) SetBypass(1.0f);
    for (int32_t i = 1; i <= 4 && i < count; ++i) SetParam(i, static_cast<float>(parameters[i]));
    // SetParam moved only the target; this starts the intensity there instead of letting it glide
    // from its default.
    m_intensity.Reset(m_intensity.target.load(std::memory_order_relaxed));
    ApplySettings();
    for (AudioLfo& lfo : m_lfos) lfo.SetRate(AudioEffect_OutputRate());
}

void TremoloEffect::SetParam(int32_t index, float value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_freq.store(AudioEffect_Clamp(value, 0.0f, 20.0f), std::memory_order_relaxed); break;
    case 2: m_intensity.SetTarget(AudioEffect_Clamp(value, 0.0f, 1.0f)); break;
    case 3: m_offset.store(AudioEffect_Clamp(value, 0.0f, 1.0f), std::memory_order_relaxed); break;
    // The cast drops the fraction, so 2.9 selects shape 2.
    case 4: m_shape.store(static_cast<int32_t>(AudioEffect_Clamp(value, 0.0f, 4.0f)), std::memory_order_relaxed); break;
    default: break;
    }
}

void TremoloEffect::ApplySettings()
{
    // Each setter is idempotent for an unchanged value (the offset moves the
    // phase by the difference only), so applying them every block is exact.
    const float freq = m_freq.load(std::memory_order_relaxed);
    const float offset = m_offset.load(std::memory_order_relaxed);
    const int32_t shape = m_shape.load(std::memory_order_relaxed);
    for (int32_t c = 0; c < AUDIO_EFFECT_CHANNELS; ++c) {
        m_lfos[c].SetFreq(freq);
        m_lfos[c].SetShape(shape);
        // Even channels stay at offset 0. With 0.5 the odd ones run half a cycle apart, so a
        // triangle is loudest on one side while quietest on the other.
        if (c % 2 == 1) m_lfos[c].SetOffset(offset);
    }
}

void TremoloEffect::Process(float* buffer, int32_t channels, int32_t frames)
{
    ApplySettings();
    const int32_t n = std::min(channels, AUDIO_EFFECT_CHANNELS);
    const bool bypassed = Bypassed();
    for (int32_t f = 0; f < frames; ++f) {
        float* x = buffer + static_cast<int64_t>(f) * channels;
        const float g = m_intensity.Next();
        for (int32_t c = 0; c < n; ++c) {
            // Sampled even when bypassed, because Sample is what advances the phase.
            const float s = m_lfos[c].Sample();
            // The gain is 1 - g + s * g: at intensity 0.5 it swings between 0.5 and 1, at
            // intensity 1 down to silence.
            if (!bypassed) x[c] = (1.0f - g) * x[c] + x[c] * s * g;
        }
    }
}
