// An immutable array stays as it was when a two-dimensional store or a
// reference for writing would grow it or replace one of its elements: the
// write is reported as every other write to such an array is.
#include <string>

#include "MathBuiltinFixture.h"
#include "core/Error.h"

namespace check30arr_immutableouter {

struct Check30ArrImmutableOuter : LibraryTest {
    // [1, 2, [4]], immutable.
    RValue* Frozen()
    {
        RValue* a = Nums({1, 2});
        RValue* inner = Nums({4});
        Call("array_push", {a, inner});
        a->pRefArray->flags |= ARRAY_FLAG_IMMUTABLE;
        return a;
    }
};

TEST_F(Check30ArrImmutableOuter, StoresThatWouldChangeTheOuterArrayAreReported)
{
    struct Case {
        const char* name;
        double i;  // 0: a number element replaced; 5: the array grown
    };
    const Case cases[] = {{"array_set_2D", 0},     {"array_set_2D", 5},      {"array_set_2D_pre", 0},
                          {"array_set_2D_pre", 5}, {"array_set_2D_post", 0}, {"array_set_2D_post", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.i));
        RValue* a = Frozen();
        std::string report = ReportOf([&] { Call(c.name, {a, N(c.i), N(0), N(9)}); });
        EXPECT_EQ(report, "Unable to write to immutable array");
        EXPECT_EQ(Show(*a), "[ 1,2,[ 4 ] ]");
    }
    RValue* a = Frozen();
    EXPECT_EQ(ReportOf([&] { Call("array_get", {a, N(1), B(true)}); }), "Unable to write to immutable array");
    EXPECT_EQ(Show(*a), "[ 1,2,[ 4 ] ]");
}

TEST_F(Check30ArrImmutableOuter, ItsInnerArraysStayWritable)
{
    // The outer array is only read on the way: a mutable inner array takes the store.
    RValue* a = Frozen();
    EXPECT_EQ(ReportOf([&] { Call("array_set_2D", {a, N(2), N(1), N(9)}); }), "");
    EXPECT_EQ(Show(*a), "[ 1,2,[ 4,9 ] ]");
    RValue& ref = Call("array_get", {a, N(2), B(true)});
    EXPECT_EQ(ref.kind, (uint32_t)VALUE_PTR);
    EXPECT_EQ(Show(*a), "[ 1,2,[ 4,9 ] ]");
}

}  // namespace check30arr_immutableouter
