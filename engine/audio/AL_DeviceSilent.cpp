// The silent device: its pacing thread consumes the sources at real-time
// speed on the audio clock, one block of updateSize frames at a time, and
// hands each block to the tap (or discards it).
#include <cstdlib>

#include "audio/AL_Device.h"
#include "audio/Audio_Clock.h"
#include "audio/Mixer.h"

ALCdevice_null::~ALCdevice_null()
{
    StopThread();
    free(mixBuffer);
}

void ALCdevice_null::StartThread()
{
    if (thread.joinable()) return;
    pacing = AudioClock_Get();
    pacing->ThreadStarted();
    // The blocks count from now, not from whenever the thread gets to run:
    // on a virtual clock that has moved on meanwhile they would fall elsewhere.
    const int64_t start = pacing->NowNs();
    thread = std::thread([this, start] { Run(start); });
    AL_DeviceRunning(this, true);
}

void ALCdevice_null::StopThread()
{
    if (!thread.joinable()) return;
    stop.store(1);
    thread.join();
    stop.store(0);
    pacing->ThreadEnded();
    AL_DeviceRunning(this, false);
}

ALSilentDeviceTap g_SilentDeviceTap;

void ALCdevice_null::Run(int64_t start)
{
    AudioClock* clock = pacing;
    const uint32_t frameBytes = alFormatBytes(format) * alFormatChannels(format);
    if (!mixBuffer) mixBuffer = static_cast<uint8_t*>(calloc(1, frameBytes * updateSize + 1));
    const double block = frequency ? static_cast<double>(updateSize) / frequency : 0.0;
    const int64_t step = static_cast<int64_t>(block * 1000000.0) * 1000;
    while (stop.load() == 0) {
        const int64_t now = clock->NowNs();
        int64_t due = static_cast<int64_t>(static_cast<double>(now - start) / 1e9 * frequency);
        if (updateSize > 0 && due >= updateSize) {
            // Blocks that real time has consumed are mixed back to back.
            while (due >= updateSize) {
                Mixer_MixBlock(this, mixBuffer, updateSize, true);
                if (tap.block) tap.block(tap.user, mixBuffer, updateSize, format, frequency);
                Mixer_AdvanceSources(this, updateSize);
                due -= updateSize;
                start += step;
            }
            clock->Caught(now);
            continue;
        }
        clock->Caught(now);
        clock->WaitUntil(now + 1000000, stop);
    }
}
