// Struct run time: default text, the property protocol and the arguments object.
#include <gtest/gtest.h>

#include <string>

#include "ValueTest.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "core/ValueText.h"
#include "platform/MemoryManager.h"

namespace {

// The caller holds the returned value, and the tests reach the object itself through its pObj.
RValue NewStructValue()
{
    RValue v;
    JS_NewObject(&v);
    return v;
}

// Starts the formatter with no buffer: pos, start and capacity are in-out, so it can allocate and
// grow the text as it writes. The text is copied into the std::string before start is freed, and a
// start left null gives an empty string.
std::string Format(const RValue& v)
{
    char* start = nullptr;
    char* pos = nullptr;
    int32_t capacity = 0;
    RValue_FormatText(pos, start, capacity, &v);
    std::string s = start ? start : "";
    MEM_FREE(start);
    return s;
}

using StructTest = ValueTest;

TEST_F(StructTest, DefaultTextOfStructs)
{
    RValue empty = NewStructValue();
    RValue out;
    RValue_InitUndefined(&out);
    Struct_ToString(&out, empty.pObj);
    EXPECT_EQ(TextOf(out), "{  }");
    // The same out takes the next text, so each string is released once it has been compared.
    RValue_Release(&out);

    RValue s = NewStructValue();
    s.pObj->AddReal("speed", 2.5, PROP_DEFAULT);
    Struct_ToString(&out, s.pObj);
    EXPECT_EQ(TextOf(out), "{ speed : 2.50 }");
    RValue_Release(&out);

    RValue u = NewStructValue();
    RValue undefined;
    RValue_InitUndefined(&undefined);
    // A member that holds undefined still exists, so it is listed by name rather than skipped.
    u.pObj->AddRValue("gone", &undefined, PROP_DEFAULT);
    Struct_ToString(&out, u.pObj);
    EXPECT_EQ(TextOf(out), "{ gone : undefined }");
    RValue_Release(&out);

    // A struct that holds itself: the walk prints the warning in quotes.
    RValue loop = NewStructValue();
    loop.pObj->AddObject("me", loop.pObj, PROP_DEFAULT);
    EXPECT_EQ(Format(loop), "{ me : \"Warning: recursive struct found\" }");

    // Nested structs use their own text.
    RValue outer = NewStructValue();
    outer.pObj->AddObject("inner", s.pObj, PROP_DEFAULT);
    EXPECT_EQ(Format(outer), "{ inner : { speed : 2.50 } }");
}

TEST_F(StructTest, DefineRejectionsAndAttributeRules)
{
    RValue s = NewStructValue();
    ZBObjectBase* o = s.pObj;
    RValue v;
    RValue_InitReal(&v, 1);
    v.flags = PROP_WRITABLE;  // neither enumerable nor configurable
    EXPECT_EQ(JS_DefineOwnProperty(o, "fixed", &v, false), 1);

    RValue again;
    RValue_InitReal(&again, 1);
    again.flags = PROP_DEFAULT;
    EXPECT_EQ(JS_DefineOwnProperty(o, "fixed", &again, false), 0);  // cannot become configurable
    // The last argument changes only how the same refusal comes back: 0 without it, 2 with it. An
    // accepted definition gives 1.
    EXPECT_EQ(JS_DefineOwnProperty(o, "fixed", &again, true), 2);

    RValue changed;
    RValue_InitReal(&changed, 5);
    changed.flags = PROP_WRITABLE;
    EXPECT_EQ(JS_DefineOwnProperty(o, "fixed", &changed, false), 1);  // writable still takes a value
    EXPECT_EQ(o->FindValue("fixed")->val, 5.0);

    // With the flag cleared no new name can be added, by a define or by a put. It is set again
    // below, before the test adds another member.
    o->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_EQ(JS_DefineOwnProperty(o, "fresh_member", &again, false), 0);
    EXPECT_FALSE(JS_CanPut(o, "another_member"));
    o->m_flags |= OBJECT_FLAG_EXTENSIBLE;

    RValue out;
    JS_DeleteProperty(o, &out, "never_defined_member", false);
    // Deleting a name the object never had counts as success, so 0 is left to mean that a member
    // exists and may not be removed.
    EXPECT_EQ(out.val, 1.0);
    JS_DeleteProperty(o, &out, "fixed", false);
    EXPECT_EQ(out.val, 0.0);
    EXPECT_EQ(ReportOf([&] { JS_DeleteProperty(o, &out, "fixed", true); }),
              "Trying to delete a non-configurable variable in a strict mode script.");
    o->AddReal("loose", 3, PROP_DEFAULT);
    JS_DeleteProperty(o, &out, "loose", false);
    EXPECT_EQ(out.val, 1.0);
    EXPECT_FALSE(o->HasValue("loose"));
}

TEST_F(StructTest, PutGoesThroughPrototypeWritability)
{
    RValue proto = NewStructValue();
    RValue child = NewStructValue();
    child.pObj->m_prototype = proto.pObj;
    RValue ro;
    RValue_InitReal(&ro, 1);
    ro.flags = PROP_ENUMERABLE;  // read-only
    EXPECT_EQ(JS_DefineOwnProperty(proto.pObj, "limit", &ro, false), 1);
    // The child has no "limit" of its own; the read-only member of its prototype decides the
    // answer.
    EXPECT_FALSE(JS_CanPut(child.pObj, "limit"));
    RValue v;
    RValue_InitReal(&v, 2);
    EXPECT_EQ(ReportOf([&] { JS_PutProperty(child.pObj, "limit", &v, true); }), "NoMessage");
    // The refused put must not leave an own member on the child that would hide the inherited one.
    EXPECT_FALSE(child.pObj->HasValue("limit"));

    JS_PutProperty(child.pObj, "open", &v, true);
    RValue got;
    JS_Get(child.pObj, &got, "open");
    EXPECT_EQ(got.val, 2.0);
    // A member created by a put gets the default attributes, whereas a define takes them from the
    // flags of the value passed.
    EXPECT_EQ(got.flags, PROP_DEFAULT);
    EXPECT_TRUE(JS_HasProperty(child.pObj, "limit"));
    EXPECT_FALSE(JS_HasProperty(child.pObj, "nowhere_at_all"));
}

TEST_F(StructTest, ArgumentsObjectOfAShortCall)
{
    // Three declared parameters but two arguments passed: "length" is 2, "0" and "1" hold the
    // arguments, "2" exists as undefined, and "3" lies past the declared count and is unset.
    CScriptRef* method = JS_NewBuiltinFunction(nullptr, 3, false);
    RValue args[2];
    RValue_InitReal(&args[0], 10);
    RValue_InitString(&args[1], "b");
    RValue out;
    JS_CreateArgumentsObject(&out, method, 2, args, false);
    // The caller's reference to the string goes here, yet "1" must still read "b" below, so the
    // arguments object has to hold its own.
    RValue_Release(&args[1]);
    ZBObjectBase* a = out.pObj;
    EXPECT_STREQ(a->m_className, "Arguments");

    RValue v;
    JS_GetPropertyHook(a, &v, "length");
    EXPECT_EQ(v.val, 2.0);
    EXPECT_EQ(v.flags, PROP_CONFIGURABLE | PROP_WRITABLE);
    JS_GetPropertyHook(a, &v, "0");
    EXPECT_EQ(v.val, 10.0);
    RValue_Release(&v);
    JS_GetPropertyHook(a, &v, "1");
    EXPECT_EQ(TextOf(v), "b");
    RValue_Release(&v);
    JS_GetPropertyHook(a, &v, "2");
    EXPECT_EQ(v.kind, VALUE_UNDEFINED);
    JS_GetPropertyHook(a, &v, "3");
    EXPECT_EQ(v.kind, VALUE_UNSET);
    JS_GetPropertyHook(a, &v, "callee");
    EXPECT_EQ(v.pObj, method);
    EXPECT_EQ(v.flags, PROP_CONFIGURABLE | PROP_WRITABLE);

    RValue n;
    RValue_InitReal(&n, 4);
    JS_PutProperty(a, "0", &n, false);
    JS_GetPropertyHook(a, &v, "0");
    EXPECT_EQ(v.val, 4.0);
    JS_DeleteProperty(a, &v, "2", false);
    EXPECT_EQ(v.val, 1.0);
    JS_DeleteProperty(a, &v, "7", false);
    // Unlike the ordinary struct above, where deleting an absent name gives 1, an index outside
    // the arguments object gives 0.
    EXPECT_EQ(v.val, 0.0);
}

TEST_F(StructTest, HasInstanceWalksThePrototypeChainOnly)
{
    CScriptRef* ctor = JS_NewBuiltinFunction(nullptr, 0, true);
    RValue value = NewStructValue();
    RValue number;
    RValue_InitReal(&number, 1);
    // Slot 0 is still empty here, so a value that is not an object gives 0 before the missing
    // prototype can matter; a struct gives 2 in the same state.
    EXPECT_EQ(JS_HasInstance(ctor, &number), 0);
    EXPECT_EQ(JS_HasInstance(ctor, &value), 2);  // no prototype object in slot 0

    RValue proto = NewStructValue();
    RValue* slot = ctor->SlotById(0);
    *slot = proto;
    // Filling slot 0 turns the 2 into a plain no, since the value's chain does not yet contain
    // proto.
    EXPECT_EQ(JS_HasInstance(ctor, &value), 0);
    value.pObj->m_prototype = proto.pObj;
    EXPECT_EQ(JS_HasInstance(ctor, &value), 1);
    EXPECT_EQ(JS_HasInstance(ctor, &proto), 0);  // the value itself is not counted
}

}  // namespace
