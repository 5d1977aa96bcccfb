// Buffer sounds: a region of a script buffer played as a sound (ids from
// 100,000). The AL buffer reads the script buffer's bytes in place, so the
// script buffer's use count is raised while the sound exists: it can then be
// neither deleted nor resized under the mixer.
#pragma once

#include <cstdint>

// The core: one AL buffer over length bytes at bytes + offset (bytes per
// sample 1 or 2, channel code 1 = stereo); the id or -1.
int32_t Audio_CreateBufferSound(const uint8_t* bytes, int32_t bufferIndex, int32_t sampleBytes, int32_t rate,
                                int32_t offset, int32_t length, int32_t channelCode);
// Stops the sound's voices and frees it; the script buffer it read, or -1.
int32_t Audio_FreeBufferSound(int32_t id);
// Drops one hold on a script buffer (a debug line when none was held).
void Audio_ReleaseScriptBuffer(int32_t bufferIndex);
// Checks the arguments (each fault reported) and makes the sound; its id or -1.
int32_t Audio_CreateBufferSoundChecked(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                       int32_t channels);
// Stops the sound's voices and frees it; false when the id names none.
bool Audio_FreeBufferSoundChecked(int32_t id);
