// Callable values that name a script: the script reference asset_get_index
// gives, method values handed to script_execute and script_execute_ext, and
// the one static struct a compiled script's method values, constructions and
// inheritance share.
#include <string>
#include <vector>

#include "Code_TestGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Script_Arguments.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"

using namespace testgame;

namespace {

// Stands in for probe_add: the argument rows argument1 and argument_count as
// the running script sees them, as 10 * argument1 + argument_count.
void F_LangArgumentRows(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    RValue second, count;
    RValue_InitUnset(&second);
    RValue_InitUnset(&count);
    Variable_GetBuiltIn(self, Variable_BuiltIn_Find("argument1"), NO_ARRAY_INDEX, &second);
    Variable_GetBuiltIn(self, Variable_BuiltIn_Find("argument_count"), NO_ARRAY_INDEX, &count);
    RValue_SetReal(&result, 10 * RValue_AsReal(&second) + RValue_AsReal(&count));
    RValue_Release(&second);
    RValue_Release(&count);
}

struct LangCheckCallable : CompiledGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        LoadTestGame();
    }
    // Calls a built-in by name; the arguments are released afterwards.
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result;
        RValue_InitUndefined(&result);
        const int32_t row = Function_FindBuiltin(name);
        EXPECT_GE(row, 0) << name;
        struct Release {
            std::vector<RValue>& args;
            ~Release()
            {
                for (RValue& a : args) RValue_Release(&a);
            }
        } release{args};
        if (row >= 0) Builtin_Call(self, self, result, static_cast<int32_t>(args.size()), row, pointers.data());
        return result;
    }
    RValue Method(TCompiledScript fn, ZBObjectBase* bound = nullptr)
    {
        RValue m;
        RValue_InitUndefined(&m);
        Method_Create(&m, fn, bound);
        return m;
    }
};

// asset_get_index of a script gives a script reference that holds the script
// id; such a reference is callable and calls that script, like the id itself.
TEST_F(LangCheckCallable, AScriptReferenceHoldingTheScriptIdCallsThatScript)
{
    RValue ref = Call("asset_get_index", {testval::Str("scp_add")});
    ASSERT_EQ(KindOf(&ref), static_cast<uint32_t>(VALUE_REF));
    ASSERT_EQ(ref.v32, FUNCTION_ID_SCRIPT_BASE + SLOT_ADD);
    EXPECT_TRUE(RValue_IsCallable(&ref));

    RValue a = testval::Num(4), b = testval::Num(5);
    RValue* args[2] = {&a, &b};
    RValue result = testval::Num(-1);
    EXPECT_EQ(ReportOf([&] { Method_CallValue(nullptr, nullptr, &result, 2, &ref, args); }), "");
    EXPECT_DOUBLE_EQ(result.val, 9.0);

    // A reference to an empty slot is no function.
    RValue empty;
    RValue_InitRef(&empty, REFTYPE_SCRIPT, FUNCTION_ID_SCRIPT_BASE + SLOT_EMPTY);
    EXPECT_FALSE(RValue_IsCallable(&empty));
    EXPECT_EQ(ReportOf([&] { Method_CallValue(nullptr, nullptr, &result, 0, &empty, nullptr); }),
              "attempting to call invalid function with script index 100001");
}

// script_execute and script_execute_ext of a method value run the method's
// script (with its bound self, argument_count set for the call), never the
// built-in that a method read as a number would name.
TEST_F(LangCheckCallable, ScriptExecuteOfAMethodValueRunsItsScript)
{
    g_trace = Trace();
    g_ScriptArgumentCount = 6;
    RValue r = Call("script_execute", {Method(txs_Script_scp_add), testval::Num(2), testval::Num(3)});
    EXPECT_DOUBLE_EQ(r.val, 5.0);
    EXPECT_EQ(g_trace.argumentCount, 2);
    EXPECT_EQ(g_ScriptArgumentCount, 6);

    RValue list;
    RefArray* items = RValue_InitArray(&list);
    Array_Resize(items, 2);
    RValue_SetReal(Array_ItemPtr(items, 0), 7);
    RValue_SetReal(Array_ItemPtr(items, 1), 8);
    r = Call("script_execute_ext", {Method(txs_Script_scp_add), list});
    EXPECT_DOUBLE_EQ(r.val, 15.0);
    EXPECT_EQ(g_ScriptArgumentCount, 6);

    // A bound method runs with its bound self; an unbound one with the caller's.
    RValue target;
    JS_NewObject(&target);
    auto* caller = reinterpret_cast<CInstance*>(0x10);
    r = Call("script_execute", {Method(txs_Script_scp_self, target.pObj)}, caller);
    EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_PTR));
    EXPECT_EQ(r.ptr, target.pObj);
    r = Call("script_execute", {Method(txs_Script_scp_self)}, caller);
    EXPECT_EQ(r.ptr, caller);
    RValue_Release(&target);
    g_ScriptArgumentCount = 0;
}

