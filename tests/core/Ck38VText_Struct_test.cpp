// The text string() gives of a struct by its "toString" member, read as a
// variable is (a native accessor's getter runs) and called when it is a
// method: members that are no method, methods that give no text, bound and
// inherited ones, and members whose reading or test raises a report.
#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/GC.h"
#include "core/Struct.h"

namespace Ck38VText {

using namespace testval;

struct Ck38VTextStruct : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        if (Function_FindBuiltin("string") < 0) EnterBuiltinArea(BUILTIN_AREA_MATH);
    }
};

RValue Copy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}

// string(v) as text, or "report: " and the message of the report it raised.
std::string TextOfValue(const RValue& v)
{
    std::string text;
    const std::string report = ReportOf([&] {
        RValue r = CallBuiltin("string", {Copy(v)});
        text = TextOf(r);
        RValue_Release(&r);
    });
    return report.empty() ? text : "report: " + report;
}

// A new struct held as a collector root for the test (RootedStruct::~ lets go).
struct RootedStruct {
    RValue v;
    RootedStruct()
    {
        JS_NewObject(&v);
        GC_AddRoot(v.pObj);
    }
    ~RootedStruct() { GC_RemoveRoot(v.pObj); }
    ZBObjectBase* operator->() const { return v.pObj; }
    void Set(const char* name, RValue value)
    {
        v.pObj->AddRValue(name, &value, PROP_DEFAULT);
        RValue_Release(&value);
    }
};

// Methods for toString members.
void ReturnsName(RValue& r, CInstance* self, CInstance*, int32_t, RValue*)
{
    RValue* name = reinterpret_cast<ZBObjectBase*>(self)->FindOwnValue("ck38_name");
    RValue_SetString(&r, name && RValue_GetText(name) ? RValue_GetText(name) : "nameless");
}
void ReturnsNumber(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&r, 5); }
void ReturnsStruct(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { JS_NewObject(&r); }
void ReturnsFixed(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetString(&r, "fixed"); }

RValue MethodOf(TBuiltinFunction fn)
{
    RValue m;
    m.pObj = JS_NewBuiltinFunction(fn, 0, false);
    m.flags = 0;
    m.kind = VALUE_STRUCT;
    return m;
}

// What the getter below saw as the text of a string inside it.
std::string g_ck38GetterSaw;

// A native accessor's getter: the method ReturnsName, or a number.
RValue* GetterGivesMethod(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue q = Str("q");
    RValue text = CallBuiltin("string", {q});
    g_ck38GetterSaw = TextOf(text);
    RValue_Release(&text);
    RValue_Release(result);
    *result = MethodOf(ReturnsName);
    return result;
}
RValue* GetterGivesNumber(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue_SetReal(result, 3);
    return result;
}

// For the toString that takes another struct's text inside a try.
RValue* g_ck38Holder = nullptr;
RValue* g_ck38Bad = nullptr;

// Takes the holder's text as game code with a try and catch would; when that
// raises, gives the faulty struct a toString of its own.
void TriesTheHolder(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    std::string caught;
    try {
        RValue text = CallBuiltin("string", {Copy(*g_ck38Holder)});
        RValue_Release(&text);
    } catch (const ZBTXSException& e) {
        caught = ExceptionMember(e, "message");
    }
    EXPECT_EQ(caught, "unhandled type for JS_IsCallable 2");
    TestStruct_PutNative(g_ck38Bad->pObj, "toString", ReturnsFixed);
    RValue_SetString(&r, "caught");
}

}  // namespace Ck38VText

using namespace Ck38VText;

