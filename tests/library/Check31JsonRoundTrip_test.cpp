// JSON a game reads and writes again (a save, a peer's packet passed on):
// what json_stringify and json_encode write of what json_parse and
// json_decode read reads back to the same values, members that are methods
// or unset stay out, and the last of two members of one name is the one kept.
#include <json-c/json.h>

#include <cstring>
#include <string>

#include "DsTestUtil.h"
#include "core/Code_Call.h"
#include "core/Struct.h"

using namespace ds_test;

namespace {

struct Check31JsonRoundTrip : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        for (const char* name : {"json_encode", "ds_map_find_value", "static_set", "variable_struct_set"})
            for (int32_t a = 0; a < BUILTIN_AREA_COUNT && Function_FindBuiltin(name) < 0; ++a)
                for (int32_t i = 0; i < g_BuiltinAreas[a].count; ++i)
                    if (std::strcmp(g_BuiltinAreas[a].names[i], name) == 0)
                        EnterBuiltinArea(static_cast<BuiltinAreaId>(a));
    }
};

// Both texts as JSON values, compared member by member (order aside).
bool Check31JsonSame(const std::string& a, const std::string& b)
{
    json_object* ja = json_tokener_parse(a.c_str());
    json_object* jb = json_tokener_parse(b.c_str());
    const bool same = ja && jb && json_object_equal(ja, jb) != 0;
    json_object_put(ja);
    json_object_put(jb);
    return same;
}

std::string Check31JsonReadAndWrite(const std::string& text)
{
    return Call("json_stringify", {Call("json_parse", {V(text.c_str())})}).Text();
}

std::string Check31JsonDecodeAndEncode(const std::string& text)
{
    return Call("json_encode", {Call("json_decode", {V(text.c_str())})}).Text();
}

TEST_F(Check31JsonRoundTrip, WhatIsWrittenReadsBackTheSame)
{
    struct Case {
        const char* json;
        const char* written;  // json_stringify of the parsed value
    };
    const Case cases[] = {
        {R"({"a":{"b":{"c":[null,true,false,-0.0,1e308,"@@nan$$",1e999,-1e999]}}})",
         R"({"a":{"b":{"c":[null,1.0,0.0,-0.0,1e+308,"@@nan$$","@@infinity$$","@@-infinity$$"]}}})"},
        // The last member of a name is kept.
        {R"({"x":1,"x":[1,2]})", R"({"x":[1.0,2.0]})"},
        // A lone surrogate, high or low, is the replacement character; a pair one character.
        {R"(["\ud800A","\udc00","\ud83d\ude00","\ud83d\n"])",
         "[\"\xEF\xBF\xBD"
         "A\",\"\xEF\xBF\xBD\",\"\xF0\x9F\x98\x80\",\"\xEF\xBF\xBD\\n\"]"},
        {R"({"":1,"toString":2,"a b":3,"0":4})", R"({"":1.0,"toString":2.0,"a b":3.0,"0":4.0})"},
        {"[[],[[]],{},{\"k\":{}}]", "[[],[[]],{},{\"k\":{}}]"},
        {R"(["@i64@20000000000001$i64$",-2147483648,"@@-infinity$$"])",
         R"(["@i64@20000000000001$i64$",-2147483648.0,"@@-infinity$$"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::string written = Check31JsonReadAndWrite(c.json);
        EXPECT_TRUE(Check31JsonSame(written, c.written)) << written;
        const std::string again = Check31JsonReadAndWrite(written);
        EXPECT_TRUE(Check31JsonSame(again, written)) << again;

        // The map world: the second encoding is the first.
        const std::string encoded = Check31JsonDecodeAndEncode(c.json);
        const std::string reencoded = Check31JsonDecodeAndEncode(encoded);
        EXPECT_TRUE(Check31JsonSame(encoded, reencoded)) << encoded << " / " << reencoded;
    }
    // json_decode keeps the last member of a name too.
    V map = Call("json_decode", {V(R"({"k":1,"k":"two"})")});
    EXPECT_EQ(Call("ds_map_find_value", {map, V("k")}).Text(), "two");
    EXPECT_EQ(Call("ds_map_size", {map}).Num(), 1);
}

TEST_F(Check31JsonRoundTrip, MethodsAndUnsetMembersStayOut)
{
    V s;
    ZBObjectBase* o = RValue_SetNewStruct(&s.v);
    V method;
    Method_Create(&method.v, nullptr, nullptr);
    o->AddRValue("m", &method.v, PROP_DEFAULT);
    V undefined;
    o->AddRValue("u", &undefined.v, PROP_DEFAULT);
    V unset;
    unset.v.kind = VALUE_UNSET;
    o->AddRValue("gone", &unset.v, PROP_DEFAULT);
    o->AddPtr("p", nullptr, PROP_DEFAULT);
    o->AddInt64("i", 2147483647, PROP_DEFAULT);
    o->AddInt64("j", -2147483647, PROP_DEFAULT);
    const std::string text = Call("json_stringify", {s}).Text();
    EXPECT_TRUE(Check31JsonSame(text, R"({"u":null,"p":null,"i":2147483647.0,"j":-2147483647})")) << text;
    // A method itself is written as a struct of its members: none.
    EXPECT_EQ(Call("json_stringify", {method}).Text(), "{}");
}

// A struct whose own method has the name of a value of its static struct:
// the struct shows the method, so neither is written; the static struct's
// other values are.
TEST_F(Check31JsonRoundTrip, AnOwnMethodHidesAnInheritedValue)
{
    V statics;
    ZBObjectBase* p = RValue_SetNewStruct(&statics.v);
    p->AddReal("draw", 5, PROP_DEFAULT);
    p->AddReal("speed", 2, PROP_DEFAULT);
    V s;
    RValue_SetNewStruct(&s.v)->AddReal("x", 1, PROP_DEFAULT);
    V method;
    Method_Create(&method.v, nullptr, nullptr);
    Call("variable_struct_set", {s, V("draw"), method});
    Call("static_set", {s, statics});
    ASSERT_EQ(Call("variable_struct_get", {s, V("draw")}).Kind(), VALUE_STRUCT);
    const std::string text = Call("json_stringify", {s}).Text();
    EXPECT_TRUE(Check31JsonSame(text, R"({"x":1.0,"speed":2.0})")) << text;
}

}  // namespace
