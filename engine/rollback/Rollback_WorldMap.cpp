// The comparison of a state's instance block with the block of the state the
// room is in, through what the writer noted about the latter: which spans
// (fixed parts, numbers) hold bytes that differ.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ROLLBACK_MAP_AVX2 1
#endif

#include "core/RValue.h"
#include "rollback/Rollback_Stream.h"
#include "rollback/Rollback_StreamForm.h"
#include "rollback/Rollback_Sync.h"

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
    RollbackWorldMap& map = g_RollbackWorldMap;
    if (block == map.block) map.block = nullptr;
    // The spans found to differ are of the bytes that block held.
    if (block != nullptr && block == map.diffedWith) {
        map.diffedWith = nullptr;
        map.differencesSet = false;
    }
}

namespace {

// The first position in [from, end) at which a and b differ, or end.
inline size_t NextDifference(const uint8_t* a, const uint8_t* b, size_t from, size_t end)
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

struct NarrowSteps {
    size_t operator()(const uint8_t* a, const uint8_t* b, size_t from, size_t end) const
    {
        return NextDifference(a, b, from, end);
    }
};

#if defined(ROLLBACK_MAP_AVX2)
// The same in steps of 64 bytes; the last ones go the narrower way.
struct WideSteps {
    __attribute__((target("avx2"))) size_t operator()(const uint8_t* a, const uint8_t* b, size_t from, size_t end) const
    {
        size_t p = from;
        for (; p + 64 <= end; p += 64) {
            const __m256i same0 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + p)),
                                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + p)));
            const __m256i same1 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + p + 32)),
                                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + p + 32)));
            if (static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(same0, same1))) == 0xFFFFFFFFu) continue;
            const uint32_t low = static_cast<uint32_t>(_mm256_movemask_epi8(same0));
            if (low != 0xFFFFFFFFu) return p + static_cast<size_t>(__builtin_ctz(~low));
            return p + 32 + static_cast<size_t>(__builtin_ctz(~static_cast<uint32_t>(_mm256_movemask_epi8(same1))));
        }
        return NextDifference(a, b, p, end);
    }
};
#endif

// The spans in which the blocks differ, found with next (the first
// difference from a position on); false as RollbackMap_Differences.
template <typename Next>
__attribute__((always_inline)) inline bool SpansThatDiffer(const uint8_t* bytes, const uint8_t* base,
                                                           const RollbackWorldMap& map, std::vector<uint32_t>* changed,
                                                           Next next)
{
    const std::vector<RollbackSpanEntry>& spans = map.spans;
    const size_t n = spans.size(), end = map.blockEnd;
    // Each span is found at most once: room for all of them, cut to those
    // found at the end.
    changed->resize(n);
    uint32_t* const found = changed->data();
    size_t count = 0;
    // A difference past the last span's end is outside every span; before
    // it, the walk to the span of a difference stops within the list.
    const size_t covered = n > 0 ? spans[n - 1].end : 0;
    const RollbackSpanEntry* const first = spans.data();
    const RollbackSpanEntry* s = first;
    size_t p = map.blockStart;
    while ((p = next(bytes, base, p, end)) < end) {
        if (p >= covered) break;
        while (s->end <= p) ++s;
        if (s->start > p) break;
        if (s->end - s->start == kNumberBytes) {
            // Still a number or bool: its kind word and 8 bytes are all of it.
            uint32_t word;
            memcpy(&word, bytes + s->start, 4);
            if ((word & KIND_MASK) != VALUE_NUMBER && (word & KIND_MASK) != VALUE_BOOL) break;
        } else if (RollbackDiff_FixedLength(bytes + s->start, end - s->start) != s->end - s->start) {
            // A path's fields come or go: the record has another length.
            break;
        }
        found[count++] = static_cast<uint32_t>(s - first);
        p = s->end;
        ++s;
    }
    changed->resize(count);
    return p >= end;
}

#if defined(ROLLBACK_MAP_AVX2)
__attribute__((target("avx2"))) bool SpansThatDifferWide(const uint8_t* bytes, const uint8_t* base,
                                                         const RollbackWorldMap& map, std::vector<uint32_t>* changed)
{
    return SpansThatDiffer(bytes, base, map, changed, WideSteps{});
}
#endif

}  // namespace

bool RollbackMap_Differences(const uint8_t* bytes, const uint8_t* base, const RollbackWorldMap& map,
                             std::vector<uint32_t>* changed)
{
#if defined(ROLLBACK_MAP_AVX2)
    if (Rollback_VectorBytes() >= 32) return SpansThatDifferWide(bytes, base, map, changed);
#endif
    return SpansThatDiffer(bytes, base, map, changed, NarrowSteps{});
}
