// An instance held as a struct value (a method's bound self, a with target)
// converts to a number as its id: real() and the number getters read it so,
// while a plain struct without valueOf still converts to NaN.
#include <cmath>
#include <string>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/JS_Convert.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"

using namespace objtest;

namespace {

struct Check28VarInstanceNumber : GameTest {
    void SetUp() override
    {
        EnterBuiltinArea(BUILTIN_AREA_MATH);
        Variable_BuiltIn_Init();  // the "id" row an instance converts through
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}}));
    }
    void TearDown() override
    {
        GameTest::TearDown();
        Function_Free();
        Variable_BuiltIn_Free();
    }
    static RValue StructOf(ZBObjectBase* o)
    {
        RValue v;
        v.pObj = o;
        v.flags = 0;
        v.kind = VALUE_STRUCT;
        return v;
    }
    static double Real(const RValue& v)
    {
        RValue r = CallBuiltin("real", {v});
        const double d = KindOf(&r) == VALUE_NUMBER ? r.val : -1;
        RValue_Release(&r);
        return d;
    }
};

}  // namespace

TEST_F(Check28VarInstanceNumber, AnInstanceStructConvertsToItsId)
{
    CInstance* a = Create(0);
    const RValue inst = StructOf(reinterpret_cast<ZBObjectBase*>(a));
    RValue n;
    RValue_InitUndefined(&n);
    ASSERT_EQ(JS_ToNumber(&n, &inst, false), JS_STATUS_DONE);
    ASSERT_EQ(KindOf(&n), VALUE_NUMBER);
    EXPECT_EQ(n.val, a->m_id);
    EXPECT_EQ(Real(inst), a->m_id);
    EXPECT_EQ(RValue_ToInt32(&inst), a->m_id);
    EXPECT_EQ(RValue_ToInt64(&inst), a->m_id);

    RValue plain;
    RValue_SetNewStruct(&plain);
    EXPECT_TRUE(std::isnan(RValue_ToReal(&plain)));
}
