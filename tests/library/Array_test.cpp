/*
 * Calls the array built-ins by name through the LibraryTest fixture and compares the printed
 * result, the changed array or the exact error report with a literal. Native callbacks stand in
 * for script functions; several append their arguments to Seen, so a test can check which elements
 * were visited, in which order, as well as the result. Seen and Walked are file-wide state: a test
 * clears the first and points the second at its array before the calls that use them. Array_Range
 * and the random generator are also called directly, to pin the rules that the built-ins are then
 * checked against.
 */
#include <cmath>
#include <string>
#include <vector>

#include "MathBuiltinFixture.h"
#include "library/Function_Array.h"
#include "platform/Random.h"

namespace {

using ArrayTest = LibraryTest;

// One entry per logged callback call, oldest first. No fixture step here clears it, so entries
// from an earlier test or call stay until the test clears it itself.
std::vector<std::string> Seen;

// Joins the arguments with commas and no spaces: a callback given element 3 at index 1 is logged
// as "3,1".
std::string Args(int32_t argc, RValue* args)
{
    std::string s;
    for (int32_t i = 0; i < argc; ++i) s += (i ? "," : "") + String_ValueText(&args[i]);
    return s;
}

// Callbacks standing in for script functions.
void F_IsEven(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Seen.push_back(Args(argc, args));
    RValue_SetBool(&r, std::fmod(args[0].val, 2) == 0);
}
// As an array_reduce callback it gets the running value, the element and the index. Over 1,2,3 the
// log is "1,2,1" (gives 3), then "3,3,2" (gives 6).
void F_Add(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Seen.push_back(Args(argc, args));
    RValue_SetReal(&r, args[0].val + args[1].val);
}
void F_Times10(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Seen.push_back(Args(argc, args));
    RValue_SetReal(&r, args[0].val * 10);
}
// The two results lie on either side of a half and are neither 0 nor 1. A walk that truncated them
// would take 0.9 as false, and one that tested for non-zero would take 0.2 as true, so both
// mistakes show.
void F_Below3(RValue& r, CInstance*, CInstance*, int32_t, RValue* args) { RValue_SetReal(&r, args[0].val < 3 ? 0.9 : 0.2); }
// A positive result puts the first argument after the second: for 4 and 9 it gives 5, so 9 comes
// first.
void F_Descending(RValue& r, CInstance*, CInstance*, int32_t, RValue* args) { RValue_SetReal(&r, args[1].val - args[0].val); }
void F_AlmostEqual(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&r, 0.9); }
void F_Throw(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Error_Report("callback failed"); }

// Empties the walked array, then reads its string arguments.
RValue* Walked = nullptr;
void F_EmptyThenRead(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // The array is emptied before the arguments are read. The texts are then readable only if the
    // caller holds the elements itself for the length of the call.
    Array_SetLength(Walked->pRefArray, 0);
    std::string s;
    // Arguments without text, such as the index, add nothing, so an element and its index log just
    // the element's text.
    for (int32_t i = 0; i < argc; ++i)
        if (const char* t = RValue_GetText(&args[i])) s += (s.empty() ? "" : ",") + std::string(t);
    Seen.push_back(s);
    RValue_SetReal(&r, 0);
}
// The same as a compiled script function, which is handed pointers to its arguments.
RValue* Compiled_EmptyThenRead(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    Array_SetLength(Walked->pRefArray, 0);
    const char* t = argc > 0 ? RValue_GetText(args[0]) : nullptr;
    Seen.push_back(t ? t : "");
    RValue_SetReal(result, 0);
    return result;
}

