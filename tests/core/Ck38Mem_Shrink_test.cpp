// Large blocks made smaller: the heap gives back what the block no longer
// holds, both while the block lives and after it is freed (a thread keeps
// freed small blocks for the next of their size, and must not keep a block
// the heap holds megabytes for as one of those).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Builtins.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "platform/MemoryManager.h"

namespace Ck38Mem {

constexpr uint64_t kCk38MemBig = 64ull << 20;
constexpr int64_t kCk38MemSlack = 4 << 20;

int64_t Ck38MemHeapUsed()
{
    uint64_t used = 0, spare = 0, peak = 0;
    MemoryManager::GetHeapUsage(&used, &spare, &peak);
    return static_cast<int64_t>(used);
}

struct Ck38MemShrink : ValueTest {
    bool poolsWere = false;
    void SetUp() override
    {
        ValueTest::SetUp();
        if (Function_FindBuiltin("array_resize") < 0) EnterBuiltinArea(BUILTIN_AREA_MATH);
        poolsWere = MemoryManager::PoolsEnabled();
    }
    void TearDown() override { MemoryManager::SetPoolsEnabled(poolsWere); }
};

// A big block reallocated to a few kilobytes (a size the per-thread cache of
// small blocks serves) and to a megabyte keeps its first bytes, gives the
// rest back to the heap, and gives all of it back when freed.
TEST_F(Ck38MemShrink, AShrunkBlockGivesItsBytesBack)
{
    for (const bool pools : {false, true}) {
        for (const uint64_t smaller : {uint64_t{2000}, uint64_t{1} << 20}) {
            MemoryManager::SetPoolsEnabled(pools);
            const int64_t before = Ck38MemHeapUsed();
            auto* p = static_cast<unsigned char*>(MEM_ALLOC(kCk38MemBig));
            ASSERT_NE(p, nullptr);
            for (uint64_t i = 0; i < smaller; ++i) p[i] = static_cast<unsigned char>(i * 13);
            auto* q = static_cast<unsigned char*>(MEM_REALLOC(p, smaller));
            ASSERT_NE(q, nullptr);
            EXPECT_TRUE(MemoryManager::IsAllocated(q));
            for (uint64_t i = 0; i < smaller; ++i) ASSERT_EQ(q[i], static_cast<unsigned char>(i * 13)) << i;
            EXPECT_LT(Ck38MemHeapUsed() - before, static_cast<int64_t>(smaller) + kCk38MemSlack)
                << "pools " << pools << " size " << smaller;
            MEM_FREE(q);
            EXPECT_LT(Ck38MemHeapUsed() - before, kCk38MemSlack) << "pools " << pools << " size " << smaller;
        }
    }
}

// The same through array_resize, as game code shrinks an array: a million
// elements cut to a hundred, then the array dropped.
TEST_F(Ck38MemShrink, ArrayResizedDownReleasesItsElements)
{
    for (const bool pools : {false, true}) {
        MemoryManager::SetPoolsEnabled(pools);
        const int64_t before = Ck38MemHeapUsed();
        RValue array;
        RValue_InitArray(&array);
        for (const double length : {1048576.0, 100.0}) {
            std::vector<RValue> args(2);
            RValue_InitUndefined(&args[0]);
            RValue_Assign(&args[0], &array);
            RValue_InitReal(&args[1], length);
            RValue r = CallBuiltin("array_resize", args);
            RValue_Release(&r);
        }
        ASSERT_EQ(array.pRefArray->length, 100);
        EXPECT_LT(Ck38MemHeapUsed() - before, kCk38MemSlack) << "pools " << pools;
        RValue_Release(&array);
        EXPECT_LT(Ck38MemHeapUsed() - before, kCk38MemSlack) << "pools " << pools;
    }
}

}  // namespace Ck38Mem
