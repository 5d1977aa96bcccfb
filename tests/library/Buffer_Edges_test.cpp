// Buffers at the ends of their ranges: positions near the 32-bit limit, wrap
// folds over many sizes, and indices given as values of other kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DsTestUtil.h"
#include "Builtins.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

using namespace ds_test;

namespace {

struct BufferEdgesTest : BuffersTest {
    static int32_t Create(int size, int type, int align)
    {
        return static_cast<int32_t>(Call("buffer_create", {V(size), V(type), V(align)}).Num());
    }
};

// A position at the top of the 32-bit range does not round up past it: typed
// writes and reads there fail (or fold, for a wrap buffer) instead of
// touching memory before the buffer.
TEST_F(BufferEdgesTest, TypedAccessAtTheLargestPositionStaysInside)
{
    for (int type : {buffer_fixed, buffer_grow, buffer_vbuffer}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        const int32_t b = Create(16, type, 4);
        Call("buffer_seek", {V(b), V(0), V(INT32_MAX)});
        EXPECT_EQ(Call("buffer_write", {V(b), V(buffer_u8), V(7)}).Num(), -2);
        EXPECT_GE(Call("buffer_tell", {V(b)}).Num(), 16);
        EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), 16);
        Call("buffer_seek", {V(b), V(0), V(INT32_MAX)});
        EXPECT_EQ(ReportOf([&] { Call("buffer_read", {V(b), V(buffer_u32)}); }),
                  "Attempting to read from outside the buffer, returning 0");
    }
    const int32_t w = Create(10, buffer_wrap, 4);
    Call("buffer_seek", {V(w), V(0), V(INT32_MAX)});
    EXPECT_EQ(Call("buffer_write", {V(w), V(buffer_u8), V(7)}).Num(), 0);
    const double at = Call("buffer_tell", {V(w)}).Num();
    EXPECT_GE(at, 1);
    EXPECT_LE(at, 10);
}

// Folding a far position back into a small wrap buffer gives the same
// position and phase as folding it one size at a time.
TEST_F(BufferEdgesTest, WrapFoldsFarPositionsAtOnce)
{
    const int32_t w = Create(3, buffer_wrap, 2);
    // 2000000001 = 3 * 666666667: the aligned position 2000000002 folds to 1,
    // and whole sizes of 3 past an even start leave the phase at 1.
    Call("buffer_seek", {V(w), V(0), V(2000000001)});
    EXPECT_EQ(Call("buffer_write", {V(w), V(buffer_u8), V(9)}).Num(), 0);
    IBuffer* buf = Buffer_Get(w);
    EXPECT_EQ(buf->m_data[1], 9);
    EXPECT_EQ(buf->m_position, 2);
    EXPECT_EQ(buf->m_wrapPhase, 1);
    const int32_t one = Create(1, buffer_wrap, 1);
    EXPECT_EQ(Call("buffer_seek", {V(one), V(1), V(-2000000000)}).Num(), 0);
    EXPECT_EQ(Call("buffer_seek", {V(one), V(1), V(2000000000)}).Num(), 0);
}

// The quiet index queries never report, also for a text that is no number.
TEST_F(BufferEdgesTest, QuietQueriesOfTextsDoNotReport)
{
    const int32_t b = Create(4, buffer_fixed, 8);
    ASSERT_EQ(b, 0);
    struct Case {
        const char* builtin;
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"buffer_exists", "abc", 0}, {"buffer_exists", "0", 1},        {"buffer_get_type", "abc", -1},
        {"buffer_get_type", "0", 0}, {"buffer_get_alignment", "", -1}, {"buffer_get_alignment", "0", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.builtin << "(\"" << c.text << "\")");
        double got = -99;
        EXPECT_EQ(ReportOf([&] { got = Call(c.builtin, {V(c.text)}).Num(); }), "");
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