TEST_F(ArrayTest, RangeRule)
{
    // The cases use a length of 5. A negative offset counts from the end (-2 starts at 3) and
    // stops at 0 (-10). A negative count walks down, so {3, -2} covers 3 and 2. A forward walk
    // from 10 starts at 5 with nothing to do, but a backward one from 5 starts on the last
    // element, 4. Counts are cut to what the array holds, and fractions are dropped towards zero:
    // 2.9 and -1.9 become 2 and -1.
    struct Case {
        double offset, count;
        ArrayRange expected;
    };
    const Case cases[] = {
        {-2, 2, {3, 1, 2}}, {3, -2, {3, -1, 2}}, {10, 3, {5, 1, 0}},  {-10, 2, {0, 1, 2}},
        {0, 99, {0, 1, 5}}, {4, -99, {4, -1, 5}}, {5, -2, {4, -1, 2}}, {2.9, -1.9, {2, -1, 1}},
    };
    for (const Case& c : cases) {
        ArrayRange r = Array_Range(5, c.offset, c.count);
        EXPECT_EQ(r.start, c.expected.start) << c.offset << " " << c.count;
        EXPECT_EQ(r.step, c.expected.step) << c.offset << " " << c.count;
        EXPECT_EQ(r.count, c.expected.count) << c.offset << " " << c.count;
    }
    EXPECT_EQ(Array_Range(0, 0, -3).count, 0);
    // The result lists the range in the opposite order to its walk. Offset -2 with count 2 walks
    // 4,5 and gives 5,4; offset 3 with count -2 walks 4,3 and gives 3,4.
    EXPECT_EQ(Show(Call("array_reverse", {Nums({1, 2, 3, 4, 5}), N(-2), N(2)})), "[ 5,4 ]");
    EXPECT_EQ(Show(Call("array_reverse", {Nums({1, 2, 3, 4, 5}), N(3), N(-2)})), "[ 3,4 ]");
    EXPECT_EQ(Show(Call("array_reverse", {Nums({1, 2, 3})})), "[ 3,2,1 ]");
}

