// A look at the codebooks of Ogg Vorbis data before the decoder opens it.
// The decoder takes a codebook whose codeword lengths do not form a whole
// prefix code (too many or too few codewords for the lengths), or one of no
// dimensions, and later divides by its dimension count, which it has left at
// 0: the process dies of a division by zero in the middle of playback. Such
// data is refused at opening instead, as the reference decoder refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// False when a Vorbis setup header among the Ogg pages of the bytes holds a
// codebook the decoder cannot use; true otherwise (also for data this check
// cannot read through, which the decoder then judges itself). Pages whose
// checksum fails are passed over, as the decoder passes them over.
bool OggCheck_CodebooksUsable(const uint8_t* bytes, size_t count);

// The same over the start of an open file (at most OGG_CHECK_FILE_PREFIX
// bytes); the file is back at its start afterwards.
constexpr size_t OGG_CHECK_FILE_PREFIX = 256u << 10;
bool OggCheck_FileCodebooksUsable(FILE* file);
