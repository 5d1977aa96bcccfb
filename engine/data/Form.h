// The container check of the data file and the chunk-reader tables of its two
// passes (the passes themselves are the runner's): the first pass takes the
// strings, the header, the code and the variables; the second hands every
// chunk in file order to the reader its subsystem registered for the tag.
#pragma once

#include <cstdint>

struct WadChunk;

// Checks the container: "FORM", the FORM length against the size, and every
// chunk header and body inside the file. Reports the first fault on the error
// console unless told not to.
bool Form_Validate(const uint8_t* data, uint32_t size, bool report = true);

// Chunk readers. A reader returns false (after its own error line) for a
// chunk it cannot read; the pass goes on and its result becomes false.
using ChunkLoader = bool (*)(const WadChunk& chunk);
// Second pass: registering a tag makes it known; a null reader accepts and
// skips the chunk. Re-registering replaces the reader.
void Form_RegisterChunkLoader(const char* tag, ChunkLoader loader);
// First pass: tags without a first-pass reader are passed over.
void Form_RegisterFirstPassLoader(const char* tag, ChunkLoader loader);
// Forgets every reader of both passes.
void Form_ClearChunkLoaders();
// The reader registered for the tag in a pass; false when the tag is unknown
// there (a known tag may have a null reader).
bool Form_FindChunkLoader(bool firstPass, uint32_t tag, ChunkLoader* loader);
