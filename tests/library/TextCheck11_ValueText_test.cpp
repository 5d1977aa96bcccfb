// The text a struct's toString makes is its own: string() called inside it
// gives the same text as anywhere else, however deep in an array or another
// struct's text the struct is printed. The default struct text quotes the
// strings it lists.
#include <string>

#include "MathBuiltinFixture.h"
#include "NativeMember.h"
#include "core/Struct.h"

namespace textcheck11_valuetext {

// toString: the text string() gives for a string and for an array holding
// one, between angle brackets.
void TextCheck11_QuotingToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    int32_t id = -1;
    Function_Find("string", &id);
    RValue name, array;
    RValue_InitString(&name, "abc");
    RValue_InitArray(&array);
    Array_SetValueDirect(&array, &name, nullptr, 0);
    std::string text = "<";
    for (RValue* v : {&name, &array}) {
        RValue* arg = v;
        RValue out;
        RValue_InitUndefined(&out);
        Builtin_Call(nullptr, nullptr, out, 1, id, &arg);
        text += RValue_GetText(&out);
        RValue_Release(&out);
    }
    text += ">";
    RValue_Release(&name);
    RValue_Release(&array);
    RValue_SetString(&r, text.c_str());
}

// A getter: the text string() gives for a string, between angle brackets.
RValue* TextCheck11_QuotingGetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue empty;
    RValue_InitUndefined(&empty);
    TextCheck11_QuotingToString(empty, nullptr, nullptr, 0, nullptr);
    RValue_Release(result);
    *result = empty;
    return result;
}

struct TextCheck11ValueText : LibraryTest {};

TEST_F(TextCheck11ValueText, StringInsideAToStringDoesNotQuoteForItsCaller)
{
    RValue* s = Own();
    TestStruct_PutNative(RValue_SetNewStruct(s), "toString", TextCheck11_QuotingToString);
    const std::string own = "<abc[ \"abc\" ]>";
    EXPECT_EQ(Text("string", {s}), own);
    EXPECT_EQ(Text("string", {A({s, S("x")})}), "[ " + own + ",\"x\" ]");
    EXPECT_EQ(Text("string", {A({A({s})})}), "[ [ " + own + " ] ]");
    // A string argument's text is made the same way.
    EXPECT_EQ(Text("string_concat", {s, S("!")}), own + "!");

    // The default text of a struct still quotes its string members, around
    // a member whose own toString is game code.
    RValue* plain = Own();
    RValue_SetNewStruct(plain)->AddRValue("b", s, PROP_DEFAULT);
    EXPECT_EQ(Text("string", {plain}), "{ b : " + own + " }");
    RValue* named = Own();
    RValue_SetNewStruct(named)->AddString("name", "ship", PROP_DEFAULT);
    EXPECT_EQ(Text("string", {named}), "{ name : \"ship\" }");
}

// The default struct text reads a prototype's accessor through its getter,
// game code whose own texts are not inside the struct's.
TEST_F(TextCheck11ValueText, StringInsideAGetterDoesNotQuoteForTheStructText)
{
    RValue* proto = Own();
    ZBObjectBase* p = RValue_SetNewStruct(proto);
    RValue accessor;
    accessor.pObj = Property_Create(p, TextCheck11_QuotingGetter, nullptr);
    accessor.flags = 0;
    accessor.kind = VALUE_STRUCT;
    p->AddRValue("g", &accessor, PROP_DEFAULT);
    RValue* s = Own();
    RValue_SetNewStruct(s)->m_prototype = p;
    EXPECT_EQ(Text("string", {s}), "{ g : \"<abc[ \"abc\" ]>\" }");
}

}  // namespace textcheck11_valuetext
