// The loaded data file's bytes that only some moments read (the texture page
// images, decoded when a page goes to the GPU): given back to the system once
// the file is loaded, and read again from the file on disk when needed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/RegularFile.h"

// The block the runner read the data file into, and the file to read it again
// from (`stamp`: what it was when read). Forgets what an earlier block gave back.
void WadBack_Begin(uint8_t* block, uint64_t size, const std::string& path, const RegularFileStamp& stamp);
// The block is about to be freed: nothing of it is read again.
void WadBack_End();

// Gives back the whole pages of the range inside the block past its first
// WADBACK_KEPT_BYTES (the header readers look at without WadBack_Bytes); the
// bytes given back (0 outside the block or before WadBack_Begin).
constexpr uint64_t WADBACK_KEPT_BYTES = 64;
uint64_t WadBack_GiveBack(const uint8_t* at, uint64_t length);
uint64_t WadBack_GivenBackBytes();

// A range's bytes, read again when some of them were given back.
struct WadBackBytes {
    const uint8_t* data = nullptr;  // null: the file could not be read again (reported)
    uint8_t* copy = nullptr;        // the pages read again, freed by WadBack_Free
    uint64_t length = 0;
};
WadBackBytes WadBack_Bytes(const uint8_t* at, uint64_t length);
void WadBack_Free(WadBackBytes& bytes);
