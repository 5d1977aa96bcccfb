// The set built-ins look a number up among the numbers near it rather than
// among every number of its value hash (every number of [0, 1) shares one,
// and so does every number past the int32 range): the grouping stays the
// one the hash and the epsilon comparison give, for numbers against numbers
// and against the other kinds that share their hash.
#include <cmath>
#include <string>

#include "MathBuiltinFixture.h"

namespace check24str_setoperationsnumbergroups {

using Check24Str_SetOperationsNumberGroups = LibraryTest;

TEST_F(Check24Str_SetOperationsNumberGroups, NumbersGroupByHashAndEpsilonAsBefore)
{
    auto i32 = [&](int32_t n) {
        RValue* v = Own();
        RValue_InitInt32(v, n);
        return v;
    };
    struct Case {
        RValue* array;
        const char* unique;
    };
    const Case cases[] = {
        {Nums({1, 1.000001}), "[ 1 ]"},
        {Nums({0.9999999, 1.0000001}), "[ 1.00,1.00 ]"},  // two hashes
        {Nums({0.5, 0.500005, 0.50002, 0.500019}), "[ 0.50,0.50 ]"},
        {Nums({3e9, 3e9 + 5e-6, 3e9 + 1, 3e9 + 1.00002}), "[ 3000000000,3000000001,3000000001.00 ]"},
        {Nums({INFINITY, INFINITY, -INFINITY, NAN, NAN}), "[ inf,-inf,NaN,NaN ]"},
        // Other kinds of the same hash still meet the numbers.
        {A({B(false), N(0)}), "[ 0 ]"},
        {A({N(0), B(false), B(true)}), "[ 0,1 ]"},
        {A({i32(5), N(5.000001)}), "[ 5 ]"},
        {A({N(5.000001), i32(5)}), "[ 5.00 ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(*c.array));
        EXPECT_EQ(Show(Call("array_unique", {c.array})), c.unique);
    }
    EXPECT_EQ(Show(Call("array_union", {Nums({0.25, 0.5}), Nums({0.500001, 0.75, 3e9})})),
              "[ 0.25,0.50,0.75,3000000000 ]");
    EXPECT_EQ(Show(Call("array_intersection", {Nums({0.25, 0.5, 3e9, 0.5}), Nums({3e9, 0.500001}), Nums({0.5, 3e9})})),
              "[ 0.50,3000000000 ]");
    RValue* a = Nums({0.1, 0.2, 0.1000001, 0.3, 0.2});
    EXPECT_EQ(Real("array_unique_ext", {a}), 3);
    EXPECT_EQ(Show(*a), "[ 0.10,0.20,0.30,0.30,0.20 ]");

    // Many fractions one hash apart from none: every distinct one stays, each
    // near copy goes.
    RValue* many = Own();
    RValue_InitArray(many);
    const int32_t n = 2000;
    for (int32_t i = 0; i < n; ++i) {
        RValue v;
        RValue_InitReal(&v, (double)i / n);
        Array_SetValueDirect(many, &v, nullptr, 2 * i);
        RValue_InitReal(&v, (double)i / n + 1e-7);
        Array_SetValueDirect(many, &v, nullptr, 2 * i + 1);
    }
    RValue& unique = Call("array_unique", {many});
    ASSERT_EQ(unique.pRefArray->length, n);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(unique.pRefArray->items[i].val, (double)i / n);
}

}  // namespace check24str_setoperationsnumbergroups
