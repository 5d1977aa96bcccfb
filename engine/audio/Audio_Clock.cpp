/*
 * Hands out the current time through one swappable clock pointer, the steady clock by default. On
 * the virtual clock, Advance moves the time and wakes threads in WaitUntil; their Caught reports
 * then let Advance return. One mutex and one condition variable serve both directions.
 */
#include "audio/Audio_Clock.h"

#include <chrono>
#include <thread>

namespace {

class SystemAudioClock : public AudioClock {
public:
    int64_t NowNs() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void WaitUntil(int64_t untilNs, const std::atomic<int32_t>&) override
    {
        // Sleeps again for the remainder when the wait returns early.
        for (int64_t now = NowNs(); now < untilNs; now = NowNs())
            std::this_thread::sleep_for(std::chrono::nanoseconds(untilNs - now));
    }
};

SystemAudioClock s_audioSystemClock;
std::atomic<AudioClock*> s_audioClock{&s_audioSystemClock};

}  // namespace

AudioClock* AudioClock_Get() { return s_audioClock.load(std::memory_order_acquire); }
// The release store pairs with the acquire load in AudioClock_Get, so a reader sees the installed
// clock fully built.
void AudioClock_Set(AudioClock* clock) { s_audioClock.store(clock ? clock : &s_audioSystemClock, std::memory_order_release); }
int64_t Audio_NowNs() { return AudioClock_Get()->NowNs(); }

int64_t AudioVirtualClock::NowNs()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_now;
}

void AudioVirtualClock::WaitUntil(int64_t untilNs, const std::atomic<int32_t>& stop)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // A short real-time bound so that a stop request is seen promptly.
    m_changed.wait_for(lock, std::chrono::milliseconds(2), [&] { return m_now >= untilNs || stop.load() != 0; });
}

void AudioVirtualClock::ThreadStarted()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The first thread clears the mark, or an earlier thread's report could satisfy Advance before
    // this one has worked.
    if (m_threads++ == 0) m_caught = INT64_MIN;
}

void AudioVirtualClock::ThreadEnded()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_threads > 0) --m_threads;
    m_changed.notify_all();
}

void AudioVirtualClock::Caught(int64_t nowNs)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (nowNs > m_caught) m_caught = nowNs;
    m_changed.notify_all();
}

void AudioVirtualClock::Advance(int64_t ns)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_now += ns;
    m_changed.notify_all();
    // Waiting releases m_lock, so threads can read the time and report. From 1000000000,
    // Advance(5000000) waits for a mark of at least 1005000000.
    m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_threads == 0 || m_caught >= m_now; });
}
