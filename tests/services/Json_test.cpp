// JSON conversion of values and data-structure handles.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <string>

#include "../library/DsTestUtil.h"
#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "ServicesTestUtil.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/Json.h"

using namespace ds_test;

namespace {

// Fixture for every test here. The built-in table can already hold the JSON functions from an
// earlier test in the same process, so the file area is entered just when json_encode is not
// found.
struct JsonTest : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("json_encode") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
    }
};

// Goes straight through RValue_ToJSON, without the script built-ins. json-c stands for JSON null
// with a null pointer, so a null result is spelled out as "null". The string json-c returns
// belongs to the object, so it is copied into text before the object is put.
std::string ToText(const V& value)
{
    json_object* j = RValue_ToJSON(&value.v);
    std::string text = j ? json_object_to_json_string_ext(j, JSON_C_TO_STRING_PLAIN) : "null";
    json_object_put(j);
    return text;
}

// The reverse of ToText. json_tokener_parse gives a null pointer for the text null and for
// malformed text alike, so this helper can't tell the two apart.
V FromText(const char* text)
{
    json_object* j = json_tokener_parse(text);
    V out;
    // The value V starts with is released first, because the conversion then fills the same
    // RValue.
    RValue_Release(&out.v);
    JSON_SimpleToRValue(j, &out.v);
    json_object_put(j);
    return out;
}

TEST_F(JsonTest, NumbersAndIntegersUseMarkersWhereJsonHasNoForm)
{
    // 2^53 + 1 is the first positive integer a double cannot hold. It needs the text marker, whose
    // digits are hexadecimal: 0x20000000000001 is 9007199254740993.
    const int64_t big = (int64_t(1) << 53) + 1;
    EXPECT_EQ(ToText(V::Int64(big)), "\"@i64@20000000000001$i64$\"");
    // 2^53 itself fits a double exactly, so it is written as a JSON double, with ".0". So is
    // -2147483648, while -5 stays a JSON integer.
    EXPECT_EQ(ToText(V::Int64(int64_t(1) << 53)), "9007199254740992.0");
    EXPECT_EQ(ToText(V::Int64(-2147483648LL)), "-2147483648.0");
    EXPECT_EQ(ToText(V::Int64(-5)), "-5");
    EXPECT_EQ(ToText(V(NAN)), "\"@@nan$$\"");
    EXPECT_EQ(ToText(V(INFINITY)), "\"@@infinity$$\"");
    EXPECT_EQ(ToText(V(-INFINITY)), "\"@@-infinity$$\"");
    EXPECT_EQ(ToText(V(true)), "true");
    EXPECT_EQ(ToText(V()), "null");

    V back = FromText("\"@i64@20000000000001$i64$\"");
    EXPECT_EQ(back.Kind(), VALUE_INT64);
    EXPECT_EQ(back.v.v64, big);
    EXPECT_TRUE(std::isnan(FromText("\"@@nan$$\"").Num()));
    EXPECT_EQ(FromText("\"@@-infinity$$\"").Num(), -INFINITY);
    EXPECT_EQ(FromText("\"@i64@$i64$\"").Text(), "@i64@$i64$");  // too short: stays text
    EXPECT_EQ(FromText("\"@i64@12345\"").Text(), "@i64@12345");  // no end marker
    // Booleans do not survive the round trip: true is written as true but read back as the number
    // 1.
    EXPECT_EQ(FromText("true").Kind(), VALUE_NUMBER);
    EXPECT_EQ(FromText("true").Num(), 1);
}

