/*
 * Computes SHA-1 digests from input given in pieces of any size. Between calls the context carries
 * the chaining words, the message length in bits and at most 63 bytes that do not yet fill a
 * block. Adding compresses each block as it fills, and finishing appends the padding and length.
 * SHA1_Begin must come first, and the computed and corrupted flags stop a finished context from
 * taking more data.
 */
#include "platform/Sha1.h"

#include <cstdio>
#include <cstring>

namespace {

// n must be 1 to 31, as a shift by 32 is undefined.
inline uint32_t Sha1Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One round step with its function and constant; the schedule is kept as a
// rolling window of 16 words.
#define SHA1_STEP(F, K, t)                                                      \
    do {                                                                        \
        const uint32_t word = (t) < 16 ? w[(t)&15] : Sha1Schedule(w, (t)&15);   \
        const uint32_t temp = Sha1Rotl(a, 5) + (F) + e + word + (K);            \
        e = d;                                                                  \
        d = c;                                                                  \
        c = Sha1Rotl(b, 30);                                                    \
        b = a;                                                                  \
        a = temp;                                                               \
    } while (0)

// Slot i still holds the word from 16 steps back; offsets 13, 8 and 2 reach those 3, 8 and 14
// back. Step 16 mixes words 13, 8, 2 and 0 into slot 0. Each call overwrites its slot, so steps
// must run once and in order.
inline uint32_t Sha1Schedule(uint32_t w[16], int i)
{
    w[i] = Sha1Rotl(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i], 1);
    return w[i];
}

void Sha1Compress(uint32_t h[5], const uint8_t block[64])
{
    uint32_t w[16];
    // Words are big-endian: bytes 61 62 63 80 become 0x61626380.
    for (int t = 0; t < 16; ++t)
        w[t] = static_cast<uint32_t>(block[t * 4]) << 24 | static_cast<uint32_t>(block[t * 4 + 1]) << 16 |
               static_cast<uint32_t>(block[t * 4 + 2]) << 8 | static_cast<uint32_t>(block[t * 4 + 3]);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
#pragma GCC unroll 20
    // Takes the bit of c where b has a 1 and of d where it has a 0.
    for (int t = 0; t < 20; ++t) SHA1_STEP(d ^ (b & (c ^ d)), 0x5A827999u, t);
#pragma GCC unroll 20
    for (int t = 20; t < 40; ++t) SHA1_STEP(b ^ c ^ d, 0x6ED9EBA1u, t);
#pragma GCC unroll 20
    // A result bit is 1 when at least two of b, c and d have it.
    for (int t = 40; t < 60; ++t) SHA1_STEP((b & c) | (d & (b | c)), 0x8F1BBCDCu, t);
#pragma GCC unroll 20
    for (int t = 60; t < 80; ++t) SHA1_STEP(b ^ c ^ d, 0xCA62C1D6u, t);
    // Adding to the old values, modulo 2^32, chains this block to those before it.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

#undef SHA1_STEP

}  // namespace

void SHA1_Begin(SHA1Context* context)
{
    context->intermediateHash[0] = 0x67452301;
    context->intermediateHash[1] = 0xEFCDAB89;
    context->intermediateHash[2] = 0x98BADCFE;
    context->intermediateHash[3] = 0x10325476;
    context->intermediateHash[4] = 0xC3D2E1F0;
    context->lengthLow = context->lengthHigh = 0;
    context->blockIndex = 0;
    context->computed = 0;
    context->corrupted = 0;
}

void SHA1_Add(SHA1Context* context, const void* bytes, size_t length)
{
    // Returning before the flag check means that adding nothing leaves a finished context valid,
    // and bytes may then be null.
    if (length == 0) return;
    if (context->computed || context->corrupted) {
        context->corrupted = 1;
        return;
    }
    // The bytes the 64-bit bit length still has room for; a longer input
    // stops there and corrupts the context.
    const uint64_t bits = static_cast<uint64_t>(context->lengthHigh) << 32 | context->lengthLow;
    // An empty message has room for 2^61 bytes; at 2^64 - 8 bits the result is 1, the byte that
    // wraps the count to 0.
    const uint64_t room = (~bits >> 3) + 1;  // (2^64 - bits) / 8: a wrap at the last byte
    bool overflow = false;
    if (static_cast<uint64_t>(length) >= room) {
        length = static_cast<size_t>(room);
        overflow = true;
    }
    const uint64_t total = bits + (static_cast<uint64_t>(length) << 3);
    context->lengthLow = static_cast<uint32_t>(total);
    context->lengthHigh = static_cast<uint32_t>(total >> 32);

    const auto* in = static_cast<const uint8_t*>(bytes);
    if (context->blockIndex != 0) {
        // With 60 bytes held and 10 arriving, 4 complete the block and 6 are left for the code
        // below.
        const size_t free = 64 - static_cast<size_t>(context->blockIndex);
        const size_t take = length < free ? length : free;
        memcpy(context->messageBlock + context->blockIndex, in, take);
        context->blockIndex = static_cast<int16_t>(context->blockIndex + take);
        in += take;
        length -= take;
        // The block is still partial and length is 0; going on would set blockIndex to 0 and lose
        // the held bytes.
        if (context->blockIndex < 64) {
            if (overflow) context->corrupted = 1;
            return;
        }
        Sha1Compress(context->intermediateHash, context->messageBlock);
        context->blockIndex = 0;
    }
    // Whole blocks are compressed straight from the input, without a copy.
    for (; length >= 64; in += 64, length -= 64) Sha1Compress(context->intermediateHash, in);
    if (length) memcpy(context->messageBlock, in, length);
    context->blockIndex = static_cast<int16_t>(length);
    if (overflow) context->corrupted = 1;
}

bool SHA1_Finish(SHA1Context* context)
{
    if (context->corrupted) return false;
    // A repeated finish must not pad again, which would change the digest.
    if (context->computed) return true;
    uint8_t* block = context->messageBlock;
    size_t index = static_cast<size_t>(context->blockIndex);
    // blockIndex is at most 63 here, so the marker byte fits.
    block[index++] = 0x80;
    // The last 8 bytes hold the length. A 55-byte tail reaches index 56 and fits; a 56-byte tail
    // reaches 57 and needs a second block.
    if (index > 56) {
        memset(block + index, 0, 64 - index);
        Sha1Compress(context->intermediateHash, block);
        index = 0;
    }
    memset(block + index, 0, 56 - index);
    // The bit length is stored big-endian, high word first: a 3-byte message ends in 24.
    for (int i = 0; i < 4; ++i) {
        block[56 + i] = static_cast<uint8_t>(context->lengthHigh >> (24 - 8 * i));
        block[60 + i] = static_cast<uint8_t>(context->lengthLow >> (24 - 8 * i));
    }
    Sha1Compress(context->intermediateHash, block);
    memset(block, 0, 64);  // the message is not kept past the digest
    context->lengthLow = context->lengthHigh = 0;
    context->blockIndex = 0;
    context->computed = 1;
    return true;
}

std::string SHA1_HexOf(const SHA1Context& finished)
{
    char hex[41];
    // Each call writes 8 digits and a zero that the next call overwrites; the last zero lands in
    // hex[40].
    for (int i = 0; i < 5; ++i) snprintf(hex + i * 8, 9, "%08x", finished.intermediateHash[i]);
    return std::string(hex, 40);
}

std::string SHA1_Hex(const void* bytes, size_t length)
{
    SHA1Context context;
    SHA1_Begin(&context);
    SHA1_Add(&context, bytes, length);
    if (!SHA1_Finish(&context)) return "";
    return SHA1_HexOf(context);
}
