// Function indices past the 32-bit range: method and is_instanceof take a
// number that no int32 holds as naming no function, never as the function of
// its low word.
#include <cmath>

#include "../objects/GC_Support.h"
#include "MathBuiltinFixture.h"
#include "core/ZBObjectBase.h"

namespace Ck44GcFunctionIds {

using Ck44GcFunctionIdsTest = LibraryTest;

constexpr double kTwoTo32 = 4294967296.0;

TEST_F(Ck44GcFunctionIdsTest, MethodOfAnIndexPastTheRangeIsNoMethod)
{
    const int32_t row = Function_FindBuiltin("array_first");
    ASSERT_GE(row, 0);
    RValue* strct = Own();
    JS_NewObject(strct);
    for (double n : {kTwoTo32 + row, -kTwoTo32 + row, (double)NAN}) {
        EXPECT_EQ(Call("method", {U(), N(n)}).kind, (uint32_t)VALUE_UNDEFINED) << n;
        EXPECT_EQ(Call("method", {strct, N(n)}).kind, (uint32_t)VALUE_UNDEFINED) << n;
    }
    // The index itself still names the built-in.
    RValue& m = Call("method", {U(), N(row)});
    ASSERT_EQ(m.kind, (uint32_t)VALUE_STRUCT);
    EXPECT_EQ(Real("method_get_index", {&m}), row);
}

TEST_F(Ck44GcFunctionIdsTest, IsInstanceofOfAnIndexPastTheRangeIsFalse)
{
    const int32_t row = Function_FindBuiltin("array_length");
    ASSERT_GE(row, 0);
    ZBObjectBase* proto = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    proto->m_className = "array_length";
    RValue* made = Own();
    JS_NewObject(made);
    made->pObj->m_prototype = proto;
    EXPECT_TRUE(Call("is_instanceof", {made, N(row)}).val);
    for (double n : {kTwoTo32 + row, -kTwoTo32 + row, (double)NAN})
        EXPECT_FALSE(Call("is_instanceof", {made, N(n)}).val) << n;
}

}  // namespace Ck44GcFunctionIds
