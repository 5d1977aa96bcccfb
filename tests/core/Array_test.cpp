/*
 * Drives the array runtime by direct calls on values: stores and reads by index, growth, sharing
 * with copy on write, range copies, and elements that hold accessors. Most tests begin with a
 * plain number and let a first store turn it into an array, then look into its record for length,
 * owner and reference count. The runtime also works through globals: the copy-on-write switch, the
 * current owner that a store compares with the array's own, and the error state that a bad index
 * fills in place of a report. The fixture resets these before a test, and a test sets the owner
 * before the store that depends on it.
 */
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/GC.h"
#include "TestValues.h"

using testval::Num;
using testval::Undef;

namespace {

// Checks neither kind nor range: the value must hold an array, i must be below its length, and the
// element must be a number.
double At(const RValue& a, int32_t i) { return a.pRefArray->items[i].val; }

struct ArrayTest : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        g_ArrayCopyOnWrite = true;
        g_CurrentArrayOwner = nullptr;
        g_ArrayErrorState = {false, 0, 0};
    }
    // Tests point this at objects they allocate themselves, so the pointer must not outlive the
    // test.
    void TearDown() override { g_CurrentArrayOwner = nullptr; }
};

}  // namespace

TEST_F(ArrayTest, WritingPastTheEndOfANumberMakesAnArray)
{
    RValue v = Num(9), five = Num(5);
    // The old 9 is dropped, not kept as element 0: a store at 5 gives length 6, with number zeros
    // in 0 to 4.
    Array_SetValue(&v, &five, nullptr, 5);
    ASSERT_EQ(v.kind, static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_EQ(v.pRefArray->length, 6);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(v.pRefArray->items[i].kind, static_cast<uint32_t>(VALUE_NUMBER));
        EXPECT_EQ(At(v, i), 0.0);
    }
    EXPECT_EQ(At(v, 5), 5.0);
    // Growth is exact: to index + 1.
    RValue* slot = Array_GetElementForWrite(&v, 9);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(v.pRefArray->length, 10);
}

TEST_F(ArrayTest, NegativeIndexStoresNothing)
{
    RValue v = Num(0), x = Num(1);
    Array_SetValue(&v, &x, nullptr, 2);
    // The length is 3 after the store at 2. The refused store leaves it so, and records both the
    // index (-1) and that length.
    Array_SetValue(&v, &x, nullptr, -1);
    EXPECT_TRUE(g_ArrayErrorState.set);
    EXPECT_EQ(g_ArrayErrorState.index, -1);
    EXPECT_EQ(g_ArrayErrorState.length, 3);
    EXPECT_EQ(v.pRefArray->length, 3);
    // A bad index gives null here, so a caller must test the slot before writing through it.
    EXPECT_EQ(Array_GetElementForWrite(&v, -1), nullptr);
}

TEST_F(ArrayTest, SourceElementIsReadFromItsNewPlaceAfterGrowth)
{
    RValue v = Num(0), s;
    RValue_InitString(&s, "moved");
    Array_SetValue(&v, &s, nullptr, 0);
    // Leaves the array as the one holder of the text, which makes the count checked at the end
    // exact.
    RValue_Release(&s);
    // a[100] = a[0]: the store grows (and moves) the block the source lives in.
    Array_SetValue(&v, &v.pRefArray->items[0], nullptr, 100);
    ASSERT_EQ(v.pRefArray->length, 101);
    EXPECT_EQ(TextOf(v.pRefArray->items[100]), "moved");
    // One reference for element 0 and one for element 100: the text is shared, not duplicated.
    EXPECT_EQ(v.pRefArray->items[0].pRefString->count.load(), 2);
}

