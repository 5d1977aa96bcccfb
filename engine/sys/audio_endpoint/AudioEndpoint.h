// The system's default audio output endpoint, on SDL2 audio. The engine asks
// for 48 kHz float stereo and SDL converts to whatever the hardware takes, so
// the mix format reported back is the one asked for. Once started, the
// endpoint calls the render function on its own thread for every block it
// needs, with the block already filled with silence.
// It stands in for the Windows Core Audio render client in shared,
// event-driven mode: SDL's callback thread takes the place of the render
// thread woken by the endpoint's event.
#pragma once

#include <cstdint>
#include <string>

struct AudioEndpoint;

struct AudioEndpointFormat {
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    bool isFloat = false;
    uint32_t bufferFrames = 0;  // frames per block the endpoint asks for
};

// Opens an SDL audio device (the default one for a null name) for float
// samples at rate Hz with the channels, taking a reference on the audio
// subsystem; fills the delivered format. The device id, or 0 with the
// system's reason in *error. Shared by the render and capture endpoints.
using AudioEndpointCallback = void (*)(void* user, uint8_t* stream, int bytes);
uint32_t AudioEndpoint_OpenDevice(const char* name, bool capture, uint32_t rate, uint8_t channels, uint16_t frames,
                                  AudioEndpointCallback callback, void* user, AudioEndpointFormat* format,
                                  std::string* error);
// Closes the device and drops the subsystem reference.
void AudioEndpoint_CloseDevice(uint32_t device);

// Runs on the endpoint's thread; must not throw.
using AudioEndpointRender = void (*)(void* user, uint8_t* block, uint32_t frames);

// Opens the default render endpoint, stopped. Null on failure, with the
// system's reason in *error.
AudioEndpoint* AudioEndpoint_OpenRender(AudioEndpointRender render, void* user, AudioEndpointFormat* mixFormat,
                                        std::string* error);
// The render calls begin.
void AudioEndpoint_Start(AudioEndpoint* endpoint);
// Returns once no render call is running and none will start until the next
// AudioEndpoint_Start. Must not be called while holding a lock that the
// render function takes.
void AudioEndpoint_Stop(AudioEndpoint* endpoint);
// Stops and closes the endpoint (null is ignored).
void AudioEndpoint_Close(AudioEndpoint* endpoint);
