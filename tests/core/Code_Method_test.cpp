// Method values over compiled scripts and built-ins, and the callable test.
#include <cstring>

#include "Builtins.h"
#include "Code_TestGame.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Struct.h"

using namespace testgame;

namespace {

// Checks how compiled scripts and built-ins become method values, and how a call through such a
// value, a plain number or a reference reaches the right function. Every test except the one on
// locals and static structs calls LoadTestGame first, because the script slots and the fr_ ids
// used as callees are bound by that load. A callee is then built or passed as a number, run
// through Method_CallValue or a library built-in, and judged by its numeric result or by the
// report it raises. The error and current built-in settings are globals, so a test that sets one
// puts it back before it ends.
RValue Real(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue Undefined()
{
    RValue v;
    RValue_InitUndefined(&v);
    return v;
}

// A `method` built-in as the library registers it: (scope, function number).
int s_methodBuiltinCalls = 0;
// Takes only args[1], the function number. The scope in args[0] is ignored, so a method made here
// is never bound, and the counter shows whether a call by number went through this function.
void F_Method(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ++s_methodBuiltinCalls;
    Method_FromFunctionId(&result, ZBGetInt32(args, 1));
}

}  // namespace

// The script gives twice the sum of its two arguments, so the result shows that both arrived in a
// call made through the method object.
TEST_F(CompiledGameTest, MethodOverCompiledScriptCallsIt)
{
    LoadTestGame();
    RValue method;
    RValue_InitUndefined(&method);
    // The null last argument leaves the method without a self of its own.
    Method_Create(&method, txs_Script_scp_outer, nullptr);
    ASSERT_TRUE(RValue_IsCallable(&method));
    auto* m = static_cast<CScriptRef*>(method.pObj);
    ASSERT_NE(m->m_staticStruct, nullptr);
    EXPECT_STREQ(m->m_staticStruct->m_className, "txs_Script_scp_outer");
    EXPECT_EQ(m->m_flags & OBJECT_FLAG_CONSTRUCTOR, 0u);
    // Script_Get takes the bare slot, without FUNCTION_ID_SCRIPT_BASE. Equal pointers show that
    // the method shares the script's static struct and has no copy.
    EXPECT_EQ(Script_Get(SLOT_OUTER)->m_staticStruct, m->m_staticStruct);  // one per script

    RValue a = Real(1), b = Real(2);
    // Method_CallValue takes an array of pointers to values, not an array of values, so a and b
    // must live until the call returns.
    RValue* args[2] = {&a, &b};
    // Starts at 99 so that a call that never ran could not pass for the expected (1 + 2) * 2 = 6.
    RValue result = Real(99);
    Method_CallValue(nullptr, nullptr, &result, 2, &method, args);
    EXPECT_DOUBLE_EQ(result.val, 6.0);

    // The script's mark (bit 31 of its code index) becomes the constructor flag.
    RValue marked;
    RValue_InitUndefined(&marked);
    Method_Create(&marked, txs_Script_scp_self, nullptr);
    EXPECT_NE(marked.pObj->m_flags & OBJECT_FLAG_CONSTRUCTOR, 0u);

    // A compiled function that no script has gets no static struct.
    RValue loose;
    RValue_InitUndefined(&loose);
    Method_Create(&loose, txs_GlobalScript_init, nullptr);
    EXPECT_EQ(static_cast<CScriptRef*>(loose.pObj)->m_staticStruct, nullptr);
}

// The script hands back its self as a pointer, which lets the test see which self each call used:
// the bound struct wins over the caller, and an unbound method falls back to the caller.
TEST_F(CompiledGameTest, BoundMethodRunsWithItsSelf)
{
    LoadTestGame();
    RValue target;
    JS_NewObject(&target);
    RValue method;
    RValue_InitUndefined(&method);
    Method_Create(&method, txs_Script_scp_self, target.pObj);
    // A made-up address that is good only for comparing. A script that read through it would
    // crash, so only one that just returns its self can be used here.
    auto* caller = reinterpret_cast<CInstance*>(0x10);
    RValue result;
    RValue_InitUndefined(&result);
    Method_CallValue(caller, caller, &result, 0, &method, nullptr);
    EXPECT_EQ(result.ptr, target.pObj);

    RValue unbound;
    RValue_InitUndefined(&unbound);
    Method_Create(&unbound, txs_Script_scp_self, nullptr);
    Method_CallValue(caller, caller, &result, 0, &unbound, nullptr);
    EXPECT_EQ(result.ptr, caller);
}

// Runs the same two arguments through each form a callee can take: built-in number, script id,
// script reference and function object.
TEST_F(CompiledGameTest, MethodValuesCallBuiltinsAndScriptsByNumber)
{
    LoadTestGame();
    RValue a = Real(4), b = Real(5);
    RValue* args[2] = {&a, &b};
    RValue result;
    RValue_InitUndefined(&result);

    // A built-in row, without and with the library's `method` registered.
    RValue callee = Real(fr_probe_add.id);
    Method_CallValue(nullptr, nullptr, &result, 2, &callee, args);
    EXPECT_DOUBLE_EQ(result.val, 9.0);
    // The library's own `method` may already be registered: use the probe.
    if (Function_FindBuiltin("method") >= 0) {
        Function_Replace("method", F_Method);
    } else {
        Function_Add("method", F_Method, 2);
    }
    // Cleared after the registration and just before the call, so the count of 1 below belongs to
    // that call alone.
    s_methodBuiltinCalls = 0;
    RValue asInt;
    // An int32 callee, where the one before was a real: the number's kind must not matter. Only
    // one argument is passed, so 4 is doubled to 8 and the 5 is not used.
    RValue_InitInt32(&asInt, fr_real_twice.id);
    Method_CallValue(nullptr, nullptr, &result, 1, &asInt, args);
    EXPECT_DOUBLE_EQ(result.val, 8.0);
    EXPECT_EQ(s_methodBuiltinCalls, 1);

    // A script id, and a script reference (which holds the index).
    RValue script = Real(FUNCTION_ID_SCRIPT_BASE + SLOT_ADD);
    Method_CallValue(nullptr, nullptr, &result, 2, &script, args);
    EXPECT_DOUBLE_EQ(result.val, 9.0);
    RValue ref;
    // The reference carries the bare slot, while the number form above needs
    // FUNCTION_ID_SCRIPT_BASE added. The outer script then gives (4 + 5) * 2 = 18.
    RValue_InitRef(&ref, REFTYPE_SCRIPT, SLOT_OUTER);
    Method_CallValue(nullptr, nullptr, &result, 2, &ref, args);
    EXPECT_DOUBLE_EQ(result.val, 18.0);

    // A method value over a built-in function object.
    RValue fnObject;
    // Filled in by hand as a struct value around the function object. The kind has to be set along
    // with the pointer, since it is what tells the callee apart from a number.
    fnObject.pObj = JS_NewBuiltinFunction(F_ProbeAdd, 2, false);
    fnObject.flags = 0;
    fnObject.kind = VALUE_STRUCT;
    Method_CallValue(nullptr, nullptr, &result, 2, &fnObject, args);
    EXPECT_DOUBLE_EQ(result.val, 9.0);
    EXPECT_DOUBLE_EQ(a.val, 4.0);  // the caller's values are untouched
}

// Numbers that name no function are reported with the number, and other kinds of value with a
// general text. In both cases the result must keep its 7.
TEST_F(CompiledGameTest, CallingWhatIsNotAFunctionIsReported)
{
    LoadTestGame();
    RValue result = Real(7);
    struct Case {
        const char* what;
        RValue callee;
        const char* message;
    };
    RValue str;
    // This is the name of a registered built-in, so the refusal shows that a string is not looked
    // up as a function name.
    RValue_InitString(&str, "probe_add");
    RValue plain;
    JS_NewObject(&plain);
    RValue otherRef;
    // A reference is callable only when its type is script; this one differs from the accepted
    // form by its type.
    RValue_InitRef(&otherRef, REFTYPE_DS_LIST, 0);
    Case cases[] = {
        {"no such built-in", Real(99999), "attempting to call invalid function with script index 99999"},
        {"empty script slot", Real(FUNCTION_ID_SCRIPT_BASE + SLOT_EMPTY), "attempting to call invalid function with script index 100001"},
        {"negative", Real(-1), "attempting to call invalid function with script index -1"},
        {"string", str, "argument is not a method, unable to call"},
        {"plain struct", plain, "argument is not a method, unable to call"},
        {"list reference", otherRef, "argument is not a method, unable to call"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(ReportOf([&] { Method_CallValue(nullptr, nullptr, &result, 0, &c.callee, nullptr); }), c.message)
            << c.what;
        EXPECT_DOUBLE_EQ(result.val, 7.0) << c.what;  // left as it was
    }
    // Suppressed: both reports are made (only flagged) and nothing is called.
    g_ErrorSuppress = true;
    RValue bad = Real(99999);
    Method_CallValue(nullptr, nullptr, &result, 0, &bad, nullptr);
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_DOUBLE_EQ(result.val, 7.0);
    // Suppression is global, so it is switched off again for whatever runs next.
    g_ErrorSuppress = false;
    RValue_Release(&str);
}

// Asks only whether a value could be called and runs nothing. The cases sit on both sides of each
// limit of the built-in table and the script slots.
TEST_F(CompiledGameTest, IsCallable)
{
    LoadTestGame();
    RValue method;
    RValue_InitUndefined(&method);
    Method_Create(&method, txs_Script_scp_add, nullptr);
    RValue plain;
    JS_NewObject(&plain);
    RValue text;
    RValue_InitString(&text, "probe_add");
    RValue i64;
    // Too large for the built-in table, so it has to be read as a script id, here from a 64-bit
    // integer.
    RValue_InitInt64(&i64, FUNCTION_ID_SCRIPT_BASE + SLOT_DEEP);
    RValue boolean;
    RValue_InitBool(&boolean, 1);
    RValue scriptRef, emptyRef, listRef;
    RValue_InitRef(&scriptRef, REFTYPE_SCRIPT, SLOT_ADD);
    RValue_InitRef(&emptyRef, REFTYPE_SCRIPT, SLOT_EMPTY);
    RValue_InitRef(&listRef, REFTYPE_DS_LIST, 1);
    struct Case {
        // The table keeps pointers, so the values must be declared before it and outlive the loop.
        const char* what;
        const RValue* value;
        bool callable;
    };
    // Built-in numbers run from 0 to the count less one, so the count itself is the first number
    // refused.
    RValue first = Real(0), last = Real(g_BuiltinFunctionCount - 1), past = Real(g_BuiltinFunctionCount);
    RValue script = Real(FUNCTION_ID_SCRIPT_BASE + SLOT_ADD), empty = Real(FUNCTION_ID_SCRIPT_BASE + SLOT_EMPTY);
    RValue beyond = Real(FUNCTION_ID_SCRIPT_BASE + 7), negative = Real(-1);
    const Case cases[] = {
        {"method value", &method, true},      {"plain struct", &plain, false},   {"string", &text, false},
        {"first built-in", &first, true},     {"last built-in", &last, true},    {"past the table", &past, false},
        {"script id", &script, true},         {"empty slot", &empty, false},     {"past the scripts", &beyond, false},
        {"negative", &negative, false},       {"int64 script id", &i64, true},   {"bool names row 1", &boolean, true},
        {"script reference", &scriptRef, true}, {"empty-slot reference", &emptyRef, false},
        {"other reference", &listRef, false},
    };
    for (const Case& c : cases) EXPECT_EQ(RValue_IsCallable(c.value), c.callable) << c.what;
    RValue_Release(&text);
}

TEST_F(CompiledGameTest, MethodToString)
{
    LoadTestGame();
    RValue named;
    RValue_InitUndefined(&named);
    ASSERT_TRUE(Method_FromFunctionId(&named, FUNCTION_ID_SCRIPT_BASE + SLOT_ADD));
    // A name that differs from the script's own, so the text can only come from m_name and not
    // from the script table.
    static_cast<CScriptRef*>(named.pObj)->m_name = "scp_ease";
    RValue text;
    RValue_InitUndefined(&text);
    Method_ToString(&text, named.pObj);
    EXPECT_EQ(TextOf(text), "function scp_ease");

    RValue unnamed;
    RValue_InitUndefined(&unnamed);
    // With no name set, the text is the bare word, without a trailing space.
    Method_NewEmpty(&unnamed);
    Method_ToString(&text, unnamed.pObj);
    EXPECT_EQ(TextOf(text), "function");
    EXPECT_EQ(unnamed.pObj->m_prototype, g_pMethodPrototype);
    RValue_Release(&text);
}

TEST_F(CompiledGameTest, LocalsAndStaticStructs)
{
    ZBObjectBase* locals = Locals_Create(5);
    EXPECT_STREQ(locals->m_className, "Locals");
    EXPECT_EQ(locals->m_kind, OBJECT_KIND_STRUCT);
    RValue* slot = Object_LookupSlot(locals, VARIABLE_ID_BASE + 3);
    ASSERT_NE(slot, nullptr);
    // The second lookup is limited to the object itself. The same address means the slot belongs
    // to the locals and does not come from a prototype.
    EXPECT_EQ(Object_LookupOwnSlot(locals, VARIABLE_ID_BASE + 3), slot);

    ZBObjectBase* st = Function_CreateStaticStruct();
    EXPECT_STREQ(st->m_className, "[[Method]]");
    EXPECT_TRUE(st->IsExtensible());
    EXPECT_EQ(st->m_prototype, g_pObjectPrototype);
}

TEST_F(CompiledGameTest, MethodArgumentGetterTakesWhatIsCallable)
{
    LoadTestGame();
    // Stands in as the running built-in, because the reports below take their "array_map" prefix
    // from g_CurrentBuiltin.
    BuiltinFunctionEntry row{"array_map", F_Filler, -1};
    g_CurrentBuiltin = &row;
    RValue args[4];
    RValue_InitUndefined(&args[0]);
    Method_Create(&args[0], txs_Script_scp_add, nullptr);
    RValue_InitReal(&args[1], fr_real_twice.id);
    RValue_InitReal(&args[2], FUNCTION_ID_SCRIPT_BASE + SLOT_EMPTY);
    RValue_InitString(&args[3], "real_twice");

    // A value that is already a method comes back as the same pointer, with nothing new made.
    EXPECT_EQ(ZBGetMethod(args, 0, nullptr, nullptr), &args[0]);
    RValue* made = ZBGetMethod(args, 1, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    RValue seven;
    RValue_InitReal(&seven, 7);
    RValue* one[1] = {&seven};
    RValue result;
    RValue_InitUndefined(&result);
    Method_CallValue(nullptr, nullptr, &result, 1, made, one);
    EXPECT_DOUBLE_EQ(result.val, 14.0);
    // Set again because the call just made ran a built-in, which may have changed this global, and
    // the next reports need the name.
    g_CurrentBuiltin = &row;
    // The argument number in the report counts from 0: args[2] is "argument 2".
    EXPECT_EQ(ReportOf([&] { ZBGetMethod(args, 2, nullptr, nullptr); }), "array_map :: argument 2 is neither a method or a function");
    EXPECT_EQ(ReportOf([&] { ZBGetMethod(args, 3, nullptr, nullptr); }), "array_map :: argument 3 is neither a method or a function");
    // The row is a local of this test, so the global must not keep pointing at it afterwards.
    g_CurrentBuiltin = nullptr;
    RValue_Release(&args[3]);
}

// The library's method built-ins over the script table: method values made
// from script numbers (cached when unbound), their index,
// the callable test and constructor names in is_instanceof.
TEST_F(CompiledGameTest, MethodBuiltinsKnowTheScripts)
{
    LoadTestGame();
    Function_AddArea(BUILTIN_AREA_MATH);
    const double addId = FUNCTION_ID_SCRIPT_BASE + SLOT_ADD;

    RValue m1 = CallBuiltin("method", {Undefined(), Real(addId)});
    RValue m2 = CallBuiltin("method", {Undefined(), Real(addId)});
    ASSERT_EQ(m1.kind, (uint32_t)VALUE_STRUCT);
    ASSERT_NE(m1.pObj, nullptr);
    EXPECT_EQ(m1.pObj->m_kind, OBJECT_KIND_METHOD);
    EXPECT_EQ(m1.pObj, m2.pObj);  // unbound: one object for the run
    EXPECT_EQ(CallBuiltin("method_get_index", {m1}).val, addId);
    // Gives the value a definite kind before RValue_InitArray turns it into an array.
    RValue args = Real(0);
    RValue_InitArray(&args);
    RValue four = Real(4), five = Real(5);
    Array_SetValueDirect(&args, &four, nullptr, 0);
    Array_SetValueDirect(&args, &five, nullptr, 1);
    // The array's elements become the call's arguments in order, giving 4 + 5 = 9.
    EXPECT_EQ(CallBuiltin("method_call", {m1, args}).val, 9.0);

    // A script number is callable where a function is taken: a callback of the
    // array built-ins, and a call by number.
    RValue pair = Real(0);
    RValue_InitArray(&pair);
    Array_SetValueDirect(&pair, &four, nullptr, 0);
    Array_SetValueDirect(&pair, &five, nullptr, 1);
    RValue mapped = CallBuiltin("array_map", {pair, Real(addId)});  // element + index
    ASSERT_EQ(mapped.kind, (uint32_t)VALUE_ARRAY);
    ASSERT_EQ(mapped.pRefArray->length, 2);
    EXPECT_EQ(mapped.pRefArray->items[0].val, 4.0);
    // The second element is 5 at index 1, so the script gives 5 + 1 = 6; the first gives 4 + 0 =
    // 4.
    EXPECT_EQ(mapped.pRefArray->items[1].val, 6.0);
    RValue_Release(&mapped);
    RValue byNumber = Real(addId);
    RValue* two[2] = {&four, &five};
    RValue sum = Real(0);
    Method_CallValue(nullptr, nullptr, &sum, 2, &byNumber, two);
    EXPECT_EQ(sum.val, 9.0);

    // Bound to a struct: a new object each time, reporting its self.
    RValue owner;
    JS_NewObject(&owner);
    RValue b1 = CallBuiltin("method", {owner, Real(addId)});
    RValue b2 = CallBuiltin("method", {owner, Real(addId)});
    ASSERT_NE(b1.pObj, nullptr);
    EXPECT_NE(b1.pObj, b2.pObj);
    EXPECT_EQ(CallBuiltin("method_get_self", {b1}).pObj, owner.pObj);
    EXPECT_EQ(CallBuiltin("method_get_index", {b1}).val, addId);
    // Re-binding a script's method value keeps the script.
    RValue rebound = CallBuiltin("method", {owner, m1});
    // Here the built-in is given a method value where the earlier calls gave a number. The new
    // object takes the owner as its scope, and m1 stays a separate object.
    ASSERT_NE(rebound.pObj, nullptr);
    EXPECT_NE(rebound.pObj, m1.pObj);
    EXPECT_EQ(CallBuiltin("method_get_index", {rebound}).val, addId);

    // An empty slot gives a struct without an object; a number is not a method.
    RValue none = CallBuiltin("method", {Undefined(), Real(FUNCTION_ID_SCRIPT_BASE + SLOT_EMPTY)});
    EXPECT_EQ(none.kind, (uint32_t)VALUE_STRUCT);
    // The kind alone does not prove there is an object, so code that takes such a value has to
    // test pObj too.
    EXPECT_EQ(none.pObj, nullptr);
    // A script number can be called, yet it has no method object to ask, so both getters give
    // undefined.
    EXPECT_EQ(CallBuiltin("method_get_index", {Real(addId)}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(CallBuiltin("method_get_self", {Real(addId)}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_TRUE(CallBuiltin("is_callable", {Real(addId)}).val);
    EXPECT_FALSE(CallBuiltin("is_callable", {Real(FUNCTION_ID_SCRIPT_BASE + SLOT_EMPTY)}).val);

    // is_instanceof names a script by method value or script number.
    RValue made;
    JS_NewObject(&made);
    // Imitates an object built by the add script: a fresh struct with that script's class name
    // becomes its prototype. It is not the script's own static struct, so the match must rest on
    // the name.
    ZBObjectBase* proto = Function_CreateStaticStruct();
    proto->m_className = "txs_Script_scp_add";
    made.pObj->m_prototype = proto;
    EXPECT_TRUE(CallBuiltin("is_instanceof", {made, m1}).val);
    EXPECT_TRUE(CallBuiltin("is_instanceof", {made, Real(addId)}).val);
    EXPECT_FALSE(CallBuiltin("is_instanceof", {made, Real(FUNCTION_ID_SCRIPT_BASE + SLOT_OUTER)}).val);
    EXPECT_FALSE(CallBuiltin("is_instanceof", {made, Real(FUNCTION_ID_SCRIPT_BASE + SLOT_EMPTY)}).val);
    RValue name = CallBuiltin("instanceof", {made});
    // The "txs_Script_" prefix of the class name is dropped from the name given back.
    EXPECT_EQ(TextOf(name), "scp_add");
    RValue_Release(&name);
}
