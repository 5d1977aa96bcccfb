// Values stored into buffers through the built-ins: every buffer type keeps
// the same bits of a number, whatever its size.
#include <gtest/gtest.h>

#include "Builtins.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

using namespace ds_test;

namespace {

struct BufEdgeValuesTest : BuffersTest {
    static int32_t MakeBuffer(int size, int type)
    {
        return static_cast<int32_t>(Call("buffer_create", {V(size), V(type), V(1)}).Num());
    }
    static double PeekU8(int32_t b)
    {
        const V r = Call("buffer_peek", {V(b), V(0), V(buffer_u8)});
        return RValue_AsReal(&r.v);
    }
};

// A byte is the low 8 bits of the number's integer: a fast buffer, written
// or poked, stores the byte a fixed buffer stores, also for numbers past the
// 32-bit range (a microsecond timer, a large hash).
TEST_F(BufEdgeValuesTest, FastBuffersKeepTheLowBitsOfLargeNumbers)
{
    struct Case {
        double value;
        double byte;
    };
    const Case cases[] = {
        {300, 44},
        {-1, 255},
        {4294967296.0 + 65, 65},   // 2^32 + 65
        {3000000005.0, 5},         // past the int32 top
        {-2147483649.0, 255},      // below the int32 bottom
        {1099511627783.0, 7},      // 2^40 + 7
        {200.9, 200},
    };
    const int32_t fast = MakeBuffer(1, buffer_fast), fixed = MakeBuffer(1, buffer_fixed);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        for (int32_t b : {fast, fixed}) {
            Call("buffer_seek", {V(b), V(0), V(0)});
            EXPECT_EQ(Call("buffer_write", {V(b), V(buffer_u8), V(c.value)}).Num(), 0);
            EXPECT_EQ(PeekU8(b), c.byte) << "written, buffer type " << Buffer_Get(b)->m_type;
            Call("buffer_poke", {V(b), V(0), V(buffer_u8), V(0)});
            Call("buffer_poke", {V(b), V(0), V(buffer_u8), V(c.value)});
            EXPECT_EQ(PeekU8(b), c.byte) << "poked, buffer type " << Buffer_Get(b)->m_type;
        }
    }
}

}  // namespace
