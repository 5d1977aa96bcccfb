// Opening and closing the output device, with the fallback to the silent
// device.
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