// Members that are no method give no text; a method gives its text only when
// it returns a string; a bound method runs on its own struct; a member on the
// prototype chain is found (a constructor's prototype, or its static struct
// behind it); an own member shadows the prototype's.
TEST_F(Ck38VTextStruct, ToStringMembersOfEveryKind)
{
    RootedStruct other;
    other->AddString("ck38_name", "other", PROP_DEFAULT);
    RValue bound = MethodOf(ReturnsName);
    RValue_Assign(&static_cast<CScriptRef*>(bound.pObj)->m_boundSelf, &other.v);

    RootedStruct statics, prototype;
    statics.Set("toString", MethodOf(ReturnsName));
    prototype->m_prototype = statics.v.pObj;

    RValue array, pointer = Ptr(0x40);
    RValue_InitArray(&array);
    const struct {
        const char* what;
        RValue member;
        const char* text;
    } cases[] = {
        {"number", Num(3), ""},
        {"string", Str("text"), ""},
        {"undefined", Undef(), ""},
        {"array", array, "report: unhandled type for JS_IsCallable 2"},
        {"pointer", pointer, "report: unhandled type for JS_IsCallable 3"},
        {"method giving a number", MethodOf(ReturnsNumber), ""},
        {"method giving a struct", MethodOf(ReturnsStruct), ""},
        {"method giving text", MethodOf(ReturnsName), "mine"},
        {"method bound to another struct", bound, "other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RootedStruct s;
        s->AddString("ck38_name", "mine", PROP_DEFAULT);
        s.Set("toString", Copy(c.member));
        EXPECT_EQ(TextOfValue(s.v), c.text);
        // Inside an array and under a prototype whose method it shadows.
        RValue list;
        RValue_InitArray(&list);
        Array_SetValue(&list, &s.v, nullptr, 0);
        const std::string inside = c.text[0] == 'r' ? c.text : std::string("[ ") + c.text + " ]";
        EXPECT_EQ(TextOfValue(list), inside);
        s->m_prototype = prototype.v.pObj;
        EXPECT_EQ(TextOfValue(s.v), c.text);
        // The walk leaves nothing behind.
        RValue a = Str("a");
        EXPECT_EQ(TextOfValue(a), "a");
        RValue_Release(&a);
    }
    for (const auto& c : cases) RValue_Release(const_cast<RValue*>(&c.member));

    RootedStruct child;
    child->AddString("ck38_name", "child", PROP_DEFAULT);
    child->m_prototype = prototype.v.pObj;
    EXPECT_EQ(TextOfValue(child.v), "child");
}

// A toString held by a native accessor is what reading it gives: the
// getter's value, run with the struct as self, also when the accessor is the
// prototype's; the getter is game code, whose texts are its own. It gave no
// text: the accessor object itself is no method.
TEST_F(Ck38VTextStruct, AToStringHeldByANativeAccessorIsItsGettersValue)
{
    RootedStruct own;
    own->AddString("ck38_name", "own", PROP_DEFAULT);
    own->AddObject("toString", Property_Create(nullptr, GetterGivesMethod, nullptr), 0);
    EXPECT_EQ(TextOfValue(own.v), "own");

    RootedStruct prototype, child;
    prototype->AddObject("toString", Property_Create(nullptr, GetterGivesMethod, nullptr), 0);
    child->AddString("ck38_name", "child", PROP_DEFAULT);
    child->m_prototype = prototype.v.pObj;
    RValue list;
    RValue_InitArray(&list);
    Array_SetValue(&list, &child.v, nullptr, 0);
    g_ck38GetterSaw.clear();
    EXPECT_EQ(TextOfValue(list), "[ child ]");
    // The getter is game code: a string's text there is not quoted as inside the array.
    EXPECT_EQ(g_ck38GetterSaw, "q");

    RootedStruct number;
    number->AddObject("toString", Property_Create(nullptr, GetterGivesNumber, nullptr), 0);
    EXPECT_EQ(TextOfValue(number.v), "");
}

// A member whose callable test raises a report (an array) is left by the
// struct's text as a throwing toString is: the struct leaves the set of
// values being written. It stayed there, so a game toString that caught the
// report saw the struct, later in the same text, as a recursive one, and
// the console said "This should not happen".
TEST_F(Ck38VTextStruct, AToStringThatReportsLeavesNoTraceInTheWalk)
{
    ConsoleCapture consoles;
    RootedStruct bad, holder, catcher;
    RValue array;
    RValue_InitArray(&array);
    bad.Set("toString", array);
    holder.Set("m", Copy(bad.v));
    TestStruct_PutNative(catcher.v.pObj, "toString", TriesTheHolder);
    g_ck38Holder = &holder.v;
    g_ck38Bad = &bad.v;

    RValue list;
    RValue_InitArray(&list);
    Array_SetValue(&list, &catcher.v, nullptr, 0);
    Array_SetValue(&list, &bad.v, nullptr, 1);
    Array_SetValue(&list, &holder.v, nullptr, 2);
    EXPECT_EQ(TextOfValue(list), "[ caught,fixed,{ m : fixed } ]");
    EXPECT_EQ(std::string(consoles.error.Text()).find("This should not happen"), std::string::npos)
        << consoles.error.Text();
    g_ck38Holder = g_ck38Bad = nullptr;
}