TEST_F(ArrayTest, LengthsAndElementAccess)
{
    RValue* a = A({N(1), Nums({7, 8, 9}), S("s")});
    EXPECT_EQ(Real("array_length", {a}), 3);
    EXPECT_EQ(Call("array_length", {N(3)}).kind, (uint32_t)VALUE_UNDEFINED);
    // The second argument picks the element whose length is asked for. An element that is no
    // array, or an index of -1, gives 0 and no error, unlike array_get_2D below.
    EXPECT_EQ(Real("array_length_2d", {a, N(1)}), 3);
    EXPECT_EQ(Real("array_length_2d", {a, N(0)}), 0);
    EXPECT_EQ(Real("array_length_2d", {a, N(-1)}), 0);
    EXPECT_EQ(Real("array_height_2d", {a}), 3);
    EXPECT_EQ(Real("array_height_2d", {N(1)}), 0);
    EXPECT_EQ(TextOf(Call("array_last", {a})), "s");
    EXPECT_EQ(Real("array_first", {a}), 1);
    EXPECT_EQ(Call("array_first", {Nums({})}).kind, (uint32_t)VALUE_UNDEFINED);

    EXPECT_EQ(Real("array_get", {a, N(0)}), 1);
    EXPECT_EQ(Real("array_get_2D", {a, N(1), N(2)}), 9);
    EXPECT_EQ(ReportOf([&] { Call("array_get", {a, N(3)}); }), "array_get :: Index [3] out of range [3]");
    EXPECT_EQ(ReportOf([&] { Call("array_get", {a, N(0)}); }), "");  // an earlier index error leaves no trace
    EXPECT_EQ(ReportOf([&] { Call("array_get", {N(4), N(0)}); }), "array_get :: argument 0 is not an array 0(00000000)");
    EXPECT_EQ(ReportOf([&] { Call("array_get_2D", {a, N(0), N(0)}); }),
              "array_get_2D :: first referenced entry is not an array");
    EXPECT_EQ(ReportOf([&] { Call("array_get_2D", {a, N(1), N(5)}); }), "array_get_2d :: variable Index [5] out of range [3]");

    // The element reference array_get hands out for writing is followed to
    // the variable (the element) that holds the inner array; any other
    // pointer value names no variable, whatever its address (the one ptr
    // makes of -1, one to a live value), and is reported as no array.
    RValue* ref = Own();
    *ref = Call("array_get", {a, N(1), N(1)});
    ASSERT_EQ(KindOf(ref), static_cast<uint32_t>(VALUE_PTR));
    EXPECT_EQ(Real("array_get", {ref, N(2)}), 9);
    // The store through the reference must land in the inner array that a itself holds, so the
    // next line reads 70 back through a. The 7 is then put back, because the printout of a further
    // down expects 7,8,9.
    Call("array_set", {ref, N(0), N(70)});
    EXPECT_EQ(Real("array_get_2D", {a, N(1), N(0)}), 70);
    Call("array_set", {ref, N(0), N(7)});
    // A reference whose element its array no longer holds names nothing.
    RValue* b = Nums({1, 2});
    RValue* gone = Own();
    *gone = Call("array_get", {b, N(1), N(1)});
    Call("array_resize", {b, N(1)});
    EXPECT_EQ(ReportOf([&] { Call("array_get", {gone, N(0)}); }), "array_get :: argument 0 is not an array 3(00000003)");
    RValue* wild = Own();
    *wild = Call("ptr", {N(-1)});
    RValue* toValue = Own();
    RValue_InitPtr(toValue, a);
    for (RValue* p : {wild, toValue}) {
        ASSERT_EQ(KindOf(p), static_cast<uint32_t>(VALUE_PTR));
        EXPECT_EQ(ReportOf([&] { Call("array_get", {p, N(0)}); }), "array_get :: argument 0 is not an array 3(00000003)");
        // Only the start of the report is checked for the two writers, which leaves its wording,
        // and the case of the D in the 2D name, open.
        EXPECT_EQ(ReportOf([&] { Call("array_set", {p, N(0), N(1)}); }).rfind("array_set", 0), 0u);
        EXPECT_EQ(ReportOf([&] { Call("array_set_2D", {p, N(0), N(0), N(1)}); }).find("array_set_2"), 0u);
    }

    // Storing at 5 in an array of three grows it to six and fills the skipped places 3 and 4 with
    // 0.
    Call("array_set", {a, N(5), N(6)});
    EXPECT_EQ(Show(*a), "[ 1,[ 7,8,9 ],\"s\",0,0,6 ]");
    // The pre form returns the value just stored, the post form the one it replaced: 11 is stored
    // and returned, then 12 is stored and 11 returned. The post form has to find an old value, so
    // index 9 of 6 is an error further down, where a plain array_set past the end grew the array.
    EXPECT_EQ(Real("array_set_pre", {a, N(0), N(11)}), 11);
    EXPECT_EQ(Real("array_set_post", {a, N(0), N(12)}), 11);
    EXPECT_EQ(Real("array_get", {a, N(0)}), 12);
    EXPECT_EQ(ReportOf([&] { Call("array_set", {a, N(-1), N(0)}); }), "array_set :: variable Index [-1] out of range [6]");
    EXPECT_EQ(ReportOf([&] { Call("array_set_post", {a, N(9), N(0)}); }),
              "array_set_post :: variable Index [9] out of range [6]");
    EXPECT_EQ(Real("array_length", {a}), 6);  // nothing stored
    EXPECT_EQ(ReportOf([&] { Call("array_set", {N(1), N(0), N(0)}); }), "array_set :: argument 0 is not an array");

    // 2-D stores grow the outer array and make inner arrays.
    RValue* g = Nums({});
    // Starting from an empty array, outer index 2 makes three elements, and the last becomes an
    // array grown to hold inner index 1. The places nobody wrote print as 0.
    Call("array_set_2D", {g, N(2), N(1), S("x")});
    EXPECT_EQ(Show(*g), "[ 0,0,[ 0,\"x\" ] ]");
    EXPECT_EQ(TextOf(Call("array_set_2D_pre", {g, N(2), N(0), S("y")})), "y");
    EXPECT_EQ(TextOf(Call("array_set_2D_post", {g, N(2), N(0), S("z")})), "y");
    EXPECT_EQ(Show(*g), "[ 0,0,[ \"z\",\"x\" ] ]");
    EXPECT_EQ(ReportOf([&] { Call("array_set_2D", {g, N(-1), N(0), N(0)}); }),
              "array_set_2d :: variable Index [-1] out of range [3]");
    EXPECT_EQ(ReportOf([&] { Call("array_set_2D_post", {N(0), N(0), N(0), N(0)}); }),
              "array_set_2d_post :: argument 0 is not an array");
}