TEST_F(JsonTest, MapsWithNestedStructuresRoundTrip)
{
    int32_t map = DsMap_LoadJSON("{\"a\": 1, \"list\": [1, null, {\"x\": \"y\"}], \"n\": null, \"m\": {\"k\": 2}}", -1);
    ASSERT_GE(map, 0);
    V ref = V::Ref(REFTYPE_DS_MAP, map);
    EXPECT_TRUE(Call("ds_map_is_list", {ref, V("list")}).Num() != 0);
    EXPECT_TRUE(Call("ds_map_is_map", {ref, V("m")}).Num() != 0);
    // A null is read differently by container: as a map value it becomes a null pointer, as a list
    // item (below) undefined.
    EXPECT_EQ(Call("ds_map_find_value", {ref, V("n")}).Kind(), VALUE_PTR);
    V list = Call("ds_map_find_value", {ref, V("list")});
    EXPECT_EQ(Call("ds_list_find_value", {list, V(1)}).Kind(), VALUE_UNDEFINED);

    std::string text;
    ASSERT_TRUE(DsMap_SaveJSON(map, &text));
    // The saved text is loaded and saved again, and the two saved texts are compared. The input
    // can't serve for that, since its spacing need not match the writer's.
    int32_t again = DsMap_LoadJSON(text.c_str(), -1);
    std::string text2;
    DsMap_SaveJSON(again, &text2);
    EXPECT_EQ(text, text2);
    // This writer puts a space after the colon, unlike json_encode, which is expected to give
    // {"k":"v"}.
    EXPECT_NE(text.find("\"k\": 2"), std::string::npos);

    // Only an object can become a map: an array at the top level is refused with -1, the same
    // result as broken text.
    EXPECT_EQ(DsMap_LoadJSON("[1, 2]", -1), -1);
    EXPECT_EQ(DsMap_LoadJSON("{ broken", -1), -1);
    EXPECT_FALSE(DsMap_SaveJSON(999, &text));
}

TEST_F(JsonTest, DecodeWrapsWhatIsNotAnObjectAndEncodeWritesPlainText)
{
    // A map always needs a key, so anything other than an object is put under "default". The text
    // null ends up there as the string "null".
    V m = Call("json_decode", {V("null")});
    ASSERT_GE(m.Index(), 0);
    EXPECT_EQ(Call("ds_map_find_value", {m, V("default")}).Text(), "null");
    V a = Call("json_decode", {V("[1,2]")});
    EXPECT_TRUE(Call("ds_map_is_list", {a, V("default")}).Num() != 0);
    // An argument that is not a string yields no map at all, just -1.
    EXPECT_EQ(Call("json_decode", {V(5)}).Index(), -1);

    // A lone scalar is its value, not its text; bad JSON stays text.
    const struct {
        const char* text;
        double value;
    } scalars[] = {{"5", 5}, {"true", 1}, {"false", 0}, {"-1.5", -1.5}, {" 12 ", 12}, {"1e3", 1000}};
    for (const auto& s : scalars) {
        V d = Call("json_decode", {V(s.text)});
        V value = Call("ds_map_find_value", {d, V("default")});
        EXPECT_EQ(value.Kind(), VALUE_NUMBER) << s.text;
        EXPECT_EQ(value.Num(), s.value) << s.text;
    }
    // A quoted JSON string loses its quotes, so "s" arrives as the single letter s.
    EXPECT_EQ(Call("ds_map_find_value", {Call("json_decode", {V("\"s\"")}), V("default")}).Text(), "s");
    for (const char* bad : {"tru", "-", "", "{\"a\": "})
        EXPECT_EQ(Call("ds_map_find_value", {Call("json_decode", {V(bad)}), V("default")}).Text(), bad);

    V e = Call("ds_map_create");
    Call("ds_map_add", {e, V("k"), V("v")});
    EXPECT_EQ(Call("json_encode", {e}).Text(), "{\"k\":\"v\"}");
    // A handle that names no map gives an empty string, not "{}" or "null".
    EXPECT_EQ(Call("json_encode", {V(999)}).Text(), "");
}


// Parses both texts and compares the JSON values (member order aside).
bool SameJson(const std::string& a, const std::string& b)
{
    // json-c compares types as well as values, so 1 and 1.0 differ; expected texts must write 1.0
    // where a double is meant. Unparsable text becomes a null pointer and two nulls count as
    // equal, so at least one side has to be known good JSON.
    json_object* ja = json_tokener_parse(a.c_str());
    json_object* jb = json_tokener_parse(b.c_str());
    const bool same = json_object_equal(ja, jb) != 0;
    json_object_put(ja);
    json_object_put(jb);
    return same;
}

V Stringify(const V& value) { return Call("json_stringify", {value}); }
V Parse(const char* text) { return Call("json_parse", {V(text)}); }

