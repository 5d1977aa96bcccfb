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

void SDLCALL Callback(void* userdata, Uint8* stream, int len)
{
    auto* e = static_cast<AudioEndpoint*>(userdata);
    if (len <= 0) return;
    memset(stream, 0, static_cast<size_t>(len));
    if (e->frameBytes == 0) return;
    e->render(e->user, stream, static_cast<uint32_t>(len) / e->frameBytes);
}

}  // namespace

AudioEndpoint* AudioEndpoint_OpenRender(AudioEndpointRender render, void* user, AudioEndpointFormat* mixFormat,
                                        std::string* error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    auto* e = new AudioEndpoint();
    e->render = render;
    e->user = user;

    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = BLOCK_FRAMES;
    want.callback = Callback;
    want.userdata = e;
    SDL_AudioSpec have;
    SDL_zero(have);
    // No changes allowed: SDL converts the engine's format for the hardware.
    e->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (e->device == 0) {
        if (error) *error = SDL_GetError();
        delete e;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    mixFormat->rate = static_cast<uint32_t>(have.freq);
    mixFormat->channels = have.channels;
    mixFormat->bitsPerSample = SDL_AUDIO_BITSIZE(have.format);
    mixFormat->isFloat = SDL_AUDIO_ISFLOAT(have.format);
    mixFormat->bufferFrames = have.samples;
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
    SDL_CloseAudioDevice(e->device);
    delete e;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
