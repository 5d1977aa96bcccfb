#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bucket.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

namespace {

// Switches the size-class pools on (sanitizer builds keep them off by default)
// and restores the build's default afterwards.
struct PooledManager : testing::Test {
    bool wasEnabled = false;
    void SetUp() override
    {
        MemoryManager::Init();
        wasEnabled = MemoryManager::PoolsEnabled();
        MemoryManager::SetPoolsEnabled(true);
        // Every pool gets its first page now, so that the byte counters the
        // tests watch only move for their own large blocks.
        for (uint64_t size = 8; size <= 512; size *= 2) MEM_FREE(MEM_ALLOC(size));
        MEM_FREE(MEM_ALLOC(16384));
    }
    void TearDown() override { MemoryManager::SetPoolsEnabled(wasEnabled); }
};

uint32_t U32At(const void* p, int offset)
{
    uint32_t v;
    memcpy(&v, (const char*)p + offset, 4);
    return v;
}

void OwnerMapProbeAnchor() {}

int PoolOf(const void* p)
{
    CBucketBase* pool = MemoryManager::FindBucket(p);
    return pool ? pool->ElementSize() : 0;
}

TEST_F(PooledManager, SizeClassesRouteOnBothSidesOfEachBoundary)
{
    struct Case {
        uint64_t size;
        int pool;  // element size, 0 for a large block
    };
    const Case cases[] = {
        {1, 8},       {8, 8},       {9, 16},      {16, 16},     {17, 32},   {32, 32},
        {33, 64},     {64, 64},     {65, 128},    {128, 128},   {129, 256}, {256, 256},
        {257, 512},   {512, 512},   {513, 0},     {16383, 0},   {16384, 16384},
        {16385, 0},   {100000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        int64_t largeBefore = MemoryManager::LargeBlockBytes();
        void* p = MEM_ALLOC(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(PoolOf(p), c.pool);
        if (c.pool != 0) {
            EXPECT_FALSE(MemoryManager::IsAllocated(p));
            EXPECT_EQ((uintptr_t)p % (uintptr_t)c.pool, 0u);
            EXPECT_EQ(MemoryManager::LargeBlockBytes(), largeBefore);  // pools leave the counters alone
        } else {
            // The 32-byte header: zero, size, the two marks.
            EXPECT_TRUE(MemoryManager::IsAllocated(p));
            EXPECT_EQ(U32At(p, -32), 0u);
            EXPECT_EQ(U32At(p, -28), 0u);
            EXPECT_EQ(U32At(p, -24), (uint32_t)c.size);
            EXPECT_EQ(U32At(p, -20), 0xDEADC0DEu);
            EXPECT_EQ(U32At(p, -16), 0xBAADB00Bu);
            EXPECT_EQ(MemoryManager::LargeBlockBytes(), largeBefore + (int64_t)c.size);
        }
        memset(p, 0xAB, c.size);  // the whole request is usable
        MEM_FREE(p);
        EXPECT_EQ(MemoryManager::LargeBlockBytes(), largeBefore);
    }
}

TEST_F(PooledManager, ZeroSizeNullAndClearedRequests)
{
    EXPECT_EQ(MEM_ALLOC(0), nullptr);
    MEM_FREE(nullptr);
    for (uint64_t size : {24u, 300u, 5000u}) {
        // Dirty a block of the same class first so that clearing is observable.
        void* dirty = MEM_ALLOC(size);
        memset(dirty, 0xCD, size);
        MEM_FREE(dirty);
        unsigned char* p = (unsigned char*)MEM_ALLOC_CLEAR(size);
        EXPECT_TRUE(std::all_of(p, p + size, [](unsigned char b) { return b == 0; })) << size;
        MEM_FREE(p);
    }
}

TEST_F(PooledManager, ReallocRules)
{
    // null -> a new zero-filled block
    unsigned char* z = (unsigned char*)MEM_REALLOC(nullptr, 40);
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(std::all_of(z, z + 40, [](unsigned char b) { return b == 0; }));
    MEM_FREE(z);

    // A 40-byte request is a 64-byte element: 64 keeps it, 48 moves it.
    char* p = (char*)MEM_ALLOC(40);
    EXPECT_EQ(PoolOf(p), 64);
    for (int i = 0; i < 64; ++i) p[i] = (char)i;
    EXPECT_EQ(MEM_REALLOC(p, 64), p);
    char* q = (char*)MEM_REALLOC(p, 48);
    EXPECT_NE(q, p);
    EXPECT_EQ(PoolOf(q), 64);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(q[i], (char)i);

    // Growing out of the pools keeps the bytes and zero-fills the rest.
    char* big = (char*)MEM_REALLOC(q, 2000);
    EXPECT_TRUE(MemoryManager::IsAllocated(big));
    for (int i = 0; i < 48; ++i) EXPECT_EQ(big[i], (char)i);
    for (int i = 64; i < 2000; ++i) ASSERT_EQ(big[i], 0) << i;

    // A large block to its own recorded size stays put; growth keeps old bytes.
    EXPECT_EQ(MEM_REALLOC(big, 2000), big);
    memset(big, 7, 2000);
    char* grown = (char*)MEM_REALLOC(big, 5000);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(grown[i], 7);
    for (int i = 2000; i < 5000; ++i) ASSERT_EQ(grown[i], 0);

    // Shrinking copies the prefix; size 0 frees and gives null.
    char* small = (char*)MEM_REALLOC(grown, 10);
    EXPECT_EQ(PoolOf(small), 16);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(small[i], 7);
    int64_t before = MemoryManager::LargeBlockBytes();
    char* large = (char*)MEM_ALLOC(3000);
    EXPECT_EQ(MEM_REALLOC(large, 0), nullptr);
    EXPECT_EQ(MemoryManager::LargeBlockBytes(), before);
    EXPECT_EQ(MEM_REALLOC(small, 0), nullptr);

    // Resize stores the result back into the holder.
    void* holder = nullptr;
    MemoryManager::Resize(&holder, 100, __FILE__, __LINE__);
    EXPECT_NE(holder, nullptr);
    MemoryManager::FreeOwned(&holder);
    void* none = nullptr;
    MemoryManager::FreeOwned(&none);
}

// A large block grown and shrunk a few bytes at a time (an array growing an
// item per push), with the pools on and off: every step keeps the bytes it
// had, the bytes gained read 0, the block is still the manager's and the
// large-block count follows its size; a block a step takes out of the large
// sizes (to a pool's size) and back keeps its bytes too.
TEST_F(PooledManager, ALargeBlockResizedStepByStepKeepsItsBytesAndCount)
{
    for (const bool pools : {true, false}) {
        MemoryManager::SetPoolsEnabled(pools);
        const int64_t before = MemoryManager::LargeBlockBytes();
        uint64_t size = 600;
        unsigned char* p = (unsigned char*)MEM_ALLOC(size);
        for (uint64_t i = 0; i < size; ++i) p[i] = (unsigned char)(i * 7);
        for (int step = 0; step < 3000; ++step) {
            const uint64_t next = size + 16;
            p = (unsigned char*)MEM_REALLOC(p, next);
            ASSERT_NE(p, nullptr);
            for (uint64_t i = size; i < next; ++i) ASSERT_EQ(p[i], 0) << pools << " " << step;
            for (uint64_t i = size; i < next; ++i) p[i] = (unsigned char)(i * 7);
            size = next;
        }
        EXPECT_TRUE(MemoryManager::IsAllocated(p));
        EXPECT_EQ(MemoryManager::LargeBlockBytes() - before, (int64_t)size);
        for (uint64_t i = 0; i < size; ++i) ASSERT_EQ(p[i], (unsigned char)(i * 7)) << pools << " " << i;
        // Down a step, through the 16384-byte pool size and on up again.
        p = (unsigned char*)MEM_REALLOC(p, size - 100);
        size -= 100;
        EXPECT_EQ(MemoryManager::LargeBlockBytes() - before, (int64_t)size);
        p = (unsigned char*)MEM_REALLOC(p, 16384);
        p = (unsigned char*)MEM_REALLOC(p, 16400);
        for (uint64_t i = 0; i < 16384 && i < size; ++i) ASSERT_EQ(p[i], (unsigned char)(i * 7)) << pools << " " << i;
        for (uint64_t i = size; i < 16400; ++i) ASSERT_EQ(p[i], 0) << pools << " " << i;
        MEM_FREE(p);
        EXPECT_EQ(MemoryManager::LargeBlockBytes(), before);
    }
}

TEST_F(PooledManager, BlocksMadeBeforePoolsAreFreedAfterwards)
{
    MemoryManager::SetPoolsEnabled(false);
    int64_t before = MemoryManager::LargeBlockBytes();
    void* early = MEM_ALLOC(16);
    EXPECT_TRUE(MemoryManager::IsAllocated(early));
    EXPECT_EQ(PoolOf(early), 0);
    MemoryManager::SetPoolsEnabled(true);
    void* pooled = MEM_ALLOC(16);
    EXPECT_EQ(PoolOf(pooled), 16);
    MEM_FREE(early);
    MEM_FREE(pooled);
    EXPECT_EQ(MemoryManager::LargeBlockBytes(), before);
}

// A freed large block of up to 4 KiB with its header waits in the thread for
// the next request of its rounded size (256-byte steps): its marks are wiped
// meanwhile, the byte count follows the live blocks only, and a block made
// while the pools were off (its exact size only) goes back to the heap.
TEST_F(PooledManager, FreedSmallLargeBlocksWaitForTheNextOfTheirSize)
{
    const int64_t before = MemoryManager::LargeBlockBytes();
    char* a = (char*)MEM_ALLOC(1000);
    EXPECT_TRUE(MemoryManager::IsAllocated(a));
    EXPECT_EQ(MemoryManager::LargeBlockBytes(), before + 1000);
    memset(a, 0x5A, 1000);
    MEM_FREE(a);
    EXPECT_FALSE(MemoryManager::IsAllocated(a));
    EXPECT_EQ(MemoryManager::LargeBlockBytes(), before);

    char* other = (char*)MEM_ALLOC(3000);  // another size class leaves it waiting
    EXPECT_NE(other, a);
    char* b = (char*)MEM_ALLOC_CLEAR(1100);  // 1,000 and 1,100 bytes both round to 1,280
    EXPECT_EQ(b, a);
    EXPECT_TRUE(MemoryManager::IsAllocated(b));
    EXPECT_TRUE(std::all_of(b, b + 1100, [](char c) { return c == 0; }));
    EXPECT_EQ(MemoryManager::LargeBlockBytes(), before + 1100 + 3000);
    EXPECT_EQ(MEM_REALLOC(b, 1100), b);  // the header holds the new size
    memset(b, 3, 1100);
    char* moved = (char*)MEM_REALLOC(b, 1200);
    for (int i = 0; i < 1100; ++i) ASSERT_EQ(moved[i], 3) << i;
    MEM_FREE(moved);
    MEM_FREE(other);
    EXPECT_EQ(MemoryManager::LargeBlockBytes(), before);

    MemoryManager::SetPoolsEnabled(false);
    void* exact = MEM_ALLOC(1000);
    MemoryManager::SetPoolsEnabled(true);
    MEM_FREE(exact);
    void* next = MEM_ALLOC(1000);
    EXPECT_NE(next, exact);
    MEM_FREE(next);

    // Many at once: past the thread's limit the rest go to the heap.
    std::vector<void*> blocks(400);  // itself a large block
    const int64_t start = MemoryManager::LargeBlockBytes();
    for (void*& p : blocks) p = MEM_ALLOC(2000);
    EXPECT_EQ(MemoryManager::LargeBlockBytes(), start + 400 * 2000);
    for (void* p : blocks) MEM_FREE(p);
    EXPECT_EQ(MemoryManager::LargeBlockBytes(), start);
}

TEST_F(PooledManager, EndingThreadGivesBackItsWaitingLargeBlocks)
{
    const int64_t before = MemoryManager::LargeBlockBytes();
    std::thread([] {
        std::vector<void*> blocks(64);
        for (void*& p : blocks) p = MEM_ALLOC(700 + 50 * (&p - blocks.data()) % 3000);
        for (void* p : blocks) MEM_FREE(p);
    }).join();  // the leak check at exit sees whether the thread's cache was emptied
    EXPECT_EQ(MemoryManager::LargeBlockBytes(), before);
}

TEST_F(PooledManager, AlignedBlocks)
{
    int64_t before = MemoryManager::LargeBlockBytes();
    struct Case {
        uint64_t size;
        int alignment;
    };
    for (Case c : {Case{100, 128}, Case{5000, 4096}, Case{1, 64}, Case{600, 16}, Case{10, 8}, Case{200, 32}}) {
        SCOPED_TRACE(testing::Message() << c.size << " @" << c.alignment);
        unsigned char* a = (unsigned char*)MemoryManager::AllocAligned(c.size, c.alignment, __FILE__, __LINE__, true);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ((uintptr_t)a % (uintptr_t)c.alignment, 0u);
        EXPECT_TRUE(std::all_of(a, a + c.size, [](unsigned char b) { return b == 0; }));
        bool pooled = PoolOf(a) != 0;
        EXPECT_EQ(MemoryManager::IsAllocated(a), !pooled);
        if (!pooled && U32At(a, -8) == 0x1234ABCDu) {
            EXPECT_NE(U32At(a, -4) & 0x80000000u, 0u);
        }
        memset(a, 0x5A, c.size);
        MemoryManager::Free(a);
        EXPECT_EQ(MemoryManager::LargeBlockBytes(), before);
    }
    EXPECT_EQ(MemoryManager::AllocAligned(0, 16, __FILE__, __LINE__, false), nullptr);
    EXPECT_EQ(MemoryManager::AllocAligned(10, 24, __FILE__, __LINE__, false), nullptr);
    // The refusal's console line may grow the log's text, whose old block
    // can be a large one: the count is taken again after it.
    before = MemoryManager::LargeBlockBytes();

    // Reallocating an aligned block keeps what lies beyond the aligned address.
    char* a = (char*)MemoryManager::AllocAligned(1000, 256, __FILE__, __LINE__, false);
    for (int i = 0; i < 1000; ++i) a[i] = (char)(i * 3);
    char* r = (char*)MEM_REALLOC(a, 3000);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(r[i], (char)(i * 3));
    MEM_FREE(r);
    EXPECT_EQ(MemoryManager::LargeBlockBytes(), before);
}

TEST_F(PooledManager, IsAllocatedTellsOwnedFromBorrowed)
{
    static char image[256] = "FORM....name_in_the_data_file";
    void* large = MEM_ALLOC(1000);
    void* aligned = MemoryManager::AllocAligned(1000, 128, __FILE__, __LINE__, false);
    void* element = MEM_ALLOC(20);
    std::vector<char> foreign(100);
    EXPECT_TRUE(MemoryManager::IsAllocated(large));
    EXPECT_TRUE(MemoryManager::IsAllocated(aligned));
    EXPECT_FALSE(MemoryManager::IsAllocated(element));
    EXPECT_FALSE(MemoryManager::IsAllocated(image + 8));
    EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
    void* raw = malloc(64);
    EXPECT_FALSE(MemoryManager::IsAllocated(raw));
    MemoryManager::Free(raw);  // a foreign block goes back to the C run-time
    MEM_FREE(large);
    MEM_FREE(aligned);
    MEM_FREE(element);
}

TEST_F(PooledManager, PageTableStaysSortedAsPoolsGrow)
{
    int64_t pagesBefore = MemoryManager::PageCount();
    std::vector<void*> blocks;
    // Interleave three classes past several pages each (4,095 / 8,191 per page).
    for (int i = 0; i < 3 * 8191 + 10; ++i) {
        blocks.push_back(MEM_ALLOC(60));
        if (i % 2 == 0) blocks.push_back(MEM_ALLOC(500));
        if (i % 500 == 0) blocks.push_back(MEM_ALLOC(16384));
    }
    EXPECT_GE(MemoryManager::PageCount(), pagesBefore + 3);
    EXPECT_TRUE(MemoryManager::PageTableSorted());
    for (void* p : blocks) {
        int pool = PoolOf(p);
        ASSERT_TRUE(pool == 64 || pool == 512 || pool == 16384) << pool;
    }
    // A page's own first byte is no element.
    for (void* p : blocks) MEM_FREE(p);
    EXPECT_TRUE(MemoryManager::PageTableSorted());
}

// The constant-time owner map answers as the sorted page table does: for every
// element (and the bytes at both of its ends), for large blocks and for
// addresses that were never the manager's (the bytes around each page included).
TEST_F(PooledManager, OwnerMapAgreesWithThePageTable)
{
    std::vector<std::pair<void*, uint64_t>> blocks;
    std::mt19937 rng(7);
    for (int i = 0; i < 40000; ++i) {
        uint64_t size = rng() % 16 == 0 ? (rng() % 2 ? 16384 : 600 + rng() % 4000) : 1 + rng() % 512;
        blocks.push_back({MEM_ALLOC(size), size});
    }
    int stack = 0;
    std::vector<const void*> probes = {&stack, &blocks, nullptr, (const void*)&OwnerMapProbeAnchor};
    for (auto [p, size] : blocks) {
        const char* c = static_cast<const char*>(p);
        probes.insert(probes.end(), {c, c + size - 1, c - 1, c + 8});
        if (size <= 512 || size == 16384) {
            EXPECT_NE(MemoryManager::FindBucket(p), nullptr) << size;
        }
    }
    for (const void* q : probes)
        ASSERT_EQ(MemoryManager::FindBucket(q), MemoryManager::FindBucketInPageTable(q)) << q;
    for (auto [p, size] : blocks) MEM_FREE(p);
}

TEST_F(PooledManager, ConcurrentAllocationAndFree)
{
    // Enough pages for every thread's live blocks, so that no page is added
    // while the byte counter is watched.
    std::vector<void*> reserve;
    for (int i = 0; i < 6 * 64; ++i) reserve.push_back(MEM_ALLOC(16384));
    for (void* p : reserve) MEM_FREE(p);
    int64_t before = MemoryManager::LargeBlockBytes();
    std::atomic<int> failures{0};
    auto work = [&](unsigned seed) {
        std::mt19937 rng(seed);
        std::vector<std::pair<unsigned char*, uint32_t>> live;
        for (int round = 0; round < 20000; ++round) {
            if (live.size() < 64 && (rng() % 3 != 0 || live.empty())) {
                uint32_t size = rng() % 8 == 0 ? (rng() % 2 ? 16384 : 700 + rng() % 3000) : 1 + rng() % 512;
                unsigned char* p = (unsigned char*)MEM_ALLOC(size);
                if (p == nullptr) {
                    ++failures;
                    continue;
                }
                memset(p, (int)(seed & 0xFF), size);
                live.push_back({p, size});
            } else {
                size_t k = rng() % live.size();
                auto [p, size] = live[k];
                if (p[0] != (unsigned char)seed || p[size - 1] != (unsigned char)seed) ++failures;
                if (rng() % 4 == 0) {
                    p = (unsigned char*)MEM_REALLOC(p, size + 100);
                    if (p[0] != (unsigned char)seed) ++failures;
                }
                MEM_FREE(p);
                live[k] = live.back();
                live.pop_back();
            }
        }
        for (auto [p, size] : live) MEM_FREE(p);
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 6; ++t) threads.emplace_back(work, 11 + t);
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(MemoryManager::LargeBlockBytes(), before);
    EXPECT_TRUE(MemoryManager::PageTableSorted());
}

TEST_F(PooledManager, EndingThreadReturnsItsCachedElements)
{
    void* probe = MEM_ALLOC(40);
    CBucketBase* pool = MemoryManager::FindBucket(probe);
    ASSERT_NE(pool, nullptr);
    MEM_FREE(probe);
    int32_t used = pool->UsedCount();
    std::thread([] {
        std::vector<void*> blocks(500);
        for (void*& b : blocks) b = MEM_ALLOC(40);
        for (void* b : blocks) MEM_FREE(b);
    }).join();
    EXPECT_EQ(pool->UsedCount(), used);
}

// A thread that takes and returns a burst of one class in turn keeps the burst
// after its first turns (the pool's counts stop moving); a burst far past what
// a thread may keep goes back to the pool but for that much; and everything
// goes back when the thread ends.
TEST_F(PooledManager, ThreadKeepsItsRepeatedBurstsWithinItsBound)
{
    struct Case {
        uint64_t size;
        int burst;
        CBucketBase* pool = nullptr;
        int32_t usedBefore = 0;
        int32_t keepMax = 0;
    };
    Case cases[] = {{8, 300}, {24, 64}, {64, 100}, {100, 64}, {256, 64}, {256, 200}, {500, 64}, {16384, 4}};
    for (Case& c : cases) {
        void* probe = MEM_ALLOC(c.size);
        c.pool = MemoryManager::FindBucket(probe);
        ASSERT_NE(c.pool, nullptr) << c.size;
        MEM_FREE(probe);
        c.usedBefore = c.pool->UsedCount();
        c.keepMax = MemoryManager::ThreadCacheMax(c.size);
        ASSERT_GE(c.keepMax, c.burst) << c.size;
        // A body without captures given one pointer: the thread's start record
        // (made here, freed by the thread) is a 16-byte block, a class no case
        // uses, so it does not move the counts watched.
        std::thread(
            [](Case* t) {
                void* blocks[512];  // on the stack for the same reason
                int32_t used[8];
                for (int32_t& u : used) {
                    for (int i = 0; i < t->burst; ++i) blocks[i] = MEM_ALLOC(t->size);
                    for (int i = 0; i < t->burst; ++i) MEM_FREE(blocks[i]);
                    u = t->pool->UsedCount();
                }
                EXPECT_EQ(used[7], used[4]) << t->size;
                EXPECT_LE(used[7] - t->usedBefore, t->keepMax) << t->size;
                std::vector<void*> many((size_t)t->keepMax * 3);
                for (void*& b : many) b = MEM_ALLOC(t->size);
                for (void* b : many) MEM_FREE(b);
                EXPECT_LE(t->pool->UsedCount() - t->usedBefore, t->keepMax) << t->size;
            },
            &c)
            .join();
        EXPECT_EQ(c.pool->UsedCount(), c.usedBefore) << c.size;
    }
    EXPECT_EQ(MemoryManager::ThreadCacheMax(0), 0);
    EXPECT_EQ(MemoryManager::ThreadCacheMax(513), 0);
}

// Blocks made on one thread and freed on the next pass between the threads'
// caches in batches, through the pools' parking slots and their locks: no
// element is handed out twice while held (each holder's tag stays in it), the
// free lists stay whole, and the pools' counts come back when the threads end.
struct PassedBlock {
    uint64_t* block;
    uint64_t tag;
};
struct PassingQueue {
    std::mutex lock;
    std::vector<PassedBlock> blocks;
};
struct Passing {
    static constexpr int kThreads = 4;
    static constexpr int kRounds = 300;
    static constexpr int kPerRound = 40;
    static constexpr int kCapacity = kThreads * kRounds * kPerRound;
    // Three classes; what the test itself allocates lies in none of them.
    static constexpr uint64_t kSizes[3] = {8, 200, 16384};
    PassingQueue queues[kThreads];
    std::atomic<int> producing{kThreads};
    std::atomic<int> wrongTags{0};

    // Frees what the others passed to thread id, checking each holder's tag.
    void Drain(int id, std::vector<PassedBlock>& taken)
    {
        {
            std::lock_guard<std::mutex> guard(queues[id].lock);
            taken.assign(queues[id].blocks.begin(), queues[id].blocks.end());
            queues[id].blocks.clear();
        }
        for (const PassedBlock& b : taken) {
            if (*b.block != b.tag) ++wrongTags;
            MEM_FREE(b.block);
        }
    }
    void Run(int id)
    {
        std::vector<PassedBlock> taken;
        taken.reserve(kCapacity);
        PassedBlock made[kPerRound];
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kPerRound; ++i) {
                const uint64_t tag = (uint64_t)id << 48 | (uint64_t)round << 16 | (uint64_t)i;
                auto* block = (uint64_t*)MEM_ALLOC(kSizes[(round + i) % 3]);
                *block = tag;
                made[i] = {block, tag};
            }
            PassingQueue& next = queues[(id + 1) % kThreads];
            {
                std::lock_guard<std::mutex> guard(next.lock);
                next.blocks.insert(next.blocks.end(), made, made + kPerRound);
            }
            Drain(id, taken);
        }
        --producing;
        while (producing.load() > 0) std::this_thread::yield();
        Drain(id, taken);
    }
};

TEST_F(PooledManager, BlocksPassedBetweenThreadsAreHeldOnceAndCounted)
{
    Passing passing;
    for (PassingQueue& q : passing.queues) q.blocks.reserve(Passing::kCapacity);  // large blocks, made once
    std::vector<std::thread> threads;
    threads.reserve(Passing::kThreads);
    CBucketBase* pools[3];
    int32_t usedBefore[3];
    for (int k = 0; k < 3; ++k) {
        void* probe = MEM_ALLOC(Passing::kSizes[k]);
        pools[k] = MemoryManager::FindBucket(probe);
        ASSERT_NE(pools[k], nullptr);
        MEM_FREE(probe);
        usedBefore[k] = pools[k]->UsedCount();
    }
    // The threads' start records (made here, freed by the threads) are 24 bytes.
    for (int id = 0; id < Passing::kThreads; ++id) threads.emplace_back([](Passing* p, int i) { p->Run(i); }, &passing, id);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(passing.wrongTags.load(), 0);
    for (int k = 0; k < 3; ++k) {
        pools[k]->ValidateFreeList();
        EXPECT_EQ(pools[k]->UsedCount(), usedBefore[k]) << Passing::kSizes[k];
    }
}

// ---- failure reports --------------------------------------------------------

std::string g_fatalText;
int g_fatalCalls = 0;
void RecordFatal(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    g_fatalText = buffer;
    ++g_fatalCalls;
}

struct ConsoleCapture {
    TErrStreamConsole errors, release;
    tagIConsole* oldError = g_pErrorConsole;
    tagIConsole* oldRelease = g_pReleaseConsole;
    ConsoleCapture()
    {
        g_pErrorConsole = &errors;
        g_pReleaseConsole = &release;
    }
    ~ConsoleCapture()
    {
        g_pErrorConsole = oldError;
        g_pReleaseConsole = oldRelease;
    }
};

TEST_F(PooledManager, FailedAllocationReportsOnMainThreadOnly)
{
    const uint64_t impossible = UINT64_MAX - 8;  // size + header overflows
    ConsoleCapture capture;
    MemoryManager::SetFatalCallback(nullptr);
    g_fatalCalls = 0;
    EXPECT_EQ(MEM_ALLOC(impossible), nullptr);  // no callback: nothing reported
    EXPECT_EQ(capture.errors.m_text, "");

    MemoryManager::SetFatalCallback(RecordFatal);
    EXPECT_EQ(MEM_ALLOC(impossible), nullptr);
    EXPECT_EQ(g_fatalCalls, 1);
    EXPECT_EQ(g_fatalText, "Memory allocation failed: Attempting to allocate 18446744073709551607 bytes\n");
    EXPECT_NE(capture.release.m_text.find("Total memory used = "), std::string::npos);

    // Elsewhere the report would throw out of a thread: it is logged instead.
    void* result = (void*)1;
    std::thread([&] { result = MEM_ALLOC(impossible); }).join();
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(g_fatalCalls, 1);
    EXPECT_NE(capture.errors.m_text.find("Memory allocation failed: Attempting to allocate"), std::string::npos);

    // Aligned requests fail without a report.
    EXPECT_EQ(MemoryManager::AllocAligned(impossible, 64, __FILE__, __LINE__, false), nullptr);
    EXPECT_EQ(g_fatalCalls, 1);
    MemoryManager::SetFatalCallback(nullptr);
}

struct MemoryStderrConsole : tagIConsole {
    void Output(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        vfprintf(stderr, format, args);
        va_end(args);
    }
};

TEST(MemoryManagerDeath, ReallocOfAForeignPointerStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static char notOurs[128];
    static MemoryStderrConsole console;
    EXPECT_DEATH(
        {
            g_pErrorConsole = &console;
            MEM_REALLOC(notOurs + 64, 10);
        },
        "Why are we reallocing a block that we didn't alloc\\?!");
}

// ---- statistics, C entry points, operators ---------------------------------

TEST_F(PooledManager, DumpMemoryReportsNonZeroFigures)
{
    void* p = MEM_ALLOC(100000);
    std::vector<std::string> names;
    int64_t peak = 0;
    ConsoleCapture capture;
    MemoryManager::DumpMemory(
        [](void* user, const char* name, int64_t value) {
            ((std::vector<std::string>*)user)->push_back(name);
            EXPECT_NE(value, 0);
        },
        &names, true);
    EXPECT_NE(std::find(names.begin(), names.end(), "peakUsage"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "totalUsed"), names.end());
    EXPECT_EQ(capture.release.m_text, "");  // quiet
    MemoryManager::DumpMemory(nullptr, nullptr, false);
    EXPECT_NE(capture.release.m_text.find("Peak memory used = "), std::string::npos);
    uint64_t used, freeBytes, peakBytes;
    MemoryManager::GetHeapUsage(&used, &freeBytes, &peakBytes);
    peak = (int64_t)peakBytes;
    EXPECT_GE(peak, 100000);
    EXPECT_EQ((int64_t)freeBytes, MemoryManager::PoolFreeBytes());
    MEM_FREE(p);
}

// The memory report's callback runs with no lock of the manager's held: it
// allocates, and a pool adding a page takes the manager's lock inside its own,
// so holding the manager's lock here could deadlock against another thread's
// allocation. Another thread's call that takes the manager's lock goes
// through while the callback runs.
TEST_F(PooledManager, DumpMemoryCallbackHoldsNoManagerLock)
{
    void* p = MEM_ALLOC(100000);
    // The other thread's future outlives the callback: were the lock held, it
    // could finish only once the report is over.
    struct Probe {
        std::future<int64_t> other;
        bool ranInside = false;
    } probe;
    MemoryManager::DumpMemory(
        [](void* user, const char* name, int64_t) {
            auto* probe = (Probe*)user;
            if (strcmp(name, "totalUsed") != 0) return;
            probe->other = std::async(std::launch::async, [] { return MemoryManager::LargeBlockBytes(); });
            probe->ranInside = probe->other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        },
        &probe, true);
    probe.other.wait();
    EXPECT_TRUE(probe.ranInside);
    MEM_FREE(p);
}

TEST_F(PooledManager, CStyleEntryPoints)
{
    char* s = MemoryManager_Strdup("hello");
    EXPECT_STREQ(s, "hello");
    EXPECT_EQ(MemoryManager_Strdup(nullptr), nullptr);
    s = (char*)MemoryManager_Realloc(s, 1000);
    EXPECT_STREQ(s, "hello");
    MEM_FREE(s);
    int* c = (int*)MemoryManager_Calloc(10, sizeof(int));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c[i], 0);
    MEM_FREE(c);
    EXPECT_EQ(MemoryManager_Calloc(SIZE_MAX / 2, 4), nullptr);  // count x size overflows
    void* m = MemoryManager_Malloc(33);
    EXPECT_EQ(PoolOf(m), 64);
    MEM_FREE(m);
}

