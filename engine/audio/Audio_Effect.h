// The effect interface every bus effect implements, the interleaved float
// buffer that buses and effects keep their blocks in, and the plain gain
// effect (also each bus's own gain). Parameters are numbered from 0, which is
// always bypass; they are set on the game thread while the render thread
// processes, each as one atomic value.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

// The effect kinds as scripts number them.
enum AudioEffectKind : int32_t {
    AUDIO_EFFECT_BITCRUSHER, AUDIO_EFFECT_DELAY, AUDIO_EFFECT_GAIN, AUDIO_EFFECT_HPF2, AUDIO_EFFECT_LPF2,
    AUDIO_EFFECT_REVERB1, AUDIO_EFFECT_TREMOLO, AUDIO_EFFECT_PEAK_EQ, AUDIO_EFFECT_HI_SHELF, AUDIO_EFFECT_LO_SHELF,
    AUDIO_EFFECT_EQ, AUDIO_EFFECT_COMPRESSOR, AUDIO_EFFECT_KIND_COUNT
};

// Per-channel effect state is kept for this many channels; a block with more
// is treated as having this many.
constexpr int32_t AUDIO_EFFECT_CHANNELS = 8;

class AudioBuffer {
public:
    AudioBuffer() = default;
    virtual ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // Sets the present size and clears it; a dimension below 1 counts as 1.
    // Reallocates only when either dimension exceeds what is allocated.
    virtual void Resize(int32_t channels, int32_t frames);
    float* Data() { return m_data; }
    int32_t Channels() const { return m_channels; }
    int32_t Frames() const { return m_frames; }
    // 0 outside the present size.
    float Get(int32_t channel, int32_t frame) const;
    // Ignored outside the present size.
    void Set(int32_t channel, int32_t frame, float value);

private:
    float* m_data = nullptr;
    int32_t m_allocatedChannels = 0;
    int32_t m_allocatedFrames = 0;
    int32_t m_channels = 0;
    int32_t m_frames = 0;
};

class AudioEffect {
public:
    AudioEffect();
    virtual ~AudioEffect() = default;
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Processes channels x frames interleaved samples in place.
    virtual void Process(float* buffer, int32_t channels, int32_t frames) = 0;
    virtual void SetParam(int32_t index, float value) = 0;
    int32_t Id() const { return m_id; }
    bool Bypassed() const { return m_bypass.load(std::memory_order_relaxed); }

protected:
    // Parameter 0 of every effect: bypassed unless the value is exactly 0 (a
    // value that is not a number bypasses).
    void SetBypass(float value);

private:
    int32_t m_id;
    std::atomic<bool> m_bypass{false};
};

// [lo, hi] as every effect parameter is clamped: not-a-number becomes lo.
float AudioEffect_Clamp(float value, float lo, float hi);

constexpr float AUDIO_GAIN_MAX = 3.4028235e38f;

// The output device's frame rate and channel count as effects see them
// (48000 and 2 without a device).
int32_t AudioEffect_OutputRate();
int32_t AudioEffect_OutputChannels();
// The upper bound of a frequency parameter: half the output rate, at most 20 kHz.
float AudioEffect_MaxFrequency();

// A smoothed parameter: once per frame, before use, current moves by 1 - a of
// the way to the target (a = e^(-2 pi / 240)). The game thread sets the
// target; current belongs to the render thread.
struct AudioSmoother {
    explicit AudioSmoother(float value) : target(value), current(value) {}
    void SetTarget(float value) { target.store(value, std::memory_order_relaxed); }
    // Target and current alike (at construction).
    void Reset(float value)
    {
        target.store(value, std::memory_order_relaxed);
        current = value;
    }
    float Next()
    {
        current = oneMinusA * target.load(std::memory_order_relaxed) + a * current;
        return current;
    }

    std::atomic<float> target;
    float a = std::exp(-0.026179938f);
    float oneMinusA = 1.0f - a;
    float current;
};

// A ramped parameter: a new value is reached linearly over 720 frames. The
// game thread stores the target and counts the request; the render thread
// starts the ramp from where it is when it sees a new request, so the
// counter and step are never written by two threads. The ramp ends on the
// target it read when it started: a target stored later, whose request is
// not yet seen, waits for its own ramp instead of being jumped to.
struct AudioRamp {
    static constexpr int32_t LENGTH = 720;
    explicit AudioRamp(float value) : target(value), current(value), end(value) {}
    void Set(float value)
    {
        target.store(value, std::memory_order_relaxed);
        requests.fetch_add(1, std::memory_order_release);
    }
    // Current = target, no ramp running (at construction).
    void Reset(float value)
    {
        target.store(value, std::memory_order_relaxed);
        current = value;
        end = value;
        step = 0.0f;
        counter = 0;
        seen = requests.load(std::memory_order_relaxed);
    }
    float Next()
    {
        const uint32_t r = requests.load(std::memory_order_acquire);
        if (r != seen) {
            seen = r;
            counter = LENGTH;
            end = target.load(std::memory_order_relaxed);
            step = (end - current) / static_cast<float>(LENGTH);
        }
        if (counter <= 0) {
            current = end;
            step = 0.0f;
            counter = 0;
        } else {
            --counter;
            current += step;
        }
        return current;
    }

    std::atomic<float> target;
    std::atomic<uint32_t> requests{0};
    float current;
    // The target the running (or last) ramp goes to.
    float end;
    float step = 0.0f;
    int32_t counter = 0;
    uint32_t seen = 0;
};

// parameters[i] as a float when the array has it, else the fallback.
inline float AudioEffect_Param(const double* parameters, int32_t count, int32_t index, float fallback)
{
    return parameters && index < count ? static_cast<float>(parameters[index]) : fallback;
}

class GainEffect : public AudioEffect {
public:
    GainEffect() = default;
    // parameters[0] bypass, parameters[1] gain.
    GainEffect(const double* parameters, int32_t count);
    void Process(float* buffer, int32_t channels, int32_t frames) override;
    void SetParam(int32_t index, float value) override;
    float Gain() const { return m_gain.load(std::memory_order_relaxed); }

private:
    std::atomic<float> m_gain{1.0f};
};
