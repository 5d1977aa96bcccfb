// Opening Ogg Vorbis data for the decoder: from memory (a sound's Ogg bytes,
// through the in-memory reader) or from a file. Shared by the whole decoder
// and the channel threads.
#pragma once

#include <tremor/ivorbisfile.h>

#include <cstdint>

// The in-memory reader's state: the bytes and a read position.
struct OggMemoryReader {
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    uint32_t position = 0;
};

// ov_open_callbacks over the reader (its position reset to 0); the decoder's
// result (0 on success).
int32_t Ogg_OpenMemory(OggVorbis_File* file, OggMemoryReader* reader);
// Opens the file for binary reading, then ov_open; on failure *opened tells
// whether the file itself could be opened. The decoder's result (0 on success).
int32_t Ogg_OpenFile(OggVorbis_File* file, const char* path, bool* opened);