TEST_F(JsonTest, StringifyAndParseKeepWhatPlainJsonCannotHold)
{
    const int64_t big = (int64_t(1) << 53) + 1;
    EXPECT_EQ(Stringify(V::Int64(big)).Text(), "\"@i64@20000000000001$i64$\"");
    V back = Parse("\"@i64@20000000000001$i64$\"");
    EXPECT_EQ(back.Kind(), VALUE_INT64);
    EXPECT_EQ(back.v.v64, big);
    EXPECT_EQ(Stringify(V::Int64(-2147483648LL)).Text(), "-2147483648.0");
    // INT64_MIN is -2^63, a power of two, so the double form loses nothing although it is far
    // outside 2^53.
    EXPECT_EQ(Stringify(V::Int64(INT64_MIN)).Text(), "-9.2233720368547758e+18");  // a JSON double

    // Integers read back: within 32 bits a number, beyond it int64, INT64_MIN included.
    const struct {
        const char* text;
        uint32_t kind;
        int64_t value;
    } ints[] = {
        {"2147483647", VALUE_NUMBER, 2147483647},
        {"-2147483647", VALUE_NUMBER, -2147483647},
        {"-2147483648", VALUE_INT64, -2147483648LL},
        {"4294967296", VALUE_INT64, 4294967296LL},
        {"-9223372036854775808", VALUE_INT64, INT64_MIN},
        {"9223372036854775807", VALUE_INT64, INT64_MAX},
    };
    // The number range is symmetric: -2147483647 is still a number, but -2147483648 is already
    // int64.
    for (const auto& c : ints) {
        V v = Parse(c.text);
        EXPECT_EQ(v.Kind(), c.kind) << c.text;
        // Each kind is read from its own field. INT64_MAX has no exact double, so comparing it as
        // a double would hide an error of one.
        EXPECT_EQ(c.kind == VALUE_INT64 ? v.v.v64 : static_cast<int64_t>(v.Num()), c.value) << c.text;
    }

    V s;
    ZBObjectBase* o = RValue_SetNewStruct(&s.v);
    o->AddReal("nan", NAN, PROP_ENUMERABLE | PROP_WRITABLE | PROP_CONFIGURABLE);
    o->AddReal("inf", INFINITY, PROP_ENUMERABLE | PROP_WRITABLE | PROP_CONFIGURABLE);
    o->AddReal("ninf", -INFINITY, PROP_ENUMERABLE | PROP_WRITABLE | PROP_CONFIGURABLE);
    o->AddBool("yes", 1, PROP_ENUMERABLE | PROP_WRITABLE | PROP_CONFIGURABLE);
    const std::string text = Stringify(s).Text();
    EXPECT_TRUE(SameJson(text, R"({"nan":"@@nan$$","inf":"@@infinity$$","ninf":"@@-infinity$$","yes":true})")) << text;
    V parsed = Parse(text.c_str());
    ASSERT_EQ(parsed.Kind(), VALUE_STRUCT);
    // A parsed object carries the class name of a plain script struct.
    EXPECT_STREQ(parsed.v.pObj->m_className, "___struct___");
    EXPECT_TRUE(std::isnan(services_test::Member(parsed, "nan").Num()));
    EXPECT_EQ(services_test::Member(parsed, "inf").Num(), INFINITY);
    EXPECT_EQ(services_test::Member(parsed, "ninf").Num(), -INFINITY);
    EXPECT_EQ(services_test::Member(parsed, "yes").Kind(), VALUE_NUMBER);  // booleans come back as 1 or 0
    EXPECT_EQ(services_test::Member(parsed, "yes").Num(), 1);
}

TEST_F(JsonTest, NestedStructsAndArraysRoundTrip)
{
    // Numbers are written as JSON doubles: 1.0 reads back as the same text.
    const char* text = R"({"a":[1.0,{"b":"c","n":null},[[],{}]],"s":{"t":2.5,"u":"x"},"e":[]})";
    V value = Parse(text);
    ASSERT_EQ(value.Kind(), VALUE_STRUCT);
    V a = services_test::Member(value, "a");
    ASSERT_EQ(a.Kind(), VALUE_ARRAY);
    EXPECT_EQ(Array_Length(a.v.pRefArray), 3);
    V inner = V();
    RValue_Assign(&inner.v, Array_ItemPtr(a.v.pRefArray, 1));
    EXPECT_EQ(services_test::Member(inner, "n").Kind(), VALUE_PTR);  // null in an object: a null pointer
    const std::string again = Stringify(value).Text();
    EXPECT_TRUE(SameJson(again, text)) << again;
    // A true second argument asks for line breaks; the meaning must stay the same as in the
    // compact form.
    V pretty = Call("json_stringify", {value, V(true)});
    EXPECT_NE(pretty.Text().find('\n'), std::string::npos);
    EXPECT_TRUE(SameJson(pretty.Text(), text));
    EXPECT_EQ(Stringify(V()).Text(), "null");
}

