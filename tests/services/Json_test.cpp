// JSON conversion of values and data-structure handles.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <string>

#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/Json.h"

using namespace ds_test;

namespace {

struct JsonTest : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("json_encode") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
    }
};

std::string ToText(const V& value)
{
    json_object* j = RValue_ToJSON(&value.v);
    std::string text = j ? json_object_to_json_string_ext(j, JSON_C_TO_STRING_PLAIN) : "null";
    json_object_put(j);
    return text;
}

V FromText(const char* text)
{
    json_object* j = json_tokener_parse(text);
    V out;
    RValue_Release(&out.v);
    JSON_SimpleToRValue(j, &out.v);
    json_object_put(j);
    return out;
}

TEST_F(JsonTest, NumbersAndIntegersUseMarkersWhereJsonHasNoForm)
{
    const int64_t big = (int64_t(1) << 53) + 1;
    EXPECT_EQ(ToText(V::Int64(big)), "\"@i64@20000000000001$i64$\"");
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
    EXPECT_EQ(Call("ds_map_find_value", {ref, V("n")}).Kind(), VALUE_PTR);
    V list = Call("ds_map_find_value", {ref, V("list")});
    EXPECT_EQ(Call("ds_list_find_value", {list, V(1)}).Kind(), VALUE_UNDEFINED);

    std::string text;
    ASSERT_TRUE(DsMap_SaveJSON(map, &text));
    int32_t again = DsMap_LoadJSON(text.c_str(), -1);
    std::string text2;
    DsMap_SaveJSON(again, &text2);
    EXPECT_EQ(text, text2);
    EXPECT_NE(text.find("\"k\": 2"), std::string::npos);

    EXPECT_EQ(DsMap_LoadJSON("[1, 2]", -1), -1);
    EXPECT_EQ(DsMap_LoadJSON("{ broken", -1), -1);
    EXPECT_FALSE(DsMap_SaveJSON(999, &text));
}

TEST_F(JsonTest, DecodeWrapsWhatIsNotAnObjectAndEncodeWritesPlainText)
{
    V m = Call("json_decode", {V("null")});
    ASSERT_GE(m.Index(), 0);
    EXPECT_EQ(Call("ds_map_find_value", {m, V("default")}).Text(), "null");
    V a = Call("json_decode", {V("[1,2]")});
    EXPECT_TRUE(Call("ds_map_is_list", {a, V("default")}).Num() != 0);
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
    EXPECT_EQ(Call("ds_map_find_value", {Call("json_decode", {V("\"s\"")}), V("default")}).Text(), "s");
    for (const char* bad : {"tru", "-", "", "{\"a\": "})
        EXPECT_EQ(Call("ds_map_find_value", {Call("json_decode", {V(bad)}), V("default")}).Text(), bad);

    V e = Call("ds_map_create");
    Call("ds_map_add", {e, V("k"), V("v")});
    EXPECT_EQ(Call("json_encode", {e}).Text(), "{\"k\":\"v\"}");
    EXPECT_EQ(Call("json_encode", {V(999)}).Text(), "");
}

}  // namespace
