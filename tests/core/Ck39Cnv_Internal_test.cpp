// The internal rows behind new and instanceof given what they cannot use: a
// missing operand throws a ReferenceError, any other wrong operand is
// reported by its own message, and a constructing function object makes an
// empty struct.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "ValueTest.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Exception.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

namespace Ck39CnvInternal {

using testval::Num;

RValue StructValue(ZBObjectBase* o)
{
    RValue v;
    v.pObj = o;
    v.flags = 0;
    v.kind = VALUE_STRUCT;
    return v;
}

RValue Unset()
{
    RValue v;
    RValue_InitUnset(&v);
    return v;
}

RValue NewStruct()
{
    RValue v;
    JS_NewObject(&v);
    return v;
}

void F_Ck39CnvNothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

struct Ck39CnvInternal : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        if (Function_FindBuiltin("@@instanceof@@") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        Exception_Reset();
    }
    void TearDown() override { Exception_Reset(); }
    // Calls a row as compiled code does; gives the result and the message of
    // what it raised ("" when nothing).
    RValue Call(const char* name, std::vector<RValue> values, std::string* raised)
    {
        std::vector<RValue*> pointers;
        for (RValue& v : values) pointers.push_back(&v);
        RValue result;
        RValue_InitUndefined(&result);
        const int32_t row = Function_FindBuiltin(name);
        EXPECT_GE(row, 0) << name;
        *raised = ReportOf([&] {
            Builtin_Call(nullptr, nullptr, result, static_cast<int32_t>(values.size()), row, pointers.data());
        });
        for (RValue& v : values) RValue_Release(&v);
        return result;
    }
};

// @@instanceof@@ (function, tested value).
TEST_F(Ck39CnvInternal, InstanceofNamesWhatItCannotTest)
{
    // A method value without a has-instance hook, and a function object whose
    // constructed prototype (member slot 0) is no struct.
    RValue bare;
    Method_NewEmpty(&bare);
    CScriptRef* function = JS_NewBuiltinFunction(F_Ck39CnvNothing, 0, false);
    ASSERT_NE(KindOf(function->SlotById(0)), VALUE_STRUCT);
    struct Case {
        RValue function, tested;
        const char* message;  // a part of what is raised; "" none
    } cases[] = {
        {Num(1), Unset(), "lhs of instanceof does not exist"},
        {Unset(), NewStruct(), "rhs of instanceof does not exist"},
        {Num(1), NewStruct(), "Trying to look for instances of something which isn't an object"},
        {NewStruct(), NewStruct(), "Trying to find instances of something which isn't a function (2)"},
        {bare, NewStruct(), "Trying to find instances of something which isn't a function (1)"},
        {StructValue(function), NewStruct(), "Left-hand side of instanceof is not an object"},
        {StructValue(nullptr), NewStruct(), ""},
        {StructValue(function), Num(3), ""},
    };
    for (Case& c : cases) {
        std::string raised;
        RValue r = Call("@@instanceof@@", {c.function, c.tested}, &raised);
        if (*c.message == 0) {
            EXPECT_EQ(raised, "");
            EXPECT_EQ(KindOf(&r), VALUE_BOOL);
            EXPECT_EQ(r.val, 0.0);
        } else {
            EXPECT_NE(raised.find(c.message), std::string::npos) << raised;
        }
        RValue_Release(&r);
    }
}

// @@new@@ (function, arguments...).
TEST_F(Ck39CnvInternal, NewOfWhatIsNoConstructor)
{
    CScriptRef* plain = JS_NewBuiltinFunction(F_Ck39CnvNothing, 0, false);
    struct Case {
        RValue function;
        const char* message;
    } cases[] = {
        {Unset(), "Trying to find a constructor which does not exist"},
        {Num(3), "Trying to construct something which isn't an object"},
        {NewStruct(), "Trying to construct something that isn't a function"},
        {StructValue(plain), "Trying to construct something that does not have a constructor"},
    };
    for (Case& c : cases) {
        std::string raised;
        RValue r = Call("@@new@@", {c.function}, &raised);
        EXPECT_NE(raised.find(c.message), std::string::npos) << raised;
        RValue_Release(&r);
    }

    // A function object made as a constructor makes an empty struct; its own
    // body does not run.
    CScriptRef* maker = JS_NewBuiltinFunction(F_Ck39CnvNothing, 0, true);
    std::string raised;
    RValue made = Call("@@new@@", {StructValue(maker), Num(1)}, &raised);
    EXPECT_EQ(raised, "");
    ASSERT_EQ(KindOf(&made), VALUE_STRUCT);
    ASSERT_NE(made.pObj, nullptr);
    EXPECT_NE(made.pObj, static_cast<ZBObjectBase*>(maker));
    EXPECT_STREQ(made.pObj->m_className, "Object");
    RValue_Release(&made);
}

}  // namespace Ck39CnvInternal
