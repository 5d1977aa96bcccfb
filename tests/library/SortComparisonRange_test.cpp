// A comparison function's result past the int32 range: read as an int32 a
// number became the lowest int32 and an int64 its low word, so a comparison
// such as a - b over values 2^31 or more apart (scores, times in
// microseconds) answered "less" for a greater element and sorted them the
// wrong way round. The result's sign now gives the order.
#include <cmath>
#include <string>

#include "MathBuiltinFixture.h"

namespace check24str_sortcomparisonrange {

void Check24Str_Difference(RValue& r, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&r, args[0].val - args[1].val);
}

void Check24Str_Int64Difference(RValue& r, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_Release(&r);
    RValue_InitInt64(&r, (int64_t)args[0].val - (int64_t)args[1].val);
}

void Check24Str_ReverseDifference(RValue& r, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&r, args[1].val - args[0].val);
}

using Check24Str_SortComparisonRange = LibraryTest;

TEST_F(Check24Str_SortComparisonRange, AComparisonPastAnInt32KeepsItsSign)
{
    RValue* a = Nums({5e9, 0, 3e9, 1, 4294967296.0, -3e9});
    Call("array_sort", {a, Fn(Check24Str_Difference)});
    EXPECT_EQ(Show(*a), "[ -3000000000,0,1,3000000000,4294967296,5000000000 ]");
    Call("array_sort", {a, Fn(Check24Str_ReverseDifference)});
    EXPECT_EQ(Show(*a), "[ 5000000000,4294967296,3000000000,1,0,-3000000000 ]");
    Call("array_sort", {a, Fn(Check24Str_Int64Difference)});
    EXPECT_EQ(Show(*a), "[ -3000000000,0,1,3000000000,4294967296,5000000000 ]");
}

}  // namespace check24str_sortcomparisonrange
