/*
 * Keeps up to 48 returned heap blocks in one pool and hands them out again before asking malloc. A
 * take searches the pool and otherwise allocates with some room to spare; a give puts the block
 * back, or frees it once the pool is full. Callers hold a pointer 16 bytes past the real
 * allocation, so a block has to come back through the give here and must not be passed to free
 * directly. The copy chooses its method by how the two addresses lie to each other.
 */
#include "rollback/Rollback_Blocks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// A block carries its capacity and its mark in front of it.
constexpr size_t kBlockHeader = 16;
// The capacity sits at offset 0, the mark at 8 and the caller's bytes at 16, so the header must
// stay wide enough for both.
constexpr size_t kMarkAt = 8;
constexpr size_t kBlocksKept = 48;

struct FreeBlocks {
    std::vector<unsigned char*> blocks;
    ~FreeBlocks()
    {
        for (unsigned char* b : blocks) ::free(b);
    }
};
FreeBlocks s_freeBlocks;

size_t HeaderCapacity(const unsigned char* base)
{
    size_t capacity = 0;
    memcpy(&capacity, base, sizeof capacity);
    return capacity;
}

// The targets, modulo 4 KiB past the source, that the library's copy is
// slow for.
constexpr uintptr_t kSlowCopyBelow = 32;

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void CopyIn32(unsigned char* to, const unsigned char* from, size_t n)
{
    size_t at = 0;
    for (; at + 128 <= n; at += 128) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at + 64));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at + 64), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at + 96), d);
    }
    memcpy(to + at, from + at, n - at);
}
const bool s_copyIn32 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

void* RollbackBlock_TakeMarked(size_t size, uint64_t* mark)
{
    constexpr uint64_t kNoMark = 0;
    *mark = kNoMark;
    std::vector<unsigned char*>& pool = s_freeBlocks.blocks;
    // Searches from the newest block back and takes the first that fits, not the smallest. The
    // last entry then fills the gap, so no other entry moves.
    for (size_t k = pool.size(); k-- > 0;) {
        unsigned char* base = pool[k];
        if (HeaderCapacity(base) < size) continue;
        pool[k] = pool.back();
        pool.pop_back();
        memcpy(mark, base + kMarkAt, sizeof *mark);
        memcpy(base + kMarkAt, &kNoMark, sizeof kNoMark);
        return base + kBlockHeader;
    }
    // An eighth and 64 bytes to spare let a slightly larger state reuse the block later: 8000
    // bytes asked for give a capacity of 9064.
    const size_t capacity = size + size / 8 + 64;
    unsigned char* base = static_cast<unsigned char*>(malloc(capacity + kBlockHeader));
    if (base == nullptr) return nullptr;
    memcpy(base, &capacity, sizeof capacity);
    memcpy(base + kMarkAt, &kNoMark, sizeof kNoMark);
    return base + kBlockHeader;
}

void* RollbackBlock_Take(size_t size)
{
    uint64_t mark;
    return RollbackBlock_TakeMarked(size, &mark);
}

void RollbackBlock_SetMark(void* block, uint64_t mark)
{
    if (block != nullptr) memcpy(static_cast<unsigned char*>(block) - kBlockHeader + kMarkAt, &mark, sizeof mark);
}

void RollbackBlock_Give(void* block)
{
    if (block == nullptr) return;
    unsigned char* base = static_cast<unsigned char*>(block) - kBlockHeader;
    if (s_freeBlocks.blocks.size() < kBlocksKept) s_freeBlocks.blocks.push_back(base);
    else free(base);
}

size_t RollbackBlock_Capacity(const void* block)
{
    return block ? HeaderCapacity(static_cast<const unsigned char*>(block) - kBlockHeader) : 0;
}

void RollbackBlock_Copy(void* to, const void* from, size_t n)
{
#if defined(__x86_64__) && defined(__GNUC__)
    // The target's distance past the source, modulo 4 KiB: a target at 0x1010 and a source at
    // 0x5000 give 16, which takes the 32-byte moves if AVX2 is there and n is at least 4096.
    const uintptr_t past = (reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from)) & 4095;
    if (s_copyIn32 && past != 0 && past < kSlowCopyBelow && n >= 4096) {
        CopyIn32(static_cast<unsigned char*>(to), static_cast<const unsigned char*>(from), n);
        return;
    }
#endif
    memcpy(to, from, n);
}