// An index past the last one an int32 length can reach is an index error of
// the store, and the array keeps its elements.
TEST_F(ArrayTest, StoresPastTheLastIndexAreIndexErrors)
{
    struct Case {
        const char* name;
        bool twoD;
        bool outer;  // the limit on the outer index, else on the inner one
        const char* report;
    };
    // Storing at 2147483647 would need a length of 2147483648, one more than an int32 holds. The
    // range in the report is the length of the array whose index failed: 3 for the flat or inner
    // array, 1 for the outer one.
    const Case cases[] = {
        {"array_set", false, false, "array_set :: variable Index [2147483647] out of range [3]"},
        {"array_set_pre", false, false, "array_set_pre :: variable Index [2147483647] out of range [3]"},
        {"array_set_post", false, false, "array_set_post :: variable Index [2147483647] out of range [3]"},
        {"array_set_2D", true, false, "array_set_2d :: variable Index [2147483647] out of range [3]"},
        {"array_set_2D_pre", true, false, "array_set_2d_pre :: variable Index [2147483647] out of range [3]"},
        {"array_set_2D_post", true, false, "array_set_2d_post :: variable Index [2147483647] out of range [3]"},
        {"array_set_2D", true, true, "array_set_2d :: variable Index [2147483647] out of range [1]"},
        {"array_set_2D_post", true, true, "array_set_2d_post :: variable Index [2147483647] out of range [1]"},
    };
    for (const Case& c : cases) {
        RValue* flat = Nums({1, 2, 3});
        RValue* grid = A({Nums({1, 2, 3})});
        std::string report;
        if (!c.twoD) report = ReportOf([&] { Call(c.name, {flat, N(2147483647.0), N(9)}); });
        else if (c.outer) report = ReportOf([&] { Call(c.name, {grid, N(2147483647.0), N(0), N(9)}); });
        else report = ReportOf([&] { Call(c.name, {grid, N(0), N(2147483647.0), N(9)}); });
        EXPECT_EQ(report, c.report) << c.name;
        EXPECT_EQ(Show(*flat), "[ 1,2,3 ]") << c.name;
        EXPECT_EQ(Show(*grid), "[ [ 1,2,3 ] ]") << c.name;
    }
}

TEST_F(ArrayTest, CreationCopiesAndComparisons)
{
    EXPECT_EQ(Show(Call("array_create", {N(3)})), "[ 0,0,0 ]");
    EXPECT_EQ(Show(Call("array_create", {N(-1)})), "[  ]");
    EXPECT_EQ(Show(Call("array_create")), "[  ]");
    RValue* s = S("v");
    // Each of the two elements takes its own hold on the string, so the count rises by two. The
    // check relies on the created array still being alive at that point.
    int32_t before = s->pRefString->count;
    EXPECT_EQ(Show(Call("array_create", {N(2), s})), "[ \"v\",\"v\" ]");
    EXPECT_EQ(s->pRefString->count, before + 2);

    RValue* a = Nums({1, 2, 3, 4});
    // Within one array the source range is read as it was before the copy.
    Call("array_copy", {a, N(0), a, N(1), N(3)});
    EXPECT_EQ(Show(*a), "[ 2,3,4,4 ]");
    // Reads 4,3,2 from index 3 down while writing 0,1,2 upwards. Copying element by element in
    // place would read index 1 after it had been overwritten with 3 and give 4,3,3,4.
    RValue* reversed = Nums({1, 2, 3, 4});
    Call("array_copy", {reversed, N(0), reversed, N(3), N(-3)});
    EXPECT_EQ(Show(*reversed), "[ 4,3,2,4 ]");
    RValue* grown = A({S("x"), S("y")});
    Call("array_copy", {grown, N(1), grown, N(0), N(2)});
    EXPECT_EQ(Show(*grown), "[ \"x\",\"x\",\"y\" ]");
    RValue* b = Nums({1, 2, 3, 4});
    Call("array_copy", {b, N(1), b, N(0), N(3)});
    EXPECT_EQ(Show(*b), "[ 1,1,2,3 ]");
    // The destination offset -5 stops at 0, the source is read backwards from index 2, and the
    // one-element array grows to take all three values.
    RValue* c = Nums({9});
    Call("array_copy", {c, N(-5), Nums({1, 2, 3}), N(2), N(-3)});
    EXPECT_EQ(Show(*c), "[ 3,2,1 ]");
    RValue* d = Nums({});
    Call("array_copy", {d, N(2), Nums({5, 6}), N(0), N(2)});
    EXPECT_EQ(Show(*d), "[ 0,0,5,6 ]");

    EXPECT_EQ(Show(Call("array_concat", {Nums({1}), Nums({}), A({S("a"), N(2)})})), "[ 1,\"a\",2 ]");
    EXPECT_EQ(ReportOf([&] { Call("array_concat", {Nums({1})}); }), "array_concat :: needs at least 2 arguments to operate on");
    EXPECT_EQ(ReportOf([&] { Call("array_concat", {Nums({1}), N(2)}); }), "array_concat :: argument 1 is not an array");

    // Numbers a millionth apart count as equal here, and the inner arrays are two separate objects
    // that match by their elements.
    EXPECT_TRUE(Call("array_equals", {A({N(1), Nums({2, 3})}), A({N(1.000001), Nums({2, 3})})}).val);
    EXPECT_FALSE(Call("array_equals", {Nums({1, 2}), Nums({1})}).val);
    EXPECT_FALSE(Call("array_equals", {A({S("a")}), A({S("b")})}).val);
}

