/*
 * Delivers recorded sound to a caller's function through an SDL capture device opened by name.
 * Opening builds the endpoint and leaves the device paused, starting lets SDL's thread run the
 * callback, and closing ends those calls before the endpoint is freed. The callback turns SDL's
 * byte counts into frame counts with the frame size stored at opening.
 */
#include "sys/audio_endpoint/AudioCapture.h"

#include <SDL.h>

#include "sys/audio_endpoint/AudioEndpoint.h"

struct AudioCaptureEndpoint {
    SDL_AudioDeviceID device = 0;
    AudioCapturePacket packet = nullptr;
    void* user = nullptr;
    uint32_t frameBytes = 0;
};

namespace {

// About 30 ms at 16 kHz.
constexpr uint16_t CAPTURE_BLOCK_FRAMES = 512;

void SDLCALL AudioCapture_Callback(void* userdata, uint8_t* stream, int len)
{
    auto* e = static_cast<AudioCaptureEndpoint*>(userdata);
    if (len <= 0 || e->frameBytes == 0) return;
    e->packet(e->user, stream, static_cast<uint32_t>(len) / e->frameBytes);
}

}  // namespace

std::vector<std::string> AudioCapture_ListEndpoints()
{
    std::vector<std::string> names;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
    const int count = SDL_GetNumAudioDevices(1);
    // A device without a name is skipped, so positions in the list need not match SDL's indices.
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

AudioCaptureEndpoint* AudioCapture_Open(const char* name, uint32_t rate, AudioCapturePacket packet, void* user,
                                        AudioEndpointFormat* format, std::string* error)
{
    auto* e = new AudioCaptureEndpoint();
    e->packet = packet;
    e->user = user;
    e->device = AudioEndpoint_OpenDevice(name, true, rate, 1, CAPTURE_BLOCK_FRAMES, AudioCapture_Callback, e, format,
                                         error);
    if (e->device == 0) {
        delete e;
        return nullptr;
    }
    // Stored while the device is still paused, before any callback needs it: mono 32-bit float
    // gives 1 * (32 / 8) = 4 bytes.
    e->frameBytes = format->channels * (format->bitsPerSample / 8);
    return e;
}

void AudioCapture_Start(AudioCaptureEndpoint* e)
{
    if (e) SDL_PauseAudioDevice(e->device, 0);
}

void AudioCapture_Close(AudioCaptureEndpoint* e)
{
    if (!e) return;
    // Closing waits for a packet call that is running.
    AudioEndpoint_CloseDevice(e->device);
    delete e;
}
