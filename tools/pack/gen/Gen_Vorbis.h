// Ogg Vorbis encoding for the packer's music (and the audio tests' fixture
// encoder). The encoder lives in a shared library of its own that keeps
// libvorbis's names private: the engine's integer decoder defines the same
// names, and both meet in the packer and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Encodes frames of interleaved 16-bit samples (channels per frame) at rate
// into an Ogg Vorbis stream (quality -0.1..1, serial for the stream).
// Returns a malloc'd buffer of *size bytes (free with GenVorbis_Free), or
// null when the encoder refused.
uint8_t* GenVorbis_Encode(const int16_t* samples, size_t frames, int32_t channels, int32_t rate, float quality,
                          int32_t serial, size_t* size);
void GenVorbis_Free(uint8_t* bytes);
}
