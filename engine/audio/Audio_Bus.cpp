#include "audio/Audio_Bus.h"

#include <mutex>

#include "audio/Mixer.h"

CAudioBusManager* g_pAudioBusManager = nullptr;

namespace {

std::atomic<int32_t> s_nextBusId{0};

}  // namespace

CAudioBus::CAudioBus() : m_id(s_nextBusId.fetch_add(1)) {}

void CAudioBus::SetEffect(int32_t slot, std::shared_ptr<AudioEffect> effect)
{
    if (slot < 0 || slot >= AUDIO_BUS_SLOTS) return;
    std::lock_guard<std::mutex> lock(MixerMutex);
    m_slots[slot] = std::move(effect);
}

std::shared_ptr<AudioEffect> CAudioBus::GetEffect(int32_t slot) const
{
    if (slot < 0 || slot >= AUDIO_BUS_SLOTS) return {};
    return m_slots[slot];
}

void CAudioBus::SetGain(float gain) { m_gain.SetParam(1, gain); }

void CAudioBus::MixInto(float* destination, int32_t channels, int32_t frames, bool isMain)
{
    float* data = m_buffer.Data();
    if (!data) return;
    if (!GetBypass() && (isMain || !m_emitters.empty())) {
        for (const std::shared_ptr<AudioEffect>& effect : m_slots)
            if (effect) effect->Process(data, channels, frames);
        m_gain.Process(data, channels, frames);
    }
    const int64_t count = static_cast<int64_t>(channels) * frames;
    for (int64_t i = 0; i < count; ++i) destination[i] += data[i];
}

CAudioBusManager::CAudioBusManager() : m_main(new CAudioBus()) {}
CAudioBusManager::~CAudioBusManager() { Shutdown(); }

void CAudioBusManager::PrepareBuffers(int32_t sourceChannels, int32_t outputChannels, int32_t frames)
{
    m_mix.Resize(sourceChannels, frames);
    if (m_main) m_main->Buffer().Resize(outputChannels, frames);
    for (auto& bus : m_buses) bus->Buffer().Resize(outputChannels, frames);
}

void CAudioBusManager::MixBuses(float* output, int32_t channels, int32_t frames)
{
    if (!m_main) return;
    float* main = m_main->Buffer().Data();
    for (auto& bus : m_buses) bus->MixInto(main, channels, frames, false);
    m_main->MixInto(output, channels, frames, true);
}

void CAudioBusManager::Shutdown()
{
    m_main.reset();
    m_buses.clear();
    m_mix.Resize(1, 1);
}