// A compiled script has one static struct: the one its method values carry
// (and new gives the objects it constructs as prototype), static_get finds,
// and @@CopyStatic@@ links a child constructor's statics to, whichever asks
// first.
TEST_F(LangCheckCallable, ACompiledScriptsStaticStructIsOneForMethodsAndInheritance)
{
    const int32_t parent = FUNCTION_ID_SCRIPT_BASE + SLOT_ADD;
    // Inheritance first: a child's object whose prototype is the child's statics.
    RValue child, childStatics;
    JS_NewObject(&child);
    JS_NewObject(&childStatics);
    child.pObj->m_prototype = childStatics.pObj;
    Call("@@CopyStatic@@", {testval::Num(parent)}, reinterpret_cast<CInstance*>(child.pObj));
    ZBObjectBase* linked = childStatics.pObj->m_prototype;
    ASSERT_NE(linked, nullptr);

    RValue m = Method(txs_Script_scp_add);
    EXPECT_EQ(static_cast<CScriptRef*>(m.pObj)->m_staticStruct, linked);
    EXPECT_EQ(Function_GetStaticStruct(parent), linked);
    RValue statics = Call("static_get", {testval::Num(parent)});
    EXPECT_EQ(statics.pObj, linked);
    // The child counts as an instance of the parent through that link.
    RValue is = Call("is_instanceof", {child, m});
    EXPECT_EQ(KindOf(&is), static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(is.val, 1.0);
    RValue_Release(&childStatics);

    // Methods first: a later @@CopyStatic@@ links to the statics they carry.
    const int32_t outer = FUNCTION_ID_SCRIPT_BASE + SLOT_OUTER;
    RValue om = Method(txs_Script_scp_outer);
    ZBObjectBase* outerStatics = static_cast<CScriptRef*>(om.pObj)->m_staticStruct;
    RValue second, secondStatics;
    JS_NewObject(&second);
    JS_NewObject(&secondStatics);
    second.pObj->m_prototype = secondStatics.pObj;
    Call("@@CopyStatic@@", {testval::Num(outer)}, reinterpret_cast<CInstance*>(second.pObj));
    EXPECT_EQ(secondStatics.pObj->m_prototype, outerStatics);
    RValue_Release(&om);
    RValue_Release(&second);
    RValue_Release(&secondStatics);
}

// new over a method value of a compiled constructor names the struct it
// makes after the script, as new over the script's number does.
TEST_F(LangCheckCallable, NewOverACompiledConstructorsMethodNamesTheStruct)
{
    const std::string name = "txs_Script_scp_self";
    for (int32_t form = 0; form < 2; ++form) {
        RValue ctor = form == 0 ? Method(txs_Script_scp_self) : testval::Num(FUNCTION_ID_SCRIPT_BASE + SLOT_SELF);
        RValue made;
        EXPECT_EQ(ReportOf([&] { made = Call("@@NewTXSObject@@", {ctor}); }), "") << form;
        ASSERT_EQ(KindOf(&made), static_cast<uint32_t>(VALUE_STRUCT)) << form;
        EXPECT_EQ(std::string(made.pObj->m_className ? made.pObj->m_className : "<none>"), name) << form;
        ASSERT_NE(made.pObj->m_prototype, nullptr) << form;
        EXPECT_EQ(std::string(made.pObj->m_prototype->m_className), name) << form;
        RValue_Release(&made);
    }
}

// A compiled script run by id sees its own arguments through the argument
// rows (argument0 ..., argument_count), and the caller's are back afterwards.
TEST_F(LangCheckCallable, ACompiledScriptRunByIdReadsItsArgumentsThroughTheRows)
{
    const bool rowsMade = Variable_BuiltIn_Find("argument1") < 0;
    if (rowsMade) Variable_BuiltIn_Init();
    Function_Replace("probe_add", F_LangArgumentRows);  // what scp_add calls
    RValue outerArgs[1] = {testval::Num(1)};
    RValue* outerPointers[1] = {&outerArgs[0]};
    g_ScriptArguments = outerPointers;
    g_ScriptArgumentCount = 1;
    RValue r;
    EXPECT_EQ(ReportOf([&] {
                  r = Call("script_execute",
                           {testval::Num(FUNCTION_ID_SCRIPT_BASE + SLOT_ADD), testval::Num(4), testval::Num(9)});
              }),
              "");
    EXPECT_DOUBLE_EQ(r.val, 92.0);
    RValue result = testval::Num(0);
    RValue two[2] = {testval::Num(5), testval::Num(6)};
    EXPECT_EQ(ReportOf([&] { Script_Run(FUNCTION_ID_SCRIPT_BASE + SLOT_ADD, nullptr, nullptr, 2, &result, two); }), "");
    EXPECT_DOUBLE_EQ(result.val, 62.0);
    EXPECT_EQ(g_ScriptArguments, outerPointers);
    EXPECT_EQ(g_ScriptArgumentCount, 1);
    g_ScriptArguments = nullptr;
    g_ScriptArgumentCount = 0;
    if (rowsMade) Variable_BuiltIn_Free();
}

}  // namespace
