// The effect interface every bus effect implements, the interleaved float
// buffer that buses and effects keep their blocks in, and the plain gain
// effect (also each bus's own gain). Parameters are numbered from 0, which is
// always bypass; they are set on the game thread while the render thread
// processes, each as one atomic value.
#pragma once

#include <atomic>
#include <cstdint>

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