TEST_F(JsonTest, SelfContainingStructBecomesNullInside)
{
    V s;
    ZBObjectBase* o = RValue_SetNewStruct(&s.v);
    // The struct is stored as a member of itself, so a writer that simply followed members would
    // never finish.
    o->AddRValue("me", &s.v, PROP_ENUMERABLE | PROP_WRITABLE | PROP_CONFIGURABLE);
    o->AddReal("x", 1, PROP_ENUMERABLE | PROP_WRITABLE | PROP_CONFIGURABLE);
    V array;
    RValue_InitArray(&array.v);
    Array_SetValueDirect(&array.v, &s.v, nullptr, 0);
    // With the same struct in slots 0 and 1, the cycle check has to look at the structs currently
    // being written. If it remembered every struct seen so far, slot 1 would wrongly come out as
    // null.
    Array_SetValueDirect(&array.v, &s.v, nullptr, 1);
    EXPECT_TRUE(SameJson(Stringify(s).Text(), R"({"me":null,"x":1.0})")) << Stringify(s).Text();
    // The same struct twice side by side is no cycle.
    EXPECT_TRUE(SameJson(Stringify(array).Text(), R"([{"me":null,"x":1.0},{"me":null,"x":1.0}])")) << Stringify(array).Text();
}

TEST_F(JsonTest, ParseErrorsAndDepth)
{
    // Builds depth opening brackets followed by as many closing ones, so nested(2) is [[]]. 128
    // levels are accepted and 129 are not.
    auto nested = [](int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); };
    V deep = Parse(nested(128).c_str());
    EXPECT_EQ(deep.Kind(), VALUE_ARRAY);
    EXPECT_EQ(ReportOf([&] { Parse(nested(129).c_str()); }), "JSON parse error");
    // json_parse treats a bare null as an error, whereas json_decode accepts it.
    EXPECT_EQ(ReportOf([] { Parse("null"); }), "JSON parse error");
    EXPECT_EQ(ReportOf([] { Parse("{\"a\":"); }), "JSON parse error");
    EXPECT_EQ(ReportOf([] { Call("json_parse", {V(5)}); }), "json_parse : expects a string argument");
    EXPECT_EQ(ReportOf([] { CallRow("json_stringify", {}); }), "json_stringify expects a parameter");
    // json_decode of the same text keeps it under "default".
    V map = Call("json_decode", {V("null")});
    EXPECT_EQ(Call("ds_map_find_value", {map, V("default")}).Text(), "null");

    V undefinedOut;
    // Starting from 5 shows that the call really overwrites the output. A null text succeeds with
    // undefined; bad text returns false and also leaves undefined.
    RValue_InitReal(&undefinedOut.v, 5);
    EXPECT_TRUE(JSON_TextToRValue(&undefinedOut.v, nullptr));
    EXPECT_TRUE(undefinedOut.IsUndefined());
    EXPECT_FALSE(JSON_TextToRValue(&undefinedOut.v, "nul"));
    EXPECT_TRUE(undefinedOut.IsUndefined());
}

TEST_F(JsonTest, AChainNestedDeeperThanTheWriterGoesEndsInNull)
{
    // A linked chain of 20,000 structs, each holding the next.
    V head;
    ZBObjectBase* o = RValue_SetNewStruct(&head.v);
    for (int i = 0; i < 20000; ++i) {
        V next;
        ZBObjectBase* n = RValue_SetNewStruct(&next.v);
        o->AddRValue("next", &next.v, PROP_ENUMERABLE | PROP_WRITABLE | PROP_CONFIGURABLE);
        // Moves on to the struct just added, so the next pass hangs its own struct beneath it.
        o = n;
    }
    svc_test::CaptureErrors errors;
    const std::string text = Stringify(head).Text();
    size_t levels = 0;
    // Counts the keys; ++at steps past the match just found so the search can't return it again.
    // Struct 4096 still writes its key, but the struct under it becomes null, which gives 4096
    // keys.
    for (size_t at = 0; (at = text.find("\"next\":", at)) != std::string::npos; ++at) ++levels;
    EXPECT_EQ(levels, 4096u);
    EXPECT_NE(text.find("\"next\":null}"), std::string::npos);
    // Comparing the whole captured text also proves that the warning is printed once, not once for
    // each level cut off.
    EXPECT_EQ(errors.Text(), "JSON: a value nested more than 4096 levels deep is written as null\n");
}

}  // namespace
