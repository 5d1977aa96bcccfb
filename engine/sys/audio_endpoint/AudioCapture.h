// The system's audio capture endpoints (microphones), on SDL2 audio capture.
// A capture endpoint is opened by name asking for a rate of mono float
// samples; SDL converts what the hardware gives, so the format reported back
// is the one delivered to the packet function. Once started, the endpoint
// calls the packet function on its own thread for every packet it captured.
// It stands in for the Windows Core Audio capture client and the list of
// active capture endpoints: SDL's capture device names and callback thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AudioCaptureEndpoint;
struct AudioEndpointFormat;

// Runs on the endpoint's thread; must not throw. `frames` frames of the
// delivered format.
using AudioCapturePacket = void (*)(void* user, const uint8_t* data, uint32_t frames);

// The names of the active capture endpoints, in the system's order (empty
// when audio capture is not available).
std::vector<std::string> AudioCapture_ListEndpoints();
// Opens the named endpoint, stopped; null on failure with the system's reason
// in *error.
AudioCaptureEndpoint* AudioCapture_Open(const char* name, uint32_t rate, AudioCapturePacket packet, void* user,
                                        AudioEndpointFormat* format, std::string* error);
// Packets begin to arrive.
void AudioCapture_Start(AudioCaptureEndpoint* endpoint);
// Returns once no packet call runs; closes the endpoint (null is ignored).
void AudioCapture_Close(AudioCaptureEndpoint* endpoint);
