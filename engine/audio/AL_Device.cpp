// Opening and closing the output device, with the fallback to the silent
// device, and the silent device's pacing thread.
#include "audio/AL_Device.h"

#include <cstdlib>

#include "audio/AL_Records.h"
#include "audio/Audio_Clock.h"
#include "audio/Mixer.h"
#include "platform/Console.h"

namespace {

bool s_audioDriversInitialised = false;

// Each step of the opening counts as failed when the error word is set; the
// test reads and clears it.
bool StepOk() { return alGetError() == AL_NO_ERROR; }

}  // namespace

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
    thread = std::thread([this] { Run(); });
}

void ALCdevice_null::StopThread()
{
    if (!thread.joinable()) return;
    stop.store(1);
    thread.join();
    stop.store(0);
    pacing->ThreadEnded();
}

void ALCdevice_null::Run()
{
    AudioClock* clock = pacing;
    const uint32_t frameBytes = alFormatBytes(format) * alFormatChannels(format);
    if (!mixBuffer) mixBuffer = static_cast<uint8_t*>(calloc(1, frameBytes * updateSize + 1));
    int64_t start = clock->NowNs();
    const double block = frequency ? static_cast<double>(updateSize) / frequency : 0.0;
    const int64_t step = static_cast<int64_t>(block * 1000000.0) * 1000;
    while (stop.load() == 0) {
        const int64_t now = clock->NowNs();
        int64_t due = static_cast<int64_t>(static_cast<double>(now - start) / 1e9 * frequency);
        if (updateSize > 0 && due >= updateSize) {
            // Blocks that real time has consumed are mixed back to back.
            while (due >= updateSize) {
                Mixer_MixBlock(this, mixBuffer, updateSize, true);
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

ALCdevice_struct* alcOpenDevice(const char*)
{
    ALCdevice_struct* device = new ALCdevice_wasapi();
    device->Open();
    bool ok = StepOk();
    if (ok) {
        AL_SetupPanning(device);
        ok = StepOk();
    }
    if (ok) {
        device->StartOutput();
        ok = StepOk();
    }
    if (ok) {
        device->StartThread();
        ok = StepOk();
    }
    if (ok) return device;

    delete device;
    ReleaseConsole_Output("Could not initialize audio output device.  Falling back to use dummy output.\n");
    device = new ALCdevice_null();
    device->Open();
    AL_SetupPanning(device);
    device->StartOutput();
    device->StartThread();
    return device;
}

bool alcCloseDevice(ALCdevice_struct* device)
{
    if (!device) return true;
    device->StopThread();
    device->StopOutput();
    delete device;
    return true;
}

bool alutInit(const void* a, const void* b)
{
    if (s_audioDriversInitialised || (a == nullptr) != (b == nullptr)) return false;
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    ALCcontext* context = alcCreateContext(device);
    if (!context) {
        alcCloseDevice(device);
        return false;
    }
    alcMakeContextCurrent(context);
    s_audioDriversInitialised = true;
    return true;
}

void alutExit() { s_audioDriversInitialised = false; }
