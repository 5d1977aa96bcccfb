// Effects that work in time: an interpolating delay line with feedback, a
// reverberator of eight damped comb filters and four all-passes per channel,
// and a tremolo driven by one low-frequency oscillator per channel. Lines,
// filter buffers and oscillators are made once, at construction; processing
// never allocates, and all of them keep running while bypassed.
#pragma once

#include <vector>

#include "audio/Audio_Effect.h"

// An AudioBuffer with one write position per channel.
class DelayLine : public AudioBuffer {
public:
    // The positions are made (zero) on first use; the line keeps them.
    void Resize(int32_t channels, int32_t frames) override;
    std::vector<int32_t>& Positions() { return m_positions; }

private:
    std::vector<int32_t> m_positions;
};

class DelayEffect : public AudioEffect {
public:
    // parameters: bypass, time (0 to 5 s), feedback (0 to 1), mix (0 to 1);
    // the line holds 5 s + 1 frame at the output rate for the output's channels.
    DelayEffect(const double* parameters, int32_t count);
    void Process(float* buffer, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, float value) override;

private:
    AudioRamp m_time{0.2f};
    AudioRamp m_feedback{0.5f};
    AudioRamp m_mix{0.35f};
    DelayLine m_line;
    int32_t m_rate;
};

constexpr int32_t REVERB_COMBS = 8;
constexpr int32_t REVERB_ALLPASSES = 4;

class Reverb1Effect : public AudioEffect {
public:
    // parameters: bypass, size (0 to 1), damp (0 to 1), mix (0 to 1).
    Reverb1Effect(const double* parameters, int32_t count);
    void Process(float* buffer, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, float value) override;
    // What every comb uses: feedback = size x 0.28 + 0.7, damp1 = damp x 0.4.
    float CombFeedback() const { return m_feedback.load(std::memory_order_relaxed); }
    float CombDamp() const { return m_damp1.load(std::memory_order_relaxed); }

private:
    // Silences the channel's combs and all-passes after a non-finite value.
    void ClearChannel(int32_t channel);
    struct Comb {
        float store = 0;
        std::vector<float> buffer;
        int32_t index = 0;
    };
    struct Allpass {
        std::vector<float> buffer;
        int32_t index = 0;
    };

    std::atomic<float> m_feedback{0.7f};
    std::atomic<float> m_damp1{0.0f};
    AudioRamp m_mix{0.35f};
    Comb m_combs[AUDIO_EFFECT_CHANNELS * REVERB_COMBS];
    Allpass m_allpasses[AUDIO_EFFECT_CHANNELS * REVERB_ALLPASSES];
};

constexpr int32_t LFO_SHAPES = 5;
constexpr int32_t LFO_TABLE_SIZE = 512;

// A table oscillator: shape 0 falling ramp, 1 rising ramp, 2 sine from 0, 3
// square (0 then 1), 4 triangle, all between 0 and 1.
class AudioLfo {
public:
    AudioLfo();
    // The value at the present phase, linearly between table entries; then
    // the phase advances by one frame.
    float Sample();
    void SetFreq(float hz);
    void SetRate(int32_t framesPerSecond);
    void SetOffset(float offset);
    void SetShape(int32_t shape);
    float Phase() const { return m_phase; }

private:
    int32_t m_rate = 48000;
    int32_t m_shape = 0;
    float m_freq = 1.0f;
    float m_phase = 0.0f;
    float m_increment = 0.0f;
    float m_offset = 0.0f;
};

class TremoloEffect : public AudioEffect {
public:
    // parameters: bypass, rate (0 to 20 Hz), intensity (0 to 1), offset (0 to
    // 1, right-hand channels only), shape (0 to 4).
    TremoloEffect(const double* parameters, int32_t count);
    void Process(float* buffer, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, float value) override;

private:
    // Rate, offset and shape reach the oscillators (render-thread state) at
    // the start of the next block.
    void ApplySettings();

    AudioSmoother m_intensity{1.0f};
    std::atomic<float> m_freq{5.0f};
    std::atomic<float> m_offset{0.0f};
    std::atomic<int32_t> m_shape{0};
    AudioLfo m_lfos[AUDIO_EFFECT_CHANNELS];
};
