// Opening and closing the output device, with the fallback to the silent
// device, and the silent device's pacing thread.
#include "audio/AL_Device.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "audio/AL_Records.h"
#include "audio/Audio_Clock.h"
#include "platform/Console.h"

namespace {

bool s_audioDriversInitialised = false;

// Each step of the opening counts as failed when the error word is set; the
// test reads and clears it.
bool StepOk() { return alGetError() == AL_NO_ERROR; }

// Devices whose render thread runs. The process can end through exit()
// anywhere (an unhandled script exception, a return from main with a device
// still open): the render threads must stop before exit destroys the mixer's
// statics, or they mix into freed memory. The handler is registered after
// those statics are made, so exit runs it before their destructors.
std::mutex s_runningDevicesLock;
std::vector<ALCdevice_struct*> s_runningDevices;

void AL_StopRunningDevicesAtExit()
{
    std::vector<ALCdevice_struct*> devices;
    {
        std::lock_guard<std::mutex> lock(s_runningDevicesLock);
        devices = s_runningDevices;
    }
    for (ALCdevice_struct* d : devices) d->StopThread();
}

}  // namespace

void AL_DeviceRunning(ALCdevice_struct* device, bool running)
{
    static const bool s_atExit = (std::atexit(AL_StopRunningDevicesAtExit), true);
    (void)s_atExit;
    std::lock_guard<std::mutex> lock(s_runningDevicesLock);
    std::erase(s_runningDevices, device);
    if (running) s_runningDevices.push_back(device);
}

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
void (*g_pDeviceMixBlock)(ALCdevice_struct*, void*, int32_t, bool) = nullptr;
void (*g_pDeviceAdvanceSources)(ALCdevice_struct*, int32_t) = nullptr;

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
                if (g_pDeviceMixBlock) g_pDeviceMixBlock(this, mixBuffer, updateSize, true);
                if (tap.block) tap.block(tap.user, mixBuffer, updateSize, format, frequency);
                if (g_pDeviceAdvanceSources) g_pDeviceAdvanceSources(this, updateSize);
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
    ALCdevice_struct* device = nullptr;
    // The system's output consumes sound in real time; a clock that asks for
    // it (whole-game runs on virtual time) gets the silent device paced by it.
    if (!AudioClock_Get()->SilentOutput()) {
        device = new ALCdevice_wasapi();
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
    }
    auto* silent = new ALCdevice_null();
    silent->tap = g_SilentDeviceTap;
    if (silent->tap.block) silent->format = silent->tap.format;
    device = silent;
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
