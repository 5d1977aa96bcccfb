// The memory manager with its pools on, from several threads at once: every
// block keeps its bytes through reallocations and frees by another thread,
// whatever its size class.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "platform/MemoryManager.h"

namespace {

// Byte i of a block holds tag + i, wrapped to eight bits, so a copy of this struct is enough for
// another thread to check the memory. Copying it does not copy the bytes; whoever takes the entry
// out of use frees them once.
struct Check30CoreBlock {
    unsigned char* bytes;
    uint64_t size;
    unsigned char tag;
    bool exact;  // a header block made for exactly this size (not a pool element, not aligned)
};

// Neighbouring sizes such as 8 and 9, 64 and 65, 512 and 513, or 16383 to 16385 fall on either
// side of a boundary.
constexpr uint64_t kCheck30CoreSizes[] = {1,   7,    8,    9,    40,   64,    65,    200,   511,  512,
                                          513, 1000, 3000, 4064, 4065, 16383, 16384, 16385, 40000};

// By this rule 513 and 16383 are exact, while 512 and 16384 are not.
bool Check30CoreExact(uint64_t size) { return size > 512 && size != 16384; }

void Check30CoreFill(const Check30CoreBlock& b)
{
    for (uint64_t i = 0; i < b.size; ++i) b.bytes[i] = static_cast<unsigned char>(b.tag + i);
}

// The count may be less than the block's size, since after a reallocation just the common prefix
// still carries the pattern.
bool Check30CoreIntact(const Check30CoreBlock& b, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        if (b.bytes[i] != static_cast<unsigned char>(b.tag + i)) return false;
    return true;
}

// Allocates, reallocates and frees at random; hands back what is still live.
std::vector<Check30CoreBlock> Check30CoreChurn(uint32_t seed, std::atomic<int>* damaged)
{
    std::mt19937 rng(seed);
    auto anySize = [&rng] { return kCheck30CoreSizes[rng() % (sizeof kCheck30CoreSizes / sizeof(uint64_t))]; };
    std::vector<Check30CoreBlock> live;
    for (int step = 0; step < 12000; ++step) {
        // Half the steps allocate, a quarter reallocate and a quarter free, so the live set tends
        // to grow. An empty set forces an allocation, which also keeps the later modulo by its
        // size from dividing by zero.
        const uint32_t op = rng() % 4;
        if (op <= 1 || live.empty()) {
            Check30CoreBlock b{nullptr, anySize(), static_cast<unsigned char>(rng()), false};
            const bool aligned = rng() % 5 == 0;
            // The alignment is 64, 128, 256 or 512.
            b.bytes = static_cast<unsigned char*>(
                aligned ? MemoryManager::AllocAligned(b.size, 64 << (rng() % 4), __FILE__, __LINE__, false)
                        : MEM_ALLOC(b.size));
            if (b.bytes == nullptr) {
                damaged->fetch_add(1);
                continue;
            }
            b.exact = !aligned && Check30CoreExact(b.size);
            Check30CoreFill(b);
            live.push_back(b);
        } else if (op == 2) {
            Check30CoreBlock& b = live[rng() % live.size()];
            const uint64_t size = anySize();
            const uint64_t kept = size < b.size ? size : b.size;
            auto* moved = static_cast<unsigned char*>(MEM_REALLOC(b.bytes, size));
            // The old tag is kept so the moved bytes can be checked against the old pattern; going
            // from 40000 to 200 checks 200 bytes.
            Check30CoreBlock grown{moved, size, b.tag, Check30CoreExact(size)};
            if (!Check30CoreIntact(grown, kept)) damaged->fetch_add(1);
            // Beyond an exact old block the new bytes are zero.
            if (b.exact)
                for (uint64_t i = kept; i < size; ++i)
                    if (moved[i] != 0) {
                        damaged->fetch_add(1);
                        break;
                    }
            // This must follow the zero check, which needs the old block's exact flag.
            b = grown;
            // Bytes past the kept prefix lack the pattern until this refill.
            Check30CoreFill(b);
        } else {
            const size_t k = rng() % live.size();
            if (!Check30CoreIntact(live[k], live[k].size)) damaged->fetch_add(1);
            MEM_FREE(live[k].bytes);
            // The last entry fills the gap, as order does not matter.
            live[k] = live.back();
            live.pop_back();
        }
    }
    for (const Check30CoreBlock& b : live)
        if (!Check30CoreIntact(b, b.size)) damaged->fetch_add(1);
    return live;
}

}  // namespace

TEST(Check30CoreMem, BlocksKeepTheirBytesAcrossThreads)
{
    MemoryManager::Init();
    const bool wasEnabled = MemoryManager::PoolsEnabled();
    MemoryManager::SetPoolsEnabled(true);
    constexpr int kThreads = 4;
    std::atomic<int> damaged{0};
    // Sized before the threads start, so each writes its own slot without a lock.
    std::vector<std::vector<Check30CoreBlock>> left(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&left, &damaged, t] { left[t] = Check30CoreChurn(100 + t, &damaged); });
    // Every slot must be complete before a neighbour reads it.
    for (std::thread& t : threads) t.join();
    threads.clear();
    // Each thread's survivors are freed by the next thread.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&left, &damaged, t] {
            // With four threads, thread 3 wraps round to slot 0.
            for (const Check30CoreBlock& b : left[(t + 1) % kThreads]) {
                if (!Check30CoreIntact(b, b.size)) damaged.fetch_add(1);
                MEM_FREE(b.bytes);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(damaged.load(), 0);
    MemoryManager::SetPoolsEnabled(wasEnabled);
}