TEST_F(ArrayTest, InsertDeleteBoundaries)
{
    struct DeleteCase {
        double index, count;
        const char* expected;
    };
    // A negative count deletes the element at the index and those before it: {1, -2} removes 2 and
    // 1. Past the end, {9, -2} removes only the 4. That differs from Array_Range, where offset 5
    // of 5 with count -2 still covers two elements, so the two rules cannot simply be swapped.
    const DeleteCase deletes[] = {
        {1, -2, "[ 3,4 ]"}, {-1, 5, "[ 1,2,3 ]"}, {9, 2, "[ 1,2,3,4 ]"}, {1, 2, "[ 1,4 ]"},
        {0, 99, "[  ]"},    {-9, 1, "[ 2,3,4 ]"}, {9, -2, "[ 1,2,3 ]"}, {2, 0, "[ 1,2,3,4 ]"},
    };
    for (const DeleteCase& c : deletes) {
        RValue* a = Nums({1, 2, 3, 4});
        Call("array_delete", {a, N(c.index), N(c.count)});
        EXPECT_EQ(Show(*a), c.expected) << c.index << " " << c.count;
    }
    RValue* withString = A({S("gone"), N(1)});
    Call("array_delete", {withString, N(0), N(1)});
    EXPECT_EQ(Show(*withString), "[ 1 ]");

    RValue* a = Nums({1, 2, 3});
    Call("array_insert", {a, N(-1), S("x")});
    EXPECT_EQ(Show(*a), "[ 1,2,\"x\",3 ]");
    RValue* b = Nums({1, 2});
    // An insert past the end first pads with 0 up to the index, so x lands at exactly 5. An index
    // too far below zero, as in the next case, inserts at the front and keeps the new values in
    // their given order.
    Call("array_insert", {b, N(5), S("x")});
    EXPECT_EQ(Show(*b), "[ 1,2,0,0,0,\"x\" ]");
    RValue* c = Nums({1, 2});
    Call("array_insert", {c, N(-9), N(7), N(8)});
    EXPECT_EQ(Show(*c), "[ 7,8,1,2 ]");
    EXPECT_EQ(ReportOf([&] { Call("array_insert", {c, N(0)}); }), "array_insert :: takes at least 3 arguments");

    RValue* p = Nums({1, 2, 3});
    Call("array_push", {p, N(4), N(5)});
    EXPECT_EQ(Show(*p), "[ 1,2,3,4,5 ]");
    EXPECT_EQ(Real("array_pop", {p}), 5);
    EXPECT_EQ(Real("array_shift", {p}), 1);
    EXPECT_EQ(Show(*p), "[ 2,3,4 ]");
    RValue* e = Nums({});
    EXPECT_EQ(Call("array_pop", {e}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Call("array_shift", {e}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Real("array_length", {e}), 0);
    Call("array_resize", {p, N(5)});
    EXPECT_EQ(Show(*p), "[ 2,3,4,0,0 ]");
    Call("array_resize", {p, N(-3)});
    EXPECT_EQ(Show(*p), "[  ]");

    // Immutable arrays are refused by every writer.
    RValue* frozen = Nums({1});
    frozen->pRefArray->flags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(ReportOf([&] { Call("array_push", {frozen, N(2)}); }), "array_push :: argument 0 cannot be an immutable array");
    EXPECT_EQ(Real("array_length", {frozen}), 1);
}

TEST_F(ArrayTest, SortAscendingDescendingAndByFunction)
{
    RValue* a = Nums({3, 1, 2, 1.000001, 5});
    Call("array_sort", {a, B(true)});
    EXPECT_EQ(Real("array_first", {a}), 1);
    EXPECT_EQ(Real("array_last", {a}), 5);
    EXPECT_EQ(Real("array_get", {a, N(3)}), 3);
    Call("array_sort", {a, B(false)});
    // Only the first eight characters are compared, which leaves the order of the nearly equal 1
    // and 1.000001 at the end open.
    EXPECT_EQ(Show(*a).substr(0, 8), "[ 5,3,2,");

    RValue* b = Nums({4, 9, 1, 7});
    Call("array_sort", {b, Fn(F_Descending)});
    EXPECT_EQ(Show(*b), "[ 9,7,4,1 ]");
    RValue* s = A({S("pear"), S("apple"), S("fig")});
    Call("array_sort", {s, B(true)});
    EXPECT_EQ(Show(*s), "[ \"apple\",\"fig\",\"pear\" ]");

    // A result of 0.9 truncates to 0: everything counts as equal, nothing is lost.
    RValue* c = Nums({3, 1, 2});
    Call("array_sort", {c, Fn(F_AlmostEqual)});
    EXPECT_EQ(Real("array_length", {c}), 3);
    // The order is left unchecked because the callback calls every pair equal. Length 3 and sum 6
    // together show that no element was dropped or doubled.
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += c->pRefArray->items[i].val;
    EXPECT_EQ(sum, 6);

    // A number is a function index, not a flag.
    EXPECT_EQ(ReportOf([&] { Call("array_sort", {c, N(-1)}); }), "array_sort :: argument 1 is neither a method or a function");
}

TEST_F(ArrayTest, ShufflesDrawEightSwapsPerElement)
{
    RValue* a = Nums({1, 2, 3, 4, 5, 6});
    Call("random_set_seed", {N(11)});
    RValue& shuffled = Call("array_shuffle", {a, N(1), N(4)});
    EXPECT_EQ(Real("array_length", {&shuffled}), 4);
    // The same swaps by hand: i then j, 32 times.
    Random_SetSeed(11);
    double block[4] = {2, 3, 4, 5};
    for (int k = 0; k < 32; ++k) {
        // The two draws are separate declarators, so i is drawn before j. Swapping them, or
        // drawing both inside one call's argument list, could pair the numbers differently and
        // break the match with the built-in.
        uint32_t i = Random_Int(4), j = Random_Int(4);
        std::swap(block[j], block[i]);
    }
    for (int k = 0; k < 4; ++k) EXPECT_EQ(shuffled.pRefArray->items[k].val, block[k]);
    EXPECT_EQ(Show(*a), "[ 1,2,3,4,5,6 ]");  // the source is untouched

    // In place over a backward block: the n elements ending at the offset.
    Call("random_set_seed", {N(11)});
    Call("array_shuffle_ext", {a, N(4), N(-4)});
    EXPECT_EQ(a->pRefArray->items[0].val, 1);
    EXPECT_EQ(a->pRefArray->items[5].val, 6);
    // block[0] is compared with element 1, the low end of the range, although the offset was 4.
    // The swap positions therefore count up from the lowest index even for a negative count.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a->pRefArray->items[k + 1].val, block[k]);

    // Nothing drawn for an empty range.
    Random_SetSeed(2);
    // Keeps the first number drawn after seed 2. If the shuffle with its offset past the end drew
    // anything, the last check would get a later number of the sequence instead.
    uint32_t next = Random_Next();
    Random_SetSeed(2);
    Call("array_shuffle_ext", {a, N(10)});
    EXPECT_EQ(Random_Next(), next);

    RValue* r = Nums({1, 2, 3, 4, 5});
    EXPECT_EQ(Real("array_reverse_ext", {r, N(1), N(3)}), 3);
    EXPECT_EQ(Show(*r), "[ 1,4,3,2,5 ]");
}

TEST_F(ArrayTest, SearchesAndSetOperations)
{
    RValue* a = A({N(1), S("two"), N(3), N(3)});
    EXPECT_EQ(Real("array_get_index", {a, N(3.000001)}), 2);
    EXPECT_EQ(Real("array_get_index", {a, S("two")}), 1);
    // The walk goes backwards from the last element and finds the 3 there at once. The result is
    // its index in the array, 3, not its place in the walk, 0.
    EXPECT_EQ(Real("array_get_index", {a, N(3), N(-1), N(-4)}), 3);
    EXPECT_EQ(Real("array_get_index", {a, N(7)}), -1);
    EXPECT_TRUE(Call("array_contains", {a, S("two")}).val);
    EXPECT_FALSE(Call("array_contains", {a, N(1), N(1)}).val);
    EXPECT_TRUE(Call("array_contains_ext", {a, Nums({}), B(true)}).val);
    EXPECT_TRUE(Call("array_contains_ext", {Nums({1, 1}), Nums({1, 2}), B(true)}).val);
    EXPECT_FALSE(Call("array_contains_ext", {Nums({1, 3}), Nums({1, 2}), B(true)}).val);
    EXPECT_TRUE(Call("array_contains_ext", {Nums({5, 2}), Nums({1, 2})}).val);

    EXPECT_EQ(Show(Call("array_unique", {Nums({1, 1.0000001})})), "[ 1 ]");
    // These two stay apart although they differ by only 0.0000002, while array_get_index above
    // takes 3.000001 for 3. array_unique does not share that tolerance.
    EXPECT_EQ(Real("array_length", {&Call("array_unique", {Nums({0.9999999, 1.0000001})})}), 2);
    EXPECT_EQ(Show(Call("array_unique", {A({S("a"), N(1), S("a"), B(true)})})), "[ \"a\",1,1 ]");
    EXPECT_EQ(Show(Call("array_unique", {Nums({1, 2, 1, 3}), N(-1), N(-4)})), "[ 3,1,2 ]");
    RValue* u = Nums({1, 2, 1, 3, 2});
    // The distinct values move to the front and their number is returned, but the array is not
    // shortened: after 1,2,3 the old elements 3,2 remain. A caller uses the returned 3 to know
    // where the valid part ends.
    EXPECT_EQ(Real("array_unique_ext", {u}), 3);
    EXPECT_EQ(Show(*u), "[ 1,2,3,3,2 ]");
    RValue* strings = A({S("x"), S("y"), S("x"), S("z")});
    EXPECT_EQ(Real("array_unique_ext", {strings}), 3);
    EXPECT_EQ(Show(*strings), "[ \"x\",\"y\",\"z\",\"z\" ]");

    EXPECT_EQ(Show(Call("array_union", {Nums({1, 2}), Nums({2, 3})})), "[ 1,2,3 ]");
    // The result follows the order of the first array and lists a repeated value once: 2 appears
    // twice there but once in the result.
    EXPECT_EQ(Show(Call("array_intersection", {Nums({1, 2, 2, 3}), Nums({2, 3}), Nums({3, 2, 9})})), "[ 2,3 ]");
    EXPECT_EQ(Show(Call("array_intersection", {Nums({1, 2}), Nums({})})), "[  ]");
    EXPECT_EQ(ReportOf([&] { Call("array_union", {Nums({1})}); }), "array_union :: needs at least 2 arguments to operate on");
    EXPECT_EQ(ReportOf([&] { Call("array_intersection", {Nums({1})}); }),
              "array_intersection :: needs at least 2 arguments to operate on");
}

// A callback that deletes the elements of the array being walked may still
// read the ones it was given: each is held for the length of its call.
TEST_F(ArrayTest, CallbacksKeepTheirElementArgumentsWhenTheArrayDropsThem)
{
    RValue* f = Fn(F_EmptyThenRead);
    struct Case {
        const char* name;
        int32_t extra;  // arguments after the array and the function
        const char* seen;
    };
    const Case cases[] = {
        {"array_foreach", 0, "first text"},  {"array_map", 0, "first text"},  {"array_filter", 0, "first text"},
        {"array_any", 0, "first text"},      {"array_find_index", 0, "first text"},
        {"array_map_ext", 0, "first text"},  {"array_reduce", 1, "first text"},
        {"array_sort", 0, nullptr},  // the two elements in either order
    };
    for (const Case& c : cases) {
        // Strings that only the array holds.
        RValue* a = Own();
        RValue_InitArray(a);
        for (const char* text : {"first text", "second text"}) {
            RValue item;
            RValue_InitString(&item, text);
            Array_SetValueDirect(a, &item, nullptr, a->pRefArray->length);
            RValue_Release(&item);
        }
        Walked = a;
        Seen.clear();
        // With an initial value, array_reduce hands the first element to the callback as the
        // element, so the log starts with "first text". Without one, the first call would already
        // combine both strings.
        if (c.extra) Call(c.name, {a, f, N(1)});
        else Call(c.name, {a, f});
        ASSERT_FALSE(Seen.empty()) << c.name;
        if (c.seen) EXPECT_EQ(Seen[0], c.seen) << c.name;
        else EXPECT_TRUE(Seen[0] == "first text,second text" || Seen[0] == "second text,first text") << Seen[0];
    }

    // method_call passes the elements of its array the same way, to a script
    // function as pointers.
    auto* script = new CScriptRef(g_InstanceVariableCount, VALUE_UNSET);
    script->m_compiled = Compiled_EmptyThenRead;
    RValue* compiled = Own();
    compiled->pObj = script;
    compiled->kind = VALUE_STRUCT;
    compiled->flags = 0;
    RValue* list = Own();
    RValue_InitArray(list);
    RValue item;
    RValue_InitString(&item, "only in the list");
    Array_SetValueDirect(list, &item, nullptr, 0);
    RValue_Release(&item);
    Walked = list;
    Seen.clear();
    Call("method_call", {compiled, list});
    EXPECT_EQ(Seen, (std::vector<std::string>{"only in the list"}));
}

TEST_F(ArrayTest, CallbacksGetElementAndIndex)
{
    RValue* even = Fn(F_IsEven);
    Seen.clear();
    EXPECT_EQ(Real("array_find_index", {Nums({1, 3, 4, 6}), even}), 2);
    // The search stops at the first match, so 6 is never passed to the callback.
    EXPECT_EQ(Seen, (std::vector<std::string>{"1,0", "3,1", "4,2"}));
    EXPECT_EQ(Real("array_find_index", {Nums({1, 3}), even}), -1);

    EXPECT_EQ(Show(Call("array_filter", {Nums({1, 2, 3, 4}), even})), "[ 2,4 ]");
    RValue* f = Nums({1, 2, 3, 4});
    EXPECT_EQ(Real("array_filter_ext", {f, even}), 2);
    EXPECT_EQ(Show(*f), "[ 2,4,3,4 ]");

    RValue* add = Fn(F_Add);
    Seen.clear();
    EXPECT_EQ(Real("array_reduce", {Nums({1, 2, 3}), add}), 6);
    EXPECT_EQ(Seen, (std::vector<std::string>{"1,2,1", "3,3,2"}));
    EXPECT_EQ(Real("array_reduce", {Nums({}), add, N(5)}), 5);
    EXPECT_EQ(Real("array_reduce", {Nums({1, 2}), add, N(10)}), 13);
    EXPECT_EQ(ReportOf([&] { Call("array_reduce", {Nums({}), add}); }),
              "array_reduce :: called with both empty array and no initial value");

    RValue* times = Fn(F_Times10);
    EXPECT_EQ(Show(Call("array_map", {Nums({1, 2, 3}), times, N(2), N(-2)})), "[ 30,20 ]");
    RValue* m = Nums({1, 2, 3});
    EXPECT_EQ(Real("array_map_ext", {m, times, N(1)}), 2);
    EXPECT_EQ(Show(*m), "[ 1,20,30 ]");
    Seen.clear();
    EXPECT_EQ(Show(Call("array_create_ext", {N(3), times})), "[ 0,10,20 ]");
    // array_create_ext calls back with the index alone, from the highest down, yet each result is
    // stored at its own index.
    EXPECT_EQ(Seen, (std::vector<std::string>{"2", "1", "0"}));
    Seen.clear();
    for (double size : {0.0, -1.0, -2147483648.0}) EXPECT_EQ(Show(Call("array_create_ext", {N(size), times})), "[  ]");
    EXPECT_TRUE(Seen.empty());
    Call("array_foreach", {A({S("a"), S("b")}), times});
    EXPECT_EQ(Seen, (std::vector<std::string>{"a,0", "b,1"}));

    RValue* below3 = Fn(F_Below3);  // 0.9 true, 0.2 false
    EXPECT_EQ(Show(Call("array_copy_while", {Nums({1, 2, 3, 1}), below3})), "[ 1,2 ]");
    EXPECT_TRUE(Call("array_any", {Nums({5, 2}), below3}).val);
    EXPECT_FALSE(Call("array_all", {Nums({1, 5}), below3}).val);
    EXPECT_TRUE(Call("array_all", {Nums({}), below3}).val);
    EXPECT_FALSE(Call("array_any", {Nums({}), below3}).val);

    // Refused arguments keep the preset results.
    g_ErrorSuppress = true;
    EXPECT_TRUE(Call("array_all", {N(1), below3}).val);
    EXPECT_FALSE(Call("array_any", {Nums({1}), S("f")}).val);
    EXPECT_EQ(Real("array_find_index", {Nums({1}), S("f")}), -1);
    g_ErrorSuppress = false;

    // A script exception from the callback leaves the built-in at once.
    RValue* thrower = Fn(F_Throw);
    RValue* t = Nums({1, 2});
    EXPECT_EQ(ReportOf([&] { Call("array_map_ext", {t, thrower}); }), "callback failed");
    // The callback fails on the first element before any result is stored, so the array edited in
    // place is unchanged.
    EXPECT_EQ(Show(*t), "[ 1,2 ]");
}

}  // namespace
