// array_equals compares element arrays at any depth, and arrays that hold
// themselves end the comparison.
#include <vector>

#include "MathBuiltinFixture.h"

namespace {

struct Check20Stdlib_ArrayEquals : LibraryTest {
    // [[[ ... [leaf] ... ]]] with depth arrays around a one-element leaf.
    RValue* Nested(int32_t depth, double leaf)
    {
        RValue* a = Nums({leaf});
        for (int32_t i = 0; i < depth; ++i) {
            RValue outer;
            RValue_InitArray(&outer);
            Array_SetValueDirect(&outer, a, nullptr, 0);
            RValue_Release(a);
            *a = outer;
        }
        return a;
    }
    std::vector<RValue*> cyclic;  // arrays whose first element closes a cycle
    void TearDown() override
    {
        // The cycles are broken so the arrays can go.
        for (RValue* v : cyclic) {
            RValue zero;
            RValue_InitReal(&zero, 0);
            Array_SetValueDirect(v, &zero, nullptr, 0);
        }
        cyclic.clear();
        LibraryTest::TearDown();
    }
    // An array whose first element is itself, then the value.
    RValue* HoldingItself(double value)
    {
        RValue* a = Nums({0, value});
        Array_SetValueDirect(a, a, nullptr, 0);
        cyclic.push_back(a);
        return a;
    }
    bool Equals(RValue* a, RValue* b) { return Call("array_equals", {a, b}).val != 0.0; }
};

TEST_F(Check20Stdlib_ArrayEquals, EqualNestingAtAnyDepthIsEqual)
{
    for (int32_t depth : {1, 256, 257, 1000, 20000}) {
        SCOPED_TRACE(depth);
        EXPECT_TRUE(Equals(Nested(depth, 7), Nested(depth, 7)));
        EXPECT_FALSE(Equals(Nested(depth, 7), Nested(depth, 8)));
        EXPECT_FALSE(Equals(Nested(depth, 7), Nested(depth + 1, 7)));
    }
}

TEST_F(Check20Stdlib_ArrayEquals, ArraysHoldingThemselvesEndTheComparison)
{
    EXPECT_TRUE(Equals(HoldingItself(1), HoldingItself(1)));
    EXPECT_FALSE(Equals(HoldingItself(1), HoldingItself(2)));
    RValue* a = HoldingItself(1);
    EXPECT_TRUE(Equals(a, a));
    // Each holds the other.
    RValue* x = Nums({0, 5});
    RValue* y = Nums({0, 5});
    Array_SetValueDirect(x, y, nullptr, 0);
    Array_SetValueDirect(y, x, nullptr, 0);
    cyclic.push_back(x);
    cyclic.push_back(y);
    EXPECT_TRUE(Equals(x, y));
}

}  // namespace
