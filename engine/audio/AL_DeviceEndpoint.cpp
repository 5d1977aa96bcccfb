// The output device over the system's default audio endpoint. The endpoint's
// thread asks for each block; the callback mixes straight into the block it
// is handed and moves the sources on by the frames just rendered.
#include <string>

#include "audio/AL_Device.h"
#include "audio/Mixer.h"
#include "platform/Console.h"
#include "sys/audio_endpoint/AudioEndpoint.h"

namespace {

void RenderThunk(void* user, uint8_t* block, uint32_t frames)
{
    static_cast<ALCdevice_wasapi*>(user)->Render(block, frames);
}

}  // namespace

uint32_t AL_FormatForMix(uint32_t channels, bool isFloat, uint32_t bits)
{
    static const uint32_t floats[] = {AL_FORMAT_MONO_FLOAT32, AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_QUAD32,
                                      AL_FORMAT_51CHN32, AL_FORMAT_61CHN32, AL_FORMAT_71CHN32};
    static const uint32_t shorts[] = {AL_FORMAT_MONO16, AL_FORMAT_STEREO16, AL_FORMAT_QUAD16,
                                      AL_FORMAT_51CHN16, AL_FORMAT_61CHN16, AL_FORMAT_71CHN16};
    static const uint32_t bytes[] = {AL_FORMAT_MONO8, AL_FORMAT_STEREO8, AL_FORMAT_QUAD8,
                                     AL_FORMAT_51CHN8, AL_FORMAT_61CHN8, AL_FORMAT_71CHN8};
    const uint32_t* row = isFloat ? floats : bits == 16 ? shorts : bits == 8 ? bytes : nullptr;
    if (!row) return AL_FORMAT_STEREO_FLOAT32;
    switch (channels) {
    case 2: return row[1];
    case 4: return row[2];
    case 6: return row[3];
    case 7: return row[4];
    case 8: return row[5];
    default: return row[0];
    }
}

ALCdevice_wasapi::~ALCdevice_wasapi()
{
    StopThread();
    AudioEndpoint_Close(endpoint);
}

void ALCdevice_wasapi::Open()
{
    AudioEndpointFormat mix;
    std::string reason;
    endpoint = AudioEndpoint_OpenRender(RenderThunk, this, &mix, &reason);
    if (!endpoint) {
        DebugConsole_Output("Audio output endpoint: %s\n", reason.c_str());
        alSetError(AL_INVALID_VALUE);
        return;
    }
    const uint32_t chosen = AL_FormatForMix(mix.channels, mix.isFloat, mix.bitsPerSample);
    // Frames the mixer would write must be the frames the endpoint reads.
    if (alFormatChannels(chosen) != mix.channels || alFormatBytes(chosen) * 8 != mix.bitsPerSample) {
        DebugConsole_Output("Audio output endpoint: unsupported mix format (%u channels, %u bits)\n", mix.channels,
                            mix.bitsPerSample);
        AudioEndpoint_Close(endpoint);
        endpoint = nullptr;
        alSetError(AL_INVALID_VALUE);
        return;
    }
    frequency = mix.rate;
    channels = mix.channels;
    format = chosen;
}

void ALCdevice_wasapi::StartOutput() {}
void ALCdevice_wasapi::StopOutput() {}

void ALCdevice_wasapi::StartThread()
{
    if (!endpoint || running) return;
    running = true;
    AudioEndpoint_Start(endpoint);
    AL_DeviceRunning(this, true);
}

void ALCdevice_wasapi::StopThread()
{
    if (!running) return;
    stop.store(1);
    AudioEndpoint_Stop(endpoint);
    stop.store(0);
    running = false;
    AL_DeviceRunning(this, false);
}

void ALCdevice_wasapi::Render(uint8_t* out, uint32_t frames)
{
    if (stop.load() != 0) return;
    try {
        Mixer_MixBlock(this, out, frames, true);
        Mixer_AdvanceSources(this, frames);
    } catch (...) {
        // The endpoint's thread belongs to the system: nothing may unwind into it.
    }
}
