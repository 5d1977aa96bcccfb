#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "platform/Bucket.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

namespace {

// Pools are never torn down (their pages live for the process), so each test
// uses a pool of its own with static storage. Sanitizer builds make unregistered
// pools heap-only by default: the tests switch them back to pages.
template <typename Pool>
Pool& FreshPool(Pool& pool)
{
    pool.SetHeapOnly(false);
    pool.Init();
    return pool;
}

TEST(Bucket, FirstAllocationMakesOnePageAndTakesItsHighestElement)
{
    static CBucket<64, 524288, false> storage;
    auto& pool = FreshPool(storage);
    EXPECT_EQ(pool.FreeCount(), 0);
    char* first = (char*)pool.Alloc(false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool.FreeCount(), 8190);
    EXPECT_EQ(pool.UsedCount(), 1);
    // A fresh page hands out from its highest address downwards; the free list
    // link of the taken element names the next one.
    char* second = (char*)pool.Alloc(false);
    EXPECT_EQ(second, first - 64);
    void* link;
    memcpy(&link, first, sizeof link);
    EXPECT_EQ(link, second);
    // Untouched bytes of a fresh page carry the fill pattern.
    for (int i = 8; i < 64; ++i) ASSERT_EQ((unsigned char)first[i], 0x78) << i;
    // Returned elements are reused first.
    EXPECT_TRUE(pool.FreeElement(second));
    EXPECT_EQ(pool.Alloc(false), second);
    EXPECT_EQ(pool.UsedCount(), 2);
    void* cleared = pool.Alloc(true);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(((unsigned char*)cleared)[i], 0);
    pool.ValidateFreeList();
}

TEST(Bucket, FullPageAddsASecondPage)
{
    static CBucket<16384, 262144, false> storage;
    auto& pool = FreshPool(storage);
    std::set<void*> seen;
    for (int i = 0; i < 15; ++i) seen.insert(pool.Alloc(false));
    EXPECT_EQ(seen.size(), 15u);
    EXPECT_EQ(pool.FreeCount(), 0);
    void* next = pool.Alloc(false);
    EXPECT_EQ(seen.count(next), 0u);
    EXPECT_EQ(pool.FreeCount(), 14);
    EXPECT_EQ(pool.UsedCount(), 16);
    // Every element of both pages is its own and inside the page.
    for (void* p : seen) EXPECT_TRUE(pool.FreeElement(p));
    EXPECT_TRUE(pool.FreeElement(next));
    EXPECT_EQ(pool.FreeCount(), 30);
    EXPECT_EQ(pool.UsedCount(), 0);
    int64_t checked = g_BucketCheckedElements;
    pool.ValidateFreeList();
    EXPECT_EQ(g_BucketCheckedElements, checked + 30);
}

TEST(Bucket, ElementsAreAlignedToTheirSize)
{
    static CBucket<256, 1048576, false> storage;
    auto& pool = FreshPool(storage);
    for (int i = 0; i < 4095 + 10; ++i) {
        uintptr_t p = (uintptr_t)pool.Alloc(false);
        ASSERT_EQ(p % 256, 0u) << i;
    }
    EXPECT_EQ(pool.ElementSize(), 256);
}

TEST(Bucket, ForeignAddressIsRefusedAndChangesNothing)
{
    static CBucket<32768, 1048576, false> storage;
    auto& pool = FreshPool(storage);
    void* mine = pool.Alloc(false);
    int32_t freeBefore = pool.FreeCount(), usedBefore = pool.UsedCount();
    void* other = MEM_ALLOC(64);
    static char outside[64];
    EXPECT_FALSE(pool.FreeElement(other));
    EXPECT_FALSE(pool.FreeElement(outside));
    EXPECT_EQ(pool.FreeCount(), freeBefore);
    EXPECT_EQ(pool.UsedCount(), usedBefore);
    EXPECT_TRUE(pool.FreeElement(mine));
    MEM_FREE(other);
}

TEST(Bucket, HeapOnlyPoolServesManagerBlocks)
{
    static CBucket<16, 1048576, false> storage;
    auto& pool = storage;
    pool.Init();
    pool.SetHeapOnly(true);
    void* p = pool.Alloc(true);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    // The owner falls back to the memory manager for refused addresses.
    EXPECT_FALSE(pool.FreeElement(p));
    MEM_FREE(p);
    EXPECT_EQ(pool.UsedCount(), 0);
}

struct StderrConsole : tagIConsole {
    void Output(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        vfprintf(stderr, format, args);
        va_end(args);
    }
};

TEST(BucketDeath, CorruptFreeListStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static CBucket<128, 524288, false> storage;
    auto& pool = FreshPool(storage);
    static char stray[128];
    void* element = pool.Alloc(false);
    pool.FreeElement(element);
    // The freed element now heads the list; make its link point outside every page.
    void* bogus = stray;
    memcpy(element, &bogus, sizeof bogus);
    static StderrConsole console;
    EXPECT_DEATH(
        {
            g_pErrorConsole = &console;
            pool.ValidateFreeList();
        },
        "free list is corrupt");
    memset(element, 0, sizeof bogus);  // leave the pool sound again
}

}  // namespace
