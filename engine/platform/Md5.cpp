/*
 * Computes MD5 digests incrementally. A context carries the running bit count, the four-word
 * chaining state and a partly filled 64-byte block between calls. It has to be begun, then fed any
 * number of runs, then finished once before its digest is read; the one-shot form does all this on
 * a local context. Adding data drives the compression function whenever 64 bytes are complete, and
 * finishing feeds its padding and length through that same path.
 */
#include "platform/Md5.h"

#include <cstdio>
#include <cstring>

namespace {

// n must lie in 1 to 31, since a shift by 32 would be undefined; the steps below use 4 to 23.
inline uint32_t Md5Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kMd5T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// Reads x from the calling scope, so it only works where a sixteen-word x exists.
#define MD5_STEP(F, a, b, c, d, k, s, i)                    \
    do {                                                    \
        (a) += (F) + x[k] + kMd5T[i];                       \
        (a) = (b) + Md5Rotl((a), (s));                      \
    } while (0)
// Bitwise choice without a complement: where a bit of b is 1 the result takes c, where it is 0 it
// takes d.
#define MD5_F(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define MD5_G(b, c, d) ((c) ^ ((d) & ((b) ^ (c))))
#define MD5_H(b, c, d) ((b) ^ (c) ^ (d))
#define MD5_I(b, c, d) ((c) ^ ((b) | ~(d)))

void Md5Compress(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    // Building each word from single bytes, lowest first, gives the same result on every host and
    // lets block have any alignment.
    for (int i = 0; i < 16; ++i)
        x[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(block[i * 4 + 2]) << 16 | static_cast<uint32_t>(block[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Four rounds of sixteen steps; each group of four rotates a b c d.
#pragma GCC unroll 4
    for (int i = 0; i < 16; i += 4) {
        MD5_STEP(MD5_F(b, c, d), a, b, c, d, i, 7, i);
        MD5_STEP(MD5_F(a, b, c), d, a, b, c, i + 1, 12, i + 1);
        MD5_STEP(MD5_F(d, a, b), c, d, a, b, i + 2, 17, i + 2);
        MD5_STEP(MD5_F(c, d, a), b, c, d, a, i + 3, 22, i + 3);
    }
#pragma GCC unroll 4
    // The word index advances by 5 modulo 16: for i = 16 the four steps read words 1, 6, 11 and 0.
    for (int i = 16; i < 32; i += 4) {
        MD5_STEP(MD5_G(b, c, d), a, b, c, d, (5 * i + 1) & 15, 5, i);
        MD5_STEP(MD5_G(a, b, c), d, a, b, c, (5 * i + 6) & 15, 9, i + 1);
        MD5_STEP(MD5_G(d, a, b), c, d, a, b, (5 * i + 11) & 15, 14, i + 2);
        MD5_STEP(MD5_G(c, d, a), b, c, d, a, (5 * i + 16) & 15, 20, i + 3);
    }
#pragma GCC unroll 4
    for (int i = 32; i < 48; i += 4) {
        MD5_STEP(MD5_H(b, c, d), a, b, c, d, (3 * i + 5) & 15, 4, i);
        MD5_STEP(MD5_H(a, b, c), d, a, b, c, (3 * i + 8) & 15, 11, i + 1);
        MD5_STEP(MD5_H(d, a, b), c, d, a, b, (3 * i + 11) & 15, 16, i + 2);
        MD5_STEP(MD5_H(c, d, a), b, c, d, a, (3 * i + 14) & 15, 23, i + 3);
    }
#pragma GCC unroll 4
    for (int i = 48; i < 64; i += 4) {
        MD5_STEP(MD5_I(b, c, d), a, b, c, d, (7 * i) & 15, 6, i);
        MD5_STEP(MD5_I(a, b, c), d, a, b, c, (7 * i + 7) & 15, 10, i + 1);
        MD5_STEP(MD5_I(d, a, b), c, d, a, b, (7 * i + 14) & 15, 15, i + 2);
        MD5_STEP(MD5_I(c, d, a), b, c, d, a, (7 * i + 21) & 15, 21, i + 3);
    }
    // The block's result is added to the old state, not stored over it, so each digest depends on
    // all earlier blocks.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

}  // namespace

void MD5_Begin(MD5Context* context)
{
    context->bitCount[0] = context->bitCount[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
}

void MD5_Add(MD5Context* context, const void* bytes, size_t length)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    // The fill level of input is not stored but derived from the bit count: after 3 bytes the
    // count is 24 and index is 3.
    size_t index = (context->bitCount[0] >> 3) & 63;
    const uint32_t low = context->bitCount[0] + static_cast<uint32_t>(length << 3);
    // A sum smaller than the old low word means it wrapped, so one is carried.
    if (low < context->bitCount[0]) ++context->bitCount[1];
    context->bitCount[0] = low;
    // These are the bits lost when length * 8 is cut to 32 bits: 2^29 bytes add 0 to the low word
    // and 1 here.
    context->bitCount[1] += static_cast<uint32_t>(static_cast<uint64_t>(length) >> 29);
    // Whole blocks go straight from the input; only the edges are copied.
    if (index != 0) {
        const size_t room = 64 - index;
        if (length < room) {
            if (length) memcpy(context->input + index, in, length);
            return;
        }
        memcpy(context->input + index, in, room);
        Md5Compress(context->state, context->input);
        in += room;
        length -= room;
        index = 0;
    }
    for (; length >= 64; in += 64, length -= 64) Md5Compress(context->state, in);
    if (length) memcpy(context->input, in, length);
}

void MD5_Finish(MD5Context* context)
{
    uint8_t count[8];
    // The length is saved before padding, because MD5_Add counts the padding bytes too.
    for (int i = 0; i < 8; ++i) count[i] = static_cast<uint8_t>(context->bitCount[i >> 2] >> ((i & 3) * 8));
    const size_t index = (context->bitCount[0] >> 3) & 63;
    // Pads to 56 modulo 64, leaving 8 bytes for the length. The pad is 1 to 64 bytes: index 55
    // gives 1, index 56 gives 64 and spills into another block.
    const size_t pad = index < 56 ? 56 - index : 120 - index;
    static const uint8_t kPadding[64] = {0x80};
    MD5_Add(context, kPadding, pad);
    MD5_Add(context, count, 8);
    for (int i = 0; i < 16; ++i) context->digest[i] = static_cast<uint8_t>(context->state[i >> 2] >> ((i & 3) * 8));
}

std::string MD5_HexOf(const MD5Context& finished)
{
    char hex[33];
    // Each call's terminating zero is overwritten by the next pair; the last lands in hex[32].
    for (int i = 0; i < 16; ++i) snprintf(hex + i * 2, 3, "%02x", finished.digest[i]);
    return std::string(hex, 32);
}

std::string MD5_Hex(const void* bytes, size_t length)
{
    MD5Context context;
    MD5_Begin(&context);
    MD5_Add(&context, bytes, length);
    MD5_Finish(&context);
    return MD5_HexOf(context);
}
