// Callbacks of the higher-order array built-ins that change the array being
// walked, and sorts whose comparison misbehaves.
#include <algorithm>
#include <string>
#include <vector>

#include "MathBuiltinFixture.h"
#include "library/Function_Array.h"

namespace strcheck_walk {

using ArrayWalkTest = LibraryTest;

RValue* Walked = nullptr;

void F_EmptyAndReturn10(RValue& r, CInstance*, CInstance*, int32_t, RValue* args)
{
    Array_SetLength(Walked->pRefArray, 0);
    RValue_SetReal(&r, args[0].val * 10);
}

void F_DropLastAndReturn10(RValue& r, CInstance*, CInstance*, int32_t, RValue* args)
{
    RefArray* a = Walked->pRefArray;
    Array_SetLength(a, a->length - 1);
    RValue_SetReal(&r, args[0].val * 10);
}

// Appends enough elements to move the storage, then answers "even?".
void F_GrowAndTestEven(RValue& r, CInstance*, CInstance*, int32_t, RValue* args)
{
    for (int i = 0; i < 64; ++i) {
        RValue n;
        RValue_InitReal(&n, 1000 + i);
        Array_SetValueDirect(Walked, &n, nullptr, Walked->pRefArray->length);
    }
    RValue_SetBool(&r, static_cast<int64_t>(args[0].val) % 2 == 0);
}

// Keeps 3 only, and on 3 cuts the array to [1, 2, 3].
void F_CutAtThree(RValue& r, CInstance*, CInstance*, int32_t, RValue* args)
{
    const bool three = args[0].val == 3;
    if (three) Array_SetLength(Walked->pRefArray, 3);
    RValue_SetBool(&r, three);
}

int Comparisons = 0;
void F_ThrowOnFifth(RValue& r, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (++Comparisons == 5) Error_Report("comparison failed");
    RValue_SetReal(&r, args[0].val - args[1].val);
}
// Answers -1, 0, 1 in turn whatever the elements.
void F_Inconsistent(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&r, (Comparisons++ % 3) - 1);
}

std::vector<double> Sorted(const RValue& a)
{
    std::vector<double> v;
    for (int32_t i = 0; i < a.pRefArray->length; ++i) v.push_back(a.pRefArray->items[i].val);
    std::sort(v.begin(), v.end());
    return v;
}

// array_map_ext writes each result back into its element; one the callback
// removed is not written, so the array keeps the length the callback left.
TEST_F(ArrayWalkTest, MapExtDoesNotRegrowAnArrayItsCallbackShortened)
{
    Walked = Nums({1, 2, 3, 4, 5});
    EXPECT_EQ(Real("array_map_ext", {Walked, Fn(F_EmptyAndReturn10)}), 5);
    EXPECT_EQ(Show(*Walked), "[  ]");

    Walked = Nums({1, 2, 3, 4, 5});
    Call("array_map_ext", {Walked, Fn(F_EmptyAndReturn10), N(2)});
    EXPECT_EQ(Show(*Walked), "[  ]");

    // Each call drops the last element: 1 and 2 are mapped while they remain,
    // the walk ends where the array does.
    Walked = Nums({1, 2, 3, 4, 5});
    Call("array_map_ext", {Walked, Fn(F_DropLastAndReturn10)});
    EXPECT_EQ(Show(*Walked), "[ 10,20 ]");

    // Backward from the last element: the first call removes it, which ends
    // the walk as it ends the other walks.
    Walked = Nums({1, 2, 3});
    Call("array_map_ext", {Walked, Fn(F_DropLastAndReturn10), N(-1), N(-3)});
    EXPECT_EQ(Show(*Walked), "[ 1,2 ]");
}

// array_filter_ext walking backward writes its kept elements from the start
// s down; one whose slot the predicate cut off is not written past the end.
TEST_F(ArrayWalkTest, FilterExtDoesNotWritePastAnEndItsPredicateMoved)
{
    Walked = Nums({1, 2, 3, 4, 5});
    EXPECT_EQ(Real("array_filter_ext", {Walked, Fn(F_CutAtThree), N(-1), N(-5)}), 0);
    EXPECT_EQ(Show(*Walked), "[ 1,2,3 ]");
    // Forward the kept element goes below it, which the cut leaves in place.
    Walked = Nums({1, 2, 3, 4, 5});
    EXPECT_EQ(Real("array_filter_ext", {Walked, Fn(F_CutAtThree)}), 1);
    EXPECT_EQ(Show(*Walked), "[ 3,2,3 ]");
}

// A callback that grows the array moves its storage; the walks read through
// the record each step and keep the bounds they computed at the start.
TEST_F(ArrayWalkTest, WalksSurviveACallbackThatMovesTheStorage)
{
    struct Case {
        const char* name;
        const char* result;
    };
    const Case cases[] = {
        {"array_filter", "[ 2,4 ]"},  {"array_filter_ext", "2"}, {"array_find_index", "1"},
        {"array_any", "1"},           {"array_all", "0"},        {"array_copy_while", "[  ]"},
        {"array_map", "[ 0,1,0,1 ]"}, {"array_foreach", "undefined"},
    };
    for (const Case& c : cases) {
        Walked = Nums({1, 2, 3, 4});
        RValue& r = Call(c.name, {Walked, Fn(F_GrowAndTestEven)});
        EXPECT_EQ(Show(r), c.result) << c.name;
        EXPECT_GE(Walked->pRefArray->length, 4 + 64) << c.name;
    }
    Walked = Nums({1, 2, 3, 4});
    Call("array_filter_ext", {Walked, Fn(F_GrowAndTestEven), N(-1), N(-4)});
    // Kept in walk order (4, 2) from the start s = 3 downwards.
    EXPECT_EQ(Walked->pRefArray->items[3].val, 4);
    EXPECT_EQ(Walked->pRefArray->items[2].val, 2);
}

// Whatever the comparison does, the sort only exchanges elements: none is
// lost or doubled, also when the comparison raises an error part way.
TEST_F(ArrayWalkTest, SortWithAFailingOrInconsistentComparisonKeepsEveryElement)
{
    const std::vector<double> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    RValue* a = Nums({5, 3, 1, 4, 2, 9, 8, 7, 6, 0});
    Comparisons = 0;
    EXPECT_EQ(ReportOf([&] { Call("array_sort", {a, Fn(F_ThrowOnFifth)}); }), "comparison failed");
    EXPECT_EQ(Sorted(*a), all);
    // The failed sort left nothing behind: the next one sorts by its own order.
    Call("array_sort", {a, B(false)});
    EXPECT_EQ(Show(*a), "[ 9,8,7,6,5,4,3,2,1,0 ]");

    Comparisons = 0;
    Call("array_sort", {a, Fn(F_Inconsistent)});
    EXPECT_EQ(Sorted(*a), all);
    EXPECT_GT(Comparisons, 0);
}

}  // namespace strcheck_walk
