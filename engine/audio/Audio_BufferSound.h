// Buffer sounds: a region of a script buffer played as a sound (ids from
// 100,000). The AL buffer reads the script buffer's bytes in place, so the
// script buffer's use count is raised while the sound exists: it can then be
// neither deleted nor resized under the mixer.
#pragma once

#include <cstdint>

// Checks the arguments (each fault reported) and makes the sound; its id or -1.
int32_t Audio_CreateBufferSoundChecked(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                       int32_t channels);
// Stops the sound's voices and frees it; false when the id names none.
bool Audio_FreeBufferSoundChecked(int32_t id);
