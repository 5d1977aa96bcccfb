// A value read back from a buffer (a saved game's globals and instance
// variables) whose arrays claim more elements than they hold: every claim
// fits in the bytes after it, but nested, the claims together ask for far
// more than the buffer could ever hold. The read fails, as for any damaged
// value, and asks for memory only for the elements it did read; arrays the
// bytes hold still come back whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DsTestUtil.h"
#include "core/Array.h"
#include "core/IBuffer.h"
#include "core/ValueText.h"
#include "library/Buffer_Manager.h"
#include "platform/MemoryManager.h"

using namespace ds_test;

namespace Ck43BufValueCounts {

struct Ck43BufValueCounts : BuffersTest {};

// A grow buffer, as a saved game is loaded into, holding the 32-bit words.
IBuffer* Ck43BufValueWords(const std::vector<uint32_t>& words)
{
    const V b = Call("buffer_create", {V(0), V(int(buffer_grow)), V(1)});
    for (const uint32_t w : words) Call("buffer_write", {b, V(int(buffer_u32)), V(static_cast<double>(w))});
    Call("buffer_seek", {b, V(0), V(0)});
    return Buffer_Get(static_cast<int32_t>(b.Num()));
}

TEST_F(Ck43BufValueCounts, NestedArraysClaimingTheRestOfTheBufferAskForNoMoreThanTheyRead)
{
    // 16 KiB of arrays each holding, as its first element, the next one, and
    // each claiming as many elements as words are left after its count: the
    // 2048 claims add up to some four million elements (64 MiB of values).
    constexpr int32_t kBytes = 16 << 10;
    std::vector<uint32_t> words;
    while (static_cast<int32_t>(words.size()) * 4 < kBytes) {
        const int32_t left = kBytes - static_cast<int32_t>(words.size() + 2) * 4;
        words.push_back(VALUE_ARRAY);
        words.push_back(static_cast<uint32_t>(left / 4));
    }
    IBuffer* b = Ck43BufValueWords(words);
    ASSERT_NE(b, nullptr);

    uint64_t used = 0, spare = 0, peakBefore = 0, peakAfter = 0;
    MemoryManager::GetHeapUsage(&used, &spare, &peakBefore);
    CaptureRelease release;
    RValue v;
    RValue_InitUndefined(&v);
    const bool ok = RValue_ReadFromBuffer(&v, b);
    RValue_Release(&v);
    MemoryManager::GetHeapUsage(&used, &spare, &peakAfter);

    EXPECT_FALSE(ok);
    EXPECT_LT(peakAfter, peakBefore + (8u << 20)) << "peak rose by " << ((peakAfter - peakBefore) >> 20) << " MiB";
}

TEST_F(Ck43BufValueCounts, ArraysTheBytesHoldReadBackWhole)
{
    // An array of 1000 numbers holding, last, an array of 3 strings.
    V value;
    RefArray* outer = RValue_InitArray(&value.v);
    ASSERT_TRUE(Array_Resize(outer, 1001));
    for (int32_t i = 0; i < 1000; ++i) RValue_InitReal(Array_ItemPtr(outer, i), i * 0.5);
    RefArray* inner = RValue_InitArray(Array_ItemPtr(outer, 1000));
    ASSERT_TRUE(Array_Resize(inner, 3));
    for (int32_t i = 0; i < 3; ++i) RValue_InitString(Array_ItemPtr(inner, i), std::string(1, char('a' + i)).c_str());

    const V index = Call("buffer_create", {V(0), V(int(buffer_grow)), V(1)});
    IBuffer* b = Buffer_Get(static_cast<int32_t>(index.Num()));
    ASSERT_NE(b, nullptr);
    RValue_WriteToBuffer(&value.v, b);
    Call("buffer_seek", {index, V(0), V(0)});

    V back;
    ASSERT_TRUE(RValue_ReadFromBuffer(&back.v, b));
    ASSERT_EQ(back.Kind(), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(Array_Length(back.v.pRefArray), 1001);
    for (int32_t i = 0; i < 1000; ++i) EXPECT_EQ(Array_ItemPtr(back.v.pRefArray, i)->val, i * 0.5) << i;
    const RValue* last = Array_ItemPtr(back.v.pRefArray, 1000);
    ASSERT_EQ(last->kind & KIND_MASK, uint32_t(VALUE_ARRAY));
    ASSERT_EQ(Array_Length(last->pRefArray), 3);
    EXPECT_STREQ(RValue_GetText(Array_ItemPtr(last->pRefArray, 2)), "c");
    EXPECT_EQ(b->Position(), b->UsedSize());
}

}  // namespace Ck43BufValueCounts
