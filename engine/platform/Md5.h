// MD5 (RFC 1321) over a caller-held context: begin, add any number of byte
// runs, finish. Our own code so that every digest user (string, file and
// buffer digests, derived keys) shares one implementation without a library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MD5Context {
    uint32_t bitCount[2];  // message length in bits modulo 2^64, low word first
    uint32_t state[4];     // A B C D
    uint8_t input[64];     // the block being filled
    uint8_t digest[16];    // filled by MD5_Finish
};

void MD5_Begin(MD5Context* context);
void MD5_Add(MD5Context* context, const void* bytes, size_t length);
// Pads, compresses the last block(s) and fills context->digest.
void MD5_Finish(MD5Context* context);

// 32 lower-case hexadecimal digits ("%02x" per digest byte): of a finished
// context, and of a byte run in one go.
std::string MD5_HexOf(const MD5Context& finished);
std::string MD5_Hex(const void* bytes, size_t length);
