// The comparison of a state's instance block with the block of the state the
// room is in, through what the writer noted about the latter: which spans
// (fixed parts, numbers) hold bytes that differ.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/RValue.h"
#include "rollback/Rollback_Stream.h"
#include "rollback/Rollback_StreamForm.h"

RollbackWorldMap g_RollbackWorldMap;

void Rollback_MapBlock(const uint8_t* block, int32_t length)
{
    RollbackWorldMap& map = g_RollbackWorldMap;
    if (!map.usable) return;
    map.block = block;
    map.length = length;
}

void Rollback_UnmapBlock(const void* block)
{
    if (block == g_RollbackWorldMap.block) g_RollbackWorldMap.block = nullptr;
}

namespace {

// The first position in [from, end) at which a and b differ, or end.
size_t NextDifference(const uint8_t* a, const uint8_t* b, size_t from, size_t end)
{
    size_t p = from;
#if defined(__SSE2__)
    for (; p + 32 <= end; p += 32) {
        const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + p));
        const __m128i y0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p));
        const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + p + 16));
        const __m128i y1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p + 16));
        const uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x0, y0))) |
                              static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x1, y1))) << 16;
        if (same != 0xFFFFFFFFu) return p + static_cast<size_t>(__builtin_ctz(~same));
    }
#endif
    for (; p + 8 <= end; p += 8) {
        uint64_t x, y;
        memcpy(&x, a + p, 8);
        memcpy(&y, b + p, 8);
        // Little-endian: the lowest set bit of the difference is the first byte.
        if (x != y) return p + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
    }
    for (; p < end; ++p)
        if (a[p] != b[p]) return p;
    return end;
}

}  // namespace

bool RollbackMap_Differences(const uint8_t* bytes, const uint8_t* base, const RollbackWorldMap& map,
                             std::vector<uint32_t>* changed)
{
    changed->clear();
    const std::vector<RollbackSpanEntry>& spans = map.spans;
    const size_t n = spans.size(), end = map.blockEnd;
    size_t p = map.blockStart, e = 0;
    while ((p = NextDifference(bytes, base, p, end)) < end) {
        while (e < n && spans[e].end <= p) ++e;
        if (e == n || spans[e].start > p) return false;
        const RollbackSpanEntry& s = spans[e];
        if (s.end - s.start == kNumberBytes) {
            // Still a number or bool: its kind word and 8 bytes are all of it.
            uint32_t word;
            memcpy(&word, bytes + s.start, 4);
            if ((word & KIND_MASK) != VALUE_NUMBER && (word & KIND_MASK) != VALUE_BOOL) return false;
        } else if (RollbackDiff_FixedLength(bytes + s.start, end - s.start) != s.end - s.start) {
            // A path's fields come or go: the record has another length.
            return false;
        }
        changed->push_back(static_cast<uint32_t>(e));
        p = s.end;
        ++e;
    }
    return true;
}
