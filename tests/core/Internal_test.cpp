// The internal built-ins as compiled code calls them: literals, new with a
// constructor and its static struct, typeof, instanceof.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValueTest.h"
#include "Builtins.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Function_Internal.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "TestValues.h"

using testval::Num;
using testval::Str;

namespace {

// One of the internal rows serves as the probe: a negative lookup means their area has not been
// entered yet, so that happens before the wanted name is looked up. Later calls find the probe and
// go straight to their own lookup.
int32_t InternalRow(const char* name)
{
    if (Function_FindBuiltin("@@NewTXSObject@@") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    return Function_FindBuiltin(name);
}

// Calls a row as compiled code does: values by pointer, result owned by the caller.
RValue Call(const char* name, std::vector<RValue> values, CInstance* self = nullptr)
{
    // The vector is complete when the addresses are taken and is not resized afterwards, so the
    // pointers hold through the call.
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    RValue_InitUndefined(&result);
    Builtin_Call(self, nullptr, result, static_cast<int32_t>(values.size()), InternalRow(name), pointers.data());
    // The reference behind each argument is dropped here, so a test that passes a named value
    // hands it over and does not release it again.
    for (RValue& v : values) RValue_Release(&v);
    return result;
}

// Fills the fields directly from a bare object pointer; nothing here takes a reference for the new
// value.
RValue StructOf(ZBObjectBase* o)
{
    RValue v;
    v.pObj = o;
    v.flags = 0;
    v.kind = VALUE_STRUCT;
    return v;
}

// Reads by variable id through Variable_GetValue, so a member that only the prototype holds is
// found as well; the hull checks depend on that.
double Member(ZBObjectBase* o, const char* name)
{
    RValue out;
    RValue_InitUndefined(&out);
    Variable_GetValue(o, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &out, false, false);
    double d = RValue_AsReal(&out);
    RValue_Release(&out);
    return d;
}

using InternalTest = ValueTest;

TEST_F(InternalTest, ArrayAndStructLiterals)
{
    RValue a = Call("@@NewTXSArray@@", {Num(1), Str("a"), Num(3)});
    ASSERT_EQ(a.kind, VALUE_ARRAY);
    ASSERT_EQ(a.pRefArray->length, 3);
    EXPECT_EQ(a.pRefArray->items[0].val, 1.0);
    EXPECT_EQ(TextOf(a.pRefArray->items[1]), "a");
    EXPECT_EQ(a.pRefArray->items[2].val, 3.0);
    RValue_Release(&a);
    // Without arguments the row still gives an array, of length 0, rather than leaving the result
    // undefined.
    RValue empty = Call("@@NewTXSArray@@", {});
    ASSERT_EQ(empty.kind, VALUE_ARRAY);
    EXPECT_EQ(empty.pRefArray->length, 0);
    RValue_Release(&empty);

    // Arguments are read in pairs of name and value, so four of them give two members, a = 1 and b
    // = 2.
    RValue s = Call("@@NewObject@@", {Str("a"), Num(1), Str("b"), Num(2)});
    ASSERT_EQ(s.kind, VALUE_STRUCT);
    EXPECT_EQ(s.pObj->FindValue("a")->val, 1.0);
    EXPECT_EQ(s.pObj->FindValue("b")->val, 2.0);
    EXPECT_EQ(s.pObj->FindValue("a")->flags, PROP_DEFAULT);
    EXPECT_EQ(s.pObj->FindValue("b")->flags, PROP_DEFAULT);
}

// A method and a plain struct both arrive as VALUE_STRUCT, so the answer cannot come from the kind
// alone. Null answers "object", and a double and an int32 both answer "number". The loop releases
// only the returned text, because Call has already released the case's value.
TEST_F(InternalTest, TypeofNames)
{
    RValue array;
    RValue_InitArray(&array);
    RValue null;
    null.ptr = nullptr;
    null.flags = 0;
    null.kind = VALUE_NULL;
    RValue method = StructOf(JS_NewBuiltinFunction(nullptr, 0, false));
    RValue s;
    JS_NewObject(&s);
    RValue b;
    RValue_InitBool(&b, 1);
    RValue i;
    RValue_InitInt32(&i, 3);
    RValue undefined;
    RValue_InitUndefined(&undefined);
    struct Case {
        RValue value;
        const char* type;
    } cases[] = {{Num(1), "number"}, {i, "number"},       {Str("x"), "string"}, {undefined, "undefined"},
                 {method, "function"}, {s, "object"},    {null, "object"},     {b, "boolean"},
                 {array, "[[unknown]]"}};
    for (Case& c : cases) {
        RValue r = Call("@@typeof@@", {c.value});
        EXPECT_EQ(TextOf(r), c.type);
        RValue_Release(&r);
    }
}

// A compiled constructor: function Ship(w) constructor { self.w = w; self.made = 1; }
RValue* txs_Script_Ship(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    // The struct being constructed arrives in the self parameter, and the cast lets
    // Variable_SetValue write its members.
    auto* o = reinterpret_cast<ZBObjectBase*>(self);
    RValue one;
    RValue_InitReal(&one, 1);
    Variable_SetValue(o, Code_Variable_Lookup("made"), NO_ARRAY_INDEX, &one);
    if (argc > 0) Variable_SetValue(o, Code_Variable_Lookup("w"), NO_ARRAY_INDEX, args[0]);
    return result;
}

// The two forms differ only in OBJECT_FLAG_CONSTRUCTOR, so a test that passes false sees the
// effect of that flag alone. staticOut receives the same pointer as m_staticStruct, which lets a
// test compare prototypes by address.
CScriptRef* MakeConstructor(bool constructorFlag, ZBObjectBase** staticOut)
{
    auto* m = new CScriptRef(g_InstanceVariableCount, VALUE_UNSET);
    m->m_compiled = txs_Script_Ship;
    if (constructorFlag) m->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    m->m_hasInstance = JS_HasInstance;
    // The static struct: members shared by everything the constructor makes.
    RValue statics;
    JS_NewObject(&statics);
    statics.pObj->AddString("kind", "ship", PROP_DEFAULT);
    statics.pObj->AddReal("hull", 100, PROP_DEFAULT);
    m->m_staticStruct = statics.pObj;
    *staticOut = statics.pObj;
    return m;
}

TEST_F(InternalTest, NewRunsTheConstructorWithItsStaticStruct)
{
    ZBObjectBase* statics = nullptr;
    CScriptRef* ctor = MakeConstructor(true, &statics);
    // The first value names the constructor and the rest become its own arguments: 24 reaches
    // txs_Script_Ship as args[0] and ends up in w.
    RValue made = Call("@@NewTXSObject@@", {StructOf(ctor), Num(24)});
    ASSERT_EQ(made.kind, VALUE_STRUCT);
    ZBObjectBase* o = made.pObj;
    EXPECT_EQ(o->m_prototype, statics);
    EXPECT_EQ(Member(o, "w"), 24.0);
    EXPECT_EQ(Member(o, "made"), 1.0);
    EXPECT_EQ(Member(o, "hull"), 100.0);  // read through the static struct
    EXPECT_EQ(ctor->m_boundSelf.pObj, o);

    // A write shadows the static member for this object only.
    RValue dent = Num(60);
    Variable_SetValue(o, Code_Variable_Lookup("hull"), NO_ARRAY_INDEX, &dent);
    EXPECT_EQ(Member(o, "hull"), 60.0);
    EXPECT_EQ(statics->FindValue("hull")->val, 100.0);

    RValue second = Call("@@NewTXSObject@@", {StructOf(ctor), Num(8)});
    // The 60 was stored on the first object, so the second still reads 100 from the shared struct.
    EXPECT_EQ(Member(second.pObj, "hull"), 100.0);
    EXPECT_EQ(ctor->m_boundSelf.pObj, second.pObj);  // bound to the last one made

    // instanceof through the constructor's prototype object (slot 0).
    RValue* slot0 = ctor->SlotById(0);
    *slot0 = StructOf(statics);
    // The constructor comes first and the tested value second. The prototype of o is statics, the
    // struct slot 0 now holds, so the answer is 1; the number 5 below gives 0 without a report.
    RValue yes = Call("@@instanceof@@", {StructOf(ctor), StructOf(o)});
    EXPECT_EQ(yes.kind, VALUE_BOOL);
    EXPECT_EQ(yes.val, 1.0);
    RValue no = Call("@@instanceof@@", {StructOf(ctor), Num(5)});
    EXPECT_EQ(no.val, 0.0);
}

TEST_F(InternalTest, NewReportsButStillConstructs)
{
    ZBObjectBase* statics = nullptr;
    CScriptRef* plain = MakeConstructor(false, &statics);
    EXPECT_EQ(ReportOf([&] { Call("@@NewTXSObject@@", {StructOf(plain), Num(1)}); }),
              "target function for 'new' must be a constructor");
    // With suppression on, the report does not end the call: g_ErrorFlag is set and construction
    // carries on, so w and m_boundSelf can be checked.
    g_ErrorSuppress = true;
    RValue made = Call("@@NewTXSObject@@", {StructOf(plain), Num(3)});
    // Suppression has to be off again before the ReportOf calls below, which wait for a message.
    g_ErrorSuppress = false;
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_EQ(Member(made.pObj, "w"), 3.0);
    EXPECT_EQ(plain->m_boundSelf.pObj, made.pObj);

    EXPECT_EQ(ReportOf([&] { Call("@@NewTXSObject@@", {Num(12)}); }),
              "Trying to construct something that isn't a function");
    // An unset value has a message of its own, apart from the one a number gets.
    RValue unset;
    RValue_InitUnset(&unset);
    std::string report = ReportOf([&] { Call("@@NewTXSObject@@", {unset}); });
    EXPECT_NE(report.find("Trying to find a constructor which does not exist"), std::string::npos) << report;

    // @@new@@ of a native constructor: its construct hook makes an empty struct.
    RValue native = Call("@@new@@", {StructOf(JS_NewBuiltinFunction(nullptr, 0, true))});
    ASSERT_EQ(native.kind, VALUE_STRUCT);
    EXPECT_STREQ(native.pObj->m_className, "Object");
    EXPECT_EQ(ReportOf([&] { Call("@@new@@", {StructOf(JS_NewBuiltinFunction(nullptr, 0, false))}); }),
              "Trying to construct something that does not have a constructor");
}

// delete as compiled code calls it: the value stays the caller's, released
// once by the caller (a text held elsewhere too keeps its other reference).
TEST_F(InternalTest, DeleteLeavesTheCallersValueToTheCaller)
{
    RValue text = Str(std::string(300, 'w').c_str());
    RValue held;
    // text and held now share one record with two references. Call gives up the one behind text; a
    // further release inside the row would take away the one held needs to read the 300 letters
    // back.
    RValue_CopyConstruct(&held, &text);
    RValue result = Call("@@delete@@", {text});
    EXPECT_EQ(result.kind & KIND_MASK, (uint32_t)VALUE_UNDEFINED);
    ASSERT_EQ(held.kind & KIND_MASK, (uint32_t)VALUE_STRING);
    EXPECT_EQ(std::string(held.pRefString->text), std::string(300, 'w'));
    RValue_Release(&held);
}

TEST_F(InternalTest, SelfOtherNullAndGetInstance)
{
    RValue s;
    JS_NewObject(&s);
    RValue self = Call("@@This@@", {}, reinterpret_cast<CInstance*>(s.pObj));
    EXPECT_EQ(self.pObj, s.pObj);
    RValue null = Call("@@Null@@", {});
    EXPECT_EQ(null.kind, VALUE_NULL);
    // The test creates no instance, so the id finds none. The result is still of kind VALUE_STRUCT
    // but with a null pObj, so the pointer has to be tested, not the kind.
    RValue none = Call("@@GetInstance@@", {Num(100777)});
    EXPECT_EQ(none.kind, VALUE_STRUCT);
    EXPECT_EQ(none.pObj, nullptr);
}

}  // namespace
