// SHA-1 (FIPS 180-1) over a caller-held context with the incremental
// interface of RFC 3174: begin, add, finish. Adding to a finished context, or
// past 2^64 bits, marks it corrupted and finish then fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SHA1Context {
    uint32_t intermediateHash[5];  // H0..H4; the digest once finished
    uint32_t lengthLow;            // message length in bits
    uint32_t lengthHigh;
    int16_t blockIndex;  // bytes in messageBlock
    uint8_t messageBlock[64];
    int computed;
    int corrupted;
};

void SHA1_Begin(SHA1Context* context);
void SHA1_Add(SHA1Context* context, const void* bytes, size_t length);
// False when the context is corrupted; otherwise pads once and leaves the
// digest in intermediateHash.
bool SHA1_Finish(SHA1Context* context);

// 40 lower-case hexadecimal digits (the five words, "%08x" each): of a
// finished context, and of a byte run in one go ("" if it cannot finish).
std::string SHA1_HexOf(const SHA1Context& finished);
std::string SHA1_Hex(const void* bytes, size_t length);
