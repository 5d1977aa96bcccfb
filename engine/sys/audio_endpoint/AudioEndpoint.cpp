/*
 * Plays sound by asking a caller's function for each block, and holds the SDL open and close steps
 * that capture uses too. A render endpoint is opened paused, can be started and stopped
 * repeatedly, and is freed at closing. SDL's thread reaches it through the userdata pointer, so
 * the endpoint must outlive its device.
 */
#include "sys/audio_endpoint/AudioEndpoint.h"

#include <SDL.h>

#include <cstring>

struct AudioEndpoint {
    SDL_AudioDeviceID device = 0;
    AudioEndpointRender render = nullptr;
    void* user = nullptr;
    uint32_t frameBytes = 0;
};

namespace {

// About 10 ms at 48 kHz, a power of two as some back-ends require.
constexpr uint16_t BLOCK_FRAMES = 512;

void SDLCALL Callback(void* userdata, uint8_t* stream, int len)
{
    auto* e = static_cast<AudioEndpoint*>(userdata);
    if (len <= 0) return;
    // Silence goes in first, so a render function that writes only part of the block, or nothing,
    // leaves no stale samples.
    memset(stream, 0, static_cast<size_t>(len));
    if (e->frameBytes == 0) return;
    e->render(e->user, stream, static_cast<uint32_t>(len) / e->frameBytes);
}

}  // namespace

uint32_t AudioEndpoint_OpenDevice(const char* name, bool capture, uint32_t rate, uint8_t channels, uint16_t frames,
                                  AudioEndpointCallback callback, void* user, AudioEndpointFormat* format,
                                  std::string* error)
{
    // SDL counts these initialisations. Each open device holds one, so closing a render endpoint
    // leaves an open capture endpoint working.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return 0;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_F32SYS;
    want.channels = channels;
    want.samples = frames;
    want.callback = callback;
    want.userdata = user;
    SDL_AudioSpec have;
    SDL_zero(have);
    // No changes allowed: SDL converts between the engine's format and the hardware's.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(name, capture ? 1 : 0, &want, &have, 0);
    if (device == 0) {
        if (error) *error = SDL_GetError();
        // A failed open gives its reference back here, because the caller gets 0 and has nothing
        // to close.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    format->rate = static_cast<uint32_t>(have.freq);
    format->channels = have.channels;
    format->bitsPerSample = SDL_AUDIO_BITSIZE(have.format);
    format->isFloat = SDL_AUDIO_ISFLOAT(have.format);
    format->bufferFrames = have.samples;
    return device;
}

void AudioEndpoint_CloseDevice(uint32_t device)
{
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioEndpoint* AudioEndpoint_OpenRender(AudioEndpointRender render, void* user, AudioEndpointFormat* mixFormat,
                                        std::string* error)
{
    auto* e = new AudioEndpoint();
    e->render = render;
    e->user = user;
    e->device = AudioEndpoint_OpenDevice(nullptr, false, 48000, 2, BLOCK_FRAMES, Callback, e, mixFormat, error);
    if (e->device == 0) {
        delete e;
        return nullptr;
    }
    // Stereo 32-bit float gives 2 * (32 / 8) = 8 bytes, so a 4096-byte block is passed on as 512
    // frames.
    e->frameBytes = mixFormat->channels * (mixFormat->bitsPerSample / 8);
    return e;
}

void AudioEndpoint_Start(AudioEndpoint* e)
{
    if (e) SDL_PauseAudioDevice(e->device, 0);
}

void AudioEndpoint_Stop(AudioEndpoint* e)
{
    // Pausing takes the device lock, which every callback holds while it runs.
    if (e) SDL_PauseAudioDevice(e->device, 1);
}

void AudioEndpoint_Close(AudioEndpoint* e)
{
    if (!e) return;
    AudioEndpoint_CloseDevice(e->device);
    // Freed only after the device is closed, since the callback reads this object.
    delete e;
}