TEST_F(ArrayTest, ReadingPastTheEndGivesZeroAndSetsTheErrorState)
{
    RValue v = Num(0), x = Num(7), out = Num(99);
    Array_SetValue(&v, &x, nullptr, 2);
    // The failed read still writes its result: out goes from 99 to 0, so a caller sees the failure
    // in the return value or the error state.
    EXPECT_FALSE(Array_GetElement(&out, &v, nullptr, 3, false, false));
    EXPECT_EQ(out.kind, static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(out.val, 0.0);
    EXPECT_TRUE(g_ArrayErrorState.set);
    EXPECT_EQ(g_ArrayErrorState.index, 3);
    EXPECT_EQ(g_ArrayErrorState.length, 3);
    EXPECT_TRUE(Array_GetElement(&out, &v, nullptr, 2, false, false));
    EXPECT_EQ(out.val, 7.0);
    EXPECT_EQ(g_LastWrittenArray, nullptr);
}

TEST_F(ArrayTest, ElementForWriteGivesASlotPointer)
{
    RValue v = Num(0), out;
    RValue_InitUndefined(&out);
    // With both write flags set, the number becomes an array and out receives the address of
    // element 1, not its value. That address holds only until growth moves the elements.
    EXPECT_TRUE(Array_GetElement(&out, &v, nullptr, 1, true, true));
    ASSERT_EQ(v.kind, static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(out.kind, static_cast<uint32_t>(VALUE_PTR));
    EXPECT_EQ(out.ptr, &v.pRefArray->items[1]);
    // The element written into becomes an array (a 2-D write).
    EXPECT_EQ(v.pRefArray->items[1].kind, static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(g_LastWrittenArray, v.pRefArray->thing);
}

TEST_F(ArrayTest, CopyOnWriteGivesTheSecondScopeItsOwnCopy)
{
    ZBObjectBase* scopeA = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    ZBObjectBase* scopeB = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // Set before the first store, because the array made there takes the current owner as its own.
    g_CurrentArrayOwner = scopeA;
    RValue first = Num(0), one = Num(1), two = Num(2);
    Array_SetValue(&first, &one, nullptr, 0);
    RefArray* original = first.pRefArray;
    EXPECT_EQ(original->owner, scopeA);

    RValue second;
    RValue_CopyConstruct(&second, &first);  // a second scope holds the same record
    // Fixes the count at two holders, first and second, so the next store meets a shared array.
    original->refcount = 2;
    g_CurrentArrayOwner = scopeB;
    // Owner A differs from the current scope B and the count is 2, so the store goes to a fresh
    // copy owned by B with count 1. The original loses one holder, going from 2 to 1.
    Array_SetValue(&second, &two, nullptr, 0);
    ASSERT_NE(second.pRefArray, original);
    EXPECT_EQ(second.pRefArray->owner, scopeB);
    EXPECT_EQ(second.pRefArray->refcount, 1);
    EXPECT_EQ(At(second, 0), 2.0);
    EXPECT_EQ(At(first, 0), 1.0);
    EXPECT_EQ(original->refcount, 1);

    // The owner writes in place.
    g_CurrentArrayOwner = scopeA;
    Array_SetValue(&first, &two, nullptr, 0);
    EXPECT_EQ(first.pRefArray, original);
    EXPECT_EQ(At(first, 0), 2.0);
}

TEST_F(ArrayTest, CopyOnWriteOffWritesInPlace)
{
    g_ArrayCopyOnWrite = false;
    RValue first = Num(0), one = Num(1);
    Array_SetValue(&first, &one, nullptr, 0);
    first.pRefArray->refcount = 2;
    g_CurrentArrayOwner = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RefArray* before = first.pRefArray;
    // A count of 2 and a foreign owner would call for a copy, but with the switch off the same
    // record is written.
    Array_SetValue(&first, &one, nullptr, 1);
    EXPECT_EQ(first.pRefArray, before);
    // The switch is global and TearDown leaves it alone, so tests outside this fixture would
    // otherwise run with it off.
    g_ArrayCopyOnWrite = true;
}

TEST_F(ArrayTest, ImmutableArraysReportEveryWrite)
{
    RValue v = Num(0), x = Num(1);
    Array_SetValue(&v, &x, nullptr, 0);
    // Set after the first store, since a flagged array refuses stores.
    v.pRefArray->flags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(ReportOf([&] { Array_SetValue(&v, &x, nullptr, 0); }), "Unable to write to immutable array");
    EXPECT_EQ(ReportOf([&] { Array_GetElementForWrite(&v, 1); }), "Unable to write to immutable array");
}

TEST_F(ArrayTest, WholeArrayAssignmentCopiesTheReference)
{
    RValue a = Num(0), b = Num(5), x = Num(3);
    Array_SetValue(&a, &x, nullptr, 0);
    Array_SetValue(&b, &x, nullptr, 4);
    // NO_ARRAY_INDEX replaces the whole value: b gives up its five elements and points at the
    // record of a.
    Array_SetValue(&b, &a, nullptr, NO_ARRAY_INDEX);
    EXPECT_EQ(b.pRefArray, a.pRefArray);
    RValue n = Num(8);
    Array_SetValue(&n, &x, nullptr, NO_ARRAY_INDEX);  // not an array, no index: a plain store
    EXPECT_EQ(n.val, 3.0);
}

TEST_F(ArrayTest, CopyRangeAndCreate)
{
    RValue a = Num(0);
    for (int32_t i = 0; i < 4; ++i) {
        RValue x = Num(i * 10);
        Array_SetValue(&a, &x, nullptr, i);
    }
    // The arguments are start and count: from 0, 10, 20, 30 this takes 10 and 20.
    RefArray* part = Array_Copy(a.pRefArray, nullptr, 1, 2);
    ASSERT_EQ(part->length, 2);
    EXPECT_EQ(part->items[0].val, 10.0);
    EXPECT_EQ(part->items[1].val, 20.0);
    // A count past the end is cut to what is there, here 4.
    RefArray* whole = Array_Copy(a.pRefArray, nullptr, 0, INT32_MAX);
    EXPECT_EQ(whole->length, 4);
    EXPECT_EQ(Array_Copy(nullptr, nullptr, 0, 1), nullptr);
    RefArray* empty = Array_Create();
    EXPECT_EQ(empty->length, 0);
    // An empty array has no element block, so the length must be checked before items is touched.
    EXPECT_EQ(empty->items, nullptr);
    EXPECT_EQ(empty->refcount, 1);
    EXPECT_EQ(reinterpret_cast<ZBObjectBase*>(empty->thing)->m_kind, OBJECT_KIND_ARRAY);
}

TEST_F(ArrayTest, ElementAccessorsReportMisuse)
{
    RValue a = Num(0), x = Num(1), n = Num(4), unset;
    RValue_InitUnset(&unset);
    Array_SetValue(&a, &x, nullptr, 1);
    // The store at 1 made the length 2, so index 2 is the first one refused.
    EXPECT_EQ(ReportOf([&] { RValue_ArrayElement(&a, 2); }), "index out of bounds request 2 maximum size is 2");
    EXPECT_EQ(ReportOf([&] { RValue_ArrayElement(&n, 0); }), "trying to index variable that is not an array");
    RValue out;
    RValue_InitUndefined(&out);
    EXPECT_EQ(ReportOf([&] { Array_GetElement(&out, &n, nullptr, 0, false, false); }),
              "trying to index a variable which is not an array");
    EXPECT_EQ(ReportOf([&] { Array_ElementIfInRange(&unset, 0); }), "ARRAY argument is unset");
    // Out of range is an ordinary answer here, null without a report, unlike RValue_ArrayElement;
    // an unset value is still reported.
    EXPECT_EQ(Array_ElementIfInRange(&a, 5), nullptr);
    EXPECT_EQ(Array_ElementIfInRange(&a, 1), &a.pRefArray->items[1]);
    EXPECT_EQ(RValue_ArrayElement(&a, 1), &a.pRefArray->items[1]);
}

namespace {
// Answers 100 plus the index it is passed, so the result shows both that it ran and for which
// element.
RValue* Getter(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    RValue_Release(result);
    RValue_InitReal(result, 100.0 + static_cast<double>(args[0]->v64));
    (void)self;
    (void)argc;
    return result;
}
// Setter is a plain function with no context to write to, so it leaves what it received in these
// globals.
RValue g_setArg;
int64_t g_setIndex = 0;
RValue* Setter(CInstance*, CInstance*, RValue* result, int32_t, RValue** args)
{
    // The new value comes first and the index second, whereas Getter finds the index first.
    RValue_Assign(&g_setArg, args[0]);
    g_setIndex = args[1]->v64;
    return result;
}
}  // namespace

TEST_F(ArrayTest, AccessorElementsCallGetterAndSetter)
{
    RValue target;
    JS_NewObject(&target);
    RValue accessor;
    accessor.pObj = Property_Create(target.pObj, Getter, Setter);
    accessor.flags = 0;
    accessor.kind = VALUE_STRUCT;
    RValue a = Num(0);
    Array_SetValue(&a, &accessor, nullptr, 0);  // plain store of the accessor into element 0
    ASSERT_EQ(a.pRefArray->items[0].kind, static_cast<uint32_t>(VALUE_STRUCT));

    RValue out;
    RValue_InitUndefined(&out);
    EXPECT_TRUE(Array_GetElement(&out, &a, nullptr, 0, false, false));
    EXPECT_EQ(out.val, 100.0);

    // Setter assigns over this value, so it must hold a valid one beforehand.
    RValue_InitUndefined(&g_setArg);
    RValue seven = Num(7);
    // Element 0 now holds an accessor, so the 7 goes to Setter with index 0 and the accessor stays
    // in place.
    Array_SetValue(&a, &seven, nullptr, 0);
    EXPECT_EQ(g_setArg.val, 7.0);
    EXPECT_EQ(g_setIndex, 0);
    EXPECT_EQ(a.pRefArray->items[0].kind, static_cast<uint32_t>(VALUE_STRUCT));

    RValue noSetter;
    noSetter.pObj = Property_Create(target.pObj, Getter, nullptr);
    noSetter.flags = 0;
    noSetter.kind = VALUE_STRUCT;
    // Without an index the target itself is the accessor, and its null setter turns the store into
    // a report.
    EXPECT_EQ(ReportOf([&] { Array_SetValue(&noSetter, &seven, nullptr, NO_ARRAY_INDEX); }), "Unable to set property");
    RValue unbound;
    unbound.pObj = Property_Create(nullptr, Getter, nullptr);
    unbound.flags = 0;
    unbound.kind = VALUE_STRUCT;
    // Neither the property nor the call supplies an object, so the read reports instead of running
    // Getter.
    EXPECT_EQ(ReportOf([&] { Array_GetElement(&out, &unbound, nullptr, NO_ARRAY_INDEX, false, false); }),
              "Dynamically bound property called with NULL self");
}
