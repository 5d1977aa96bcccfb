// The element-assignment built-ins that return the old element read it first;
// when that element is an accessor, its getter runs game code, which may grow
// the array that holds the written array (its storage moves). The store that
// follows still goes to the array the call named, not to the slot the move
// left behind.
#include <string>

#include "MathBuiltinFixture.h"
#include "core/GC.h"
#include "core/Struct.h"

namespace Ck44Array {

RValue* Ck44ArrayGrown = nullptr;  // the array the getter grows

// A getter that grows Ck44ArrayGrown far enough to move its storage and gives 7.
RValue* Ck44Array_GrowingGetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue n;
    RValue_InitReal(&n, 1);
    Array_SetValueDirect(Ck44ArrayGrown, &n, nullptr, 4000);
    RValue_SetReal(result, 7);
    return result;
}

struct Ck44ArrayGetterMoves : LibraryTest {
    void TearDown() override
    {
        Ck44ArrayGrown = nullptr;
        LibraryTest::TearDown();
    }
    // [accessor, 0]: element 0 runs the growing getter when read.
    RValue* WithAccessor()
    {
        RValue* target = Own();
        RValue_SetNewStruct(target);
        RValue* accessor = Own();
        accessor->pObj = Property_Create(target->pObj, Ck44Array_GrowingGetter, nullptr);
        accessor->flags = 0;
        accessor->kind = VALUE_STRUCT;
        return A({accessor, N(0)});
    }
};

TEST_F(Ck44ArrayGetterMoves, Set2DPostStoresIntoTheInnerArrayAfterTheGetterGrewTheOuter)
{
    RValue* inner = WithAccessor();
    RValue* outer = A({inner});
    Ck44ArrayGrown = outer;
    // Element 1 of the inner array is plain: the old value read is 0, then 5 goes in.
    EXPECT_EQ(Show(Call("array_set_2D_post", {outer, N(0), N(1), N(5)})), "0");
    // Element 0 runs the getter, which moves the outer array's storage.
    RValue& old = Call("array_set_2D_post", {outer, N(0), N(1), N(6)});
    EXPECT_EQ(Show(old), "5");
    // The accessor takes the store through its setter, which it lacks; where
    // that report returns, the old value is the getter's.
    const int32_t depth = GC_ContainerDepth();
    EXPECT_EQ(ReportOf([&] { Call("array_set_2D_post", {outer, N(0), N(0), N(8)}); }), "Unable to set property");
    // The raised error leaves no array behind as the collector's container.
    EXPECT_EQ(GC_ContainerDepth(), depth);
    g_ErrorSuppress = true;
    EXPECT_EQ(Show(Call("array_set_2D_post", {outer, N(0), N(0), N(8)})), "7");
    g_ErrorSuppress = false;
    EXPECT_EQ(outer->pRefArray->length, 4001);
    EXPECT_EQ(Show(inner->pRefArray->items[1]), "6");
}

TEST_F(Ck44ArrayGetterMoves, SetPostThroughAnElementReferenceStoresAfterTheGetterGrewItsArray)
{
    RValue* inner = WithAccessor();
    RValue* outer = A({inner});
    Ck44ArrayGrown = outer;
    // A reference to element 0 of the outer array, as array_get for writing gives it.
    RValue& ref = Call("array_get", {outer, N(0), B(true)});
    ASSERT_EQ(KindOf(&ref), (uint32_t)VALUE_PTR);
    RValue* refCopy = Own();
    *refCopy = ref;
    RValue* old = nullptr;
    EXPECT_EQ(ReportOf([&] { old = &Call("array_set_post", {refCopy, N(1), N(9)}); }), "");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(Show(*old), "0");
    // Element 0 runs the getter, which moves the outer array's storage; the
    // accessor then takes the store through its setter, which it lacks.
    const int32_t depth = GC_ContainerDepth();
    EXPECT_EQ(ReportOf([&] { Call("array_set_post", {refCopy, N(0), N(9)}); }), "Unable to set property");
    EXPECT_EQ(GC_ContainerDepth(), depth);
    g_ErrorSuppress = true;
    EXPECT_EQ(Show(Call("array_set_post", {refCopy, N(0), N(9)})), "7");
    g_ErrorSuppress = false;
    EXPECT_EQ(outer->pRefArray->length, 4001);
    EXPECT_EQ(Show(inner->pRefArray->items[1]), "9");
}

}  // namespace Ck44Array
