/*
 * Gives the effects their common ground: numbered identities, a clamp for parameters, limits read
 * from the current output device, and zeroed sample storage. GainEffect builds on these, passing
 * its constructor value through SetParam so that both paths clamp alike. Process then reads the
 * stored gain atomically, without a lock.
 */
#include "audio/Audio_Effect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/AL.h"
#include "audio/AL_Device.h"

namespace {

std::atomic<int32_t> s_nextEffectId{0};

}  // namespace

AudioBuffer::~AudioBuffer() { free(m_data); }

void AudioBuffer::Resize(int32_t channels, int32_t frames)
{
    if (channels < 1) channels = 1;
    if (frames < 1) frames = 1;
    // Each dimension is checked by itself, so a block that would fit by total size can still
    // reallocate: after 2 x 1024, a request for 8 x 256 does. A failed allocation leaves m_data
    // null, which makes the next call try again.
    if (channels > m_allocatedChannels || frames > m_allocatedFrames || !m_data) {
        free(m_data);
        m_data = static_cast<float*>(calloc(static_cast<size_t>(channels) * static_cast<size_t>(frames), sizeof(float)));
        m_allocatedChannels = channels;
        m_allocatedFrames = frames;
    }
    m_channels = channels;
    m_frames = frames;
    if (m_data) memset(m_data, 0, static_cast<size_t>(channels) * static_cast<size_t>(frames) * sizeof(float));
}

float AudioBuffer::Get(int32_t channel, int32_t frame) const
{
    if (!m_data || channel < 0 || frame < 0 || channel >= m_channels || frame >= m_frames) return 0.0f;
    // Frames are packed by the present channel count, not the allocated one: in stereo, channel 1
    // of frame 3 is sample 7.
    return m_data[channel + frame * m_channels];
}

void AudioBuffer::Set(int32_t channel, int32_t frame, float value)
{
    if (!m_data || channel < 0 || frame < 0 || channel >= m_channels || frame >= m_frames) return;
    m_data[channel + frame * m_channels] = value;
}

AudioEffect::AudioEffect() : m_id(s_nextEffectId.fetch_add(1)) {}

void AudioEffect::SetBypass(float value) { m_bypass.store(!(value == 0.0f), std::memory_order_relaxed); }

float AudioEffect_Clamp(float value, float lo, float hi)
{
    const float v = value > hi ? hi : value;
    // Not-a-number fails both comparisons and so ends as lo; testing v < lo instead would let it
    // through.
    return v > lo ? v : lo;
}

namespace {

const ALCdevice_struct* OutputDevice()
{
    ALCcontext* c = alcGetCurrentContext();
    return c ? alcGetContextsDevice(c) : nullptr;
}

}  // namespace

int32_t AudioEffect_OutputRate()
{
    const ALCdevice_struct* d = OutputDevice();
    return d && d->frequency > 0 ? static_cast<int32_t>(d->frequency) : 48000;
}

int32_t AudioEffect_OutputChannels()
{
    const ALCdevice_struct* d = OutputDevice();
    return d && d->channels > 0 ? static_cast<int32_t>(d->channels) : 2;
}

float AudioEffect_MaxFrequency() { return std::min(static_cast<float>(AudioEffect_OutputRate()) * 0.5f, 20000.0f); }

GainEffect::GainEffect(const double* parameters, int32_t count)
{
    if (count > 0 && parameters[0] != 0) SetBypass(1.0f);
    if (count > 1) SetParam(1, static_cast<float>(parameters[1]));
}

void GainEffect::Process(float* buffer, int32_t channels, int32_t frames)
{
    if (Bypassed()) return;
    // Read once, so a change made during the block waits for the next one.
    const float gain = Gain();
    const int64_t count = static_cast<int64_t>(channels) * frames;
    for (int64_t i = 0; i < count; ++i) buffer[i] *= gain;
}

void GainEffect::SetParam(int32_t index, float value)
{
    if (index == 0) SetBypass(value);
    else if (index == 1) m_gain.store(AudioEffect_Clamp(value, 0.0f, AUDIO_GAIN_MAX), std::memory_order_relaxed);
}