TEST_F(PooledManager, GlobalOperatorsAreRoutedAndZeroFilled)
{
    struct Plain {
        int a, b, c;
    };
    struct alignas(128) Wide {
        char bytes[300];
    };
    // Dirty the 16-byte class so that zero-filling is observable.
    void* dirty = MEM_ALLOC(12);
    memset(dirty, 0xEE, 12);
    MEM_FREE(dirty);
    Plain* plain = new Plain;
    EXPECT_EQ(plain->a | plain->b | plain->c, 0);
    EXPECT_EQ(PoolOf(plain), 16);
    delete plain;

    Wide* wide = new Wide;
    EXPECT_EQ((uintptr_t)wide % 128, 0u);
    delete wide;
    Wide* many = new Wide[3];
    EXPECT_EQ((uintptr_t)many % 128, 0u);
    delete[] many;

    int* none = new (std::nothrow) int[0];
    EXPECT_NE(none, nullptr);  // a zero-size request is still a unique block
    delete[] none;
    std::string text(1000, 'x');  // library containers go the same way
    EXPECT_TRUE(MemoryManager::IsAllocated(text.data()));
}

TEST(MemoryBuffer, ReserveGrowsByHalfAgain)
{
    MemoryBuffer buffer;
    ASSERT_TRUE(buffer.Reserve(10));
    EXPECT_EQ(buffer.capacity, 15);
    buffer.used = 15;
    memset(buffer.bytes, 'a', 15);
    ASSERT_TRUE(buffer.Reserve(1));
    EXPECT_EQ(buffer.capacity, 22);
    buffer.used = 22;
    ASSERT_TRUE(buffer.Reserve(100));
    EXPECT_EQ(buffer.capacity, 183);  // 1.5 x 22 is short: 1.5 x (22 + 100)
    EXPECT_EQ(buffer.bytes[14], 'a');
    ASSERT_TRUE(buffer.Reserve(10));  // fits: unchanged
    EXPECT_EQ(buffer.capacity, 183);
    free(buffer.bytes);
}

}  // namespace
