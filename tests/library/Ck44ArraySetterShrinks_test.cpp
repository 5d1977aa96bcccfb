// The array built-ins that write into an array element by element: when a
// written element is an accessor, its setter runs game code, which may empty
// the array the built-in is still reading. The built-in stops reading where
// the array ends now instead of reading past it.
#include <string>

#include "MathBuiltinFixture.h"
#include "core/Struct.h"
#include "library/Function_Array.h"

namespace Ck44Array {

RValue* Ck44ArrayEmptied = nullptr;  // the array the setter empties
int32_t Ck44ArraySetterCalls = 0;

RValue* Ck44Array_EmptyingSetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    ++Ck44ArraySetterCalls;
    Array_SetLength(Ck44ArrayEmptied->pRefArray, 0);
    return result;
}

struct Ck44ArraySetterShrinks : LibraryTest {
    void SetUp() override
    {
        LibraryTest::SetUp();
        Ck44ArraySetterCalls = 0;
    }
    void TearDown() override
    {
        Ck44ArrayEmptied = nullptr;
        LibraryTest::TearDown();
    }
    // An accessor element whose setter empties Ck44ArrayEmptied.
    RValue* Accessor()
    {
        RValue* target = Own();
        RValue_SetNewStruct(target);
        RValue* accessor = Own();
        accessor->pObj = Property_Create(target->pObj, nullptr, Ck44Array_EmptyingSetter);
        accessor->flags = 0;
        accessor->kind = VALUE_STRUCT;
        return accessor;
    }
};

TEST_F(Ck44ArraySetterShrinks, ArrayCopyStopsReadingASourceTheSetterEmptied)
{
    RValue* src = Nums({1, 2, 3});
    Ck44ArrayEmptied = src;
    // The copy runs from the last element down: the setter of dest[2] runs first.
    RValue* dest = A({N(0), N(0), Accessor()});
    EXPECT_EQ(ReportOf([&] { Call("array_copy", {dest, N(0), src, N(0), N(3)}); }), "");
    EXPECT_EQ(Ck44ArraySetterCalls, 1);
    EXPECT_EQ(src->pRefArray->length, 0);
    // Nothing was read past the emptied source: what was there stays.
    EXPECT_EQ(Show(dest->pRefArray->items[0]), "0");
    EXPECT_EQ(Show(dest->pRefArray->items[1]), "0");
}

TEST_F(Ck44ArraySetterShrinks, ArrayUniqueExtStopsAtTheEndOfAnArrayTheSetterEmptied)
{
    RValue* a = Own();
    RValue_InitArray(a);
    Ck44ArrayEmptied = a;
    for (RValue* v : {N(1), Accessor(), N(2), N(3)}) Array_SetValueDirect(a, v, nullptr, a->pRefArray->length);
    RValue* written = nullptr;
    EXPECT_EQ(ReportOf([&] { written = &Call("array_unique_ext", {a}); }), "");
    EXPECT_EQ(Ck44ArraySetterCalls, 1);
    EXPECT_EQ(a->pRefArray->length, 0);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(Show(*written), "2");  // 1 and the accessor, before the array was emptied
}

}  // namespace Ck44Array
