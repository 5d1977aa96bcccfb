// The write built-ins of the data structures given an array value without an
// array record where the nesting reaches the depth the readers go to.
#include <string>

#include "DsTestUtil.h"
#include "core/Array.h"

using namespace ds_test;

namespace {

struct Check17DsTextWrite : DsTest {};

}  // namespace

// 64 arrays one in another, the innermost holding an array value without a
// record, then two arrays. The value without a record took a place on the
// path of open arrays past its end (over its depth count), so the arrays
// after it were entered at a negative depth. It now writes length 0 and takes
// no place: the two arrays after it are written empty as nested too deep,
// the value after the whole nest follows, and the text reads back as written.
TEST_F(Check17DsTextWrite, ArrayWithoutRecordAtTheDepthLimitWritesLengthZero)
{
    V nest;
    RefArray* a = RValue_InitArray(&nest.v);
    for (int level = 1; level < 64; ++level) {
        Array_Resize(a, 1);
        a = RValue_InitArray(Array_ItemPtr(a, 0));
    }
    Array_Resize(a, 3);
    RValue* none = Array_ItemPtr(a, 0);
    none->kind = VALUE_ARRAY;
    none->flags = 0;
    none->pRefArray = nullptr;
    RValue_InitArray(Array_ItemPtr(a, 1));
    Array_Resize(RValue_InitArray(Array_ItemPtr(a, 2)), 1);

    V s = Call("ds_stack_create");
    Call("ds_stack_push", {s, nest, V(7)});
    const V text = Call("ds_stack_write", {s});

    V back = Call("ds_stack_create");
    Call("ds_stack_read", {back, text});
    EXPECT_EQ(Call("ds_stack_size", {back}).Num(), 2);
    EXPECT_EQ(Call("ds_stack_top", {back}).Num(), 7);
    EXPECT_EQ(Call("ds_stack_write", {back}).Text(), text.Text());
    // Past the version, the count and the 64 array headers (8 bytes each) the
    // innermost array's three values are arrays of length 0.
    const std::string hex = text.Text();
    const size_t inner = 2 * (4 + 4 + 64 * 8);
    EXPECT_EQ(hex.substr(inner, 3 * 16), "020000000000000002000000000000000200000000000000");
}
