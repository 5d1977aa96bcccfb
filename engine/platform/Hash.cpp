// Hash functions of the engine's maps.
#include "platform/Hash.h"

#include "platform/Console.h"

// Mixes bytes into a 32-bit hash in three stages: four-byte blocks, leftover bytes, then a final
// scramble. Text hashing takes the same path with seed 0. Rotl32 needs counts 1 to 31, since
// shifting by 32 is undefined.
static inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

uint32_t Hash_Murmur3(const void* bytes, int32_t length, uint32_t seed)
{
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    const uint32_t c1 = 0xCC9E2D51u;
    const uint32_t c2 = 0x1B873593u;
    uint32_t h = seed;
    if (length < 0) length = 0;
    const int32_t blocks = length / 4;

    for (int32_t i = 0; i < blocks; ++i) {
        const uint8_t* p = data + i * 4;
        // Assembled bytewise, so the result depends on neither alignment nor the machine's byte
        // order.
        uint32_t k = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        k *= c1;
        k = Rotl32(k, 15);
        k *= c2;
        h ^= k;
        h = Rotl32(h, 13);
        h = h * 5u + 0xE6546B64u;
    }

    const uint8_t* tail = data + blocks * 4;
    uint32_t k = 0;
    // Length 7 leaves bytes 4 to 6: case 3 falls through, gathering all three before mixing.
    switch (length & 3) {
    case 3: k ^= static_cast<uint32_t>(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= static_cast<uint32_t>(tail[1]) << 8; [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = Rotl32(k, 15);
        k *= c2;
        h ^= k;
        break;
    default:
        break;
    }

    // Zero tail bytes leave h unchanged; the length tells such inputs apart.
    h ^= static_cast<uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

uint32_t Hash_String(const char* text)
{
    if (text == nullptr) return Hash_Murmur3("", 0, 0);
    return Hash_Murmur3(text, static_cast<int32_t>(strlen(text)), 0);
}

uint32_t NextPowerOf2(uint32_t n)
{
    // Keeps exact powers unchanged: 16 becomes 15, then 16; 17 becomes 16, fills to 31, gives 32.
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

// Only reports; the CHash constructor substitutes the 1.
void CHash_ReportBadBucketCount(int32_t count)
{
    ErrorConsole_Output("CHash: bucket count %d is not positive, using 1\n", count);
}

// Reached from ReleaseValue, which then leaves the value unreleased.
void CHash_ReportNoReleaseValue()
{
    ErrorConsole_Output("CHash: values of this table cannot be released by that kind\n");
}
