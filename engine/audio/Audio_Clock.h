// The one clock every audio timer reads: the gain ramps, the audio tick's time
// stamp, the mixer's block times and the silent device's real-time pacing. The
// system clock is the monotonic steady clock (in place of the performance
// counter); tests and replays install a virtual one that moves only when told
// to, and on which the silent device mixes exactly the blocks that the virtual
// time has consumed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class AudioClock {
public:
    virtual ~AudioClock() = default;
    // Nanoseconds, monotonic.
    virtual int64_t NowNs() = 0;
    // A render thread waits until the clock reaches untilNs, or returns early
    // (spuriously, or because stop was set); the caller checks again.
    virtual void WaitUntil(int64_t untilNs, const std::atomic<int32_t>& stop) = 0;
    // A render thread that paces itself on this clock starts and ends; after
    // each pass it reports the time up to which it has done its work.
    virtual void ThreadStarted() {}
    virtual void ThreadEnded() {}
    virtual void Caught(int64_t nowNs) {}
    // True when sound must be consumed on this clock's time alone: the output
    // device opened then is the silent one, never the system's real-time output.
    virtual bool SilentOutput() const { return false; }
};

// Virtual time: starts at startNs and moves by Advance. Advance returns once
// every render thread running on the clock has done the work due by the new
// time (or after five seconds of real time, should a thread be stuck).
class AudioVirtualClock : public AudioClock {
public:
    explicit AudioVirtualClock(int64_t startNs = 1000000000) : m_now(startNs) {}
    int64_t NowNs() override;
    void WaitUntil(int64_t untilNs, const std::atomic<int32_t>& stop) override;
    void ThreadStarted() override;
    void ThreadEnded() override;
    void Caught(int64_t nowNs) override;
    void Advance(int64_t ns);
    bool SilentOutput() const override { return silentOutput; }

    // Whole-game runs set it, so that every sound lasts the same frames.
    bool silentOutput = false;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int64_t m_now;
    int64_t m_caught = INT64_MIN;
    int32_t m_threads = 0;
};

// The clock in use (the system clock unless one was installed; null restores it).
AudioClock* AudioClock_Get();
void AudioClock_Set(AudioClock* clock);
int64_t Audio_NowNs();
