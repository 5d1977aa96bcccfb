// The copy into a buffer that native extensions call with an address they
// hold (buffer_get_address): bytes taken from the same buffer land whole, when
// the ranges overlap and when the copy makes a grow buffer move its block.
#include <gtest/gtest.h>

#include <vector>

#include "DsTestUtil.h"
#include "core/Conversions.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

using namespace ds_test;

namespace {

struct DsCheck11BufferSelfCopy : BuffersTest {
};

// A buffer of the type holding the bytes 1, 2, ... n; its index.
int32_t DsCheck11SelfCopy_Counting(int32_t type, int32_t n)
{
    const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(n), V(type), V(1)}).Num());
    for (int32_t i = 0; i < n; ++i)
        Call("buffer_poke", {V(b), V(i), V(static_cast<int32_t>(buffer_u8)), V(i + 1)});
    return b;
}

std::vector<int32_t> DsCheck11SelfCopy_Bytes(int32_t b)
{
    std::vector<int32_t> out;
    const int32_t n = static_cast<int32_t>(Call("buffer_get_size", {V(b)}).Num());
    for (int32_t i = 0; i < n; ++i) {
        const V byte = Call("buffer_peek", {V(b), V(i), V(static_cast<int32_t>(buffer_u8))});
        out.push_back(RValue_ToInt32(&byte.v));
    }
    return out;
}

}  // namespace

TEST_F(DsCheck11BufferSelfCopy, BytesFromTheBufferItselfLandAsTheyWereBeforeTheCopy)
{
    const struct {
        int32_t type;
        int32_t from, count, to;
        std::vector<int32_t> expected;
    } cases[] = {
        // Overlapping, up and down.
        {buffer_fixed, 0, 6, 2, {1, 2, 1, 2, 3, 4, 5, 6}},
        {buffer_fixed, 2, 6, 0, {3, 4, 5, 6, 7, 8, 7, 8}},
        // Across a wrap buffer's end: the bytes written at the start are the
        // ones the span read from there before.
        {buffer_wrap, 0, 8, 4, {5, 6, 7, 8, 1, 2, 3, 4}},
        // A grow buffer grows to hold the span: its block moves first.
        {buffer_grow, 2, 4, 6, {1, 2, 3, 4, 5, 6, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const int32_t b = DsCheck11SelfCopy_Counting(c.type, 8);
        IBuffer* buffer = Buffer_Get(b);
        ASSERT_NE(buffer, nullptr);
        const V address = Call("buffer_get_address", {V(b)});
        const uint8_t* source = static_cast<const uint8_t*>(address.v.ptr) + c.from;
        Buffer_CopyMemoryToBuffer(buffer, source, c.count, 0, c.count, c.to, true, c.type == buffer_wrap, false);
        EXPECT_EQ(DsCheck11SelfCopy_Bytes(b), c.expected);
        Call("buffer_delete", {V(b)});
    }
}
