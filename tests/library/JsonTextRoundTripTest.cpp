// JSON text through the built-ins as a game reads and writes it: escapes and
// characters outside ASCII survive a round trip, nesting stops at the
// parser's depth, and game code run while an array is written (a getter)
// cannot pull the array out from under the writer.
#include <cstring>
#include <string>

#include "DsTestUtil.h"
#include "core/Array.h"
#include "core/Struct.h"

using namespace ds_test;

namespace {

struct Check27Json : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        for (const char* name : {"json_encode", "array_set", "array_create", "array_get"})
            for (int32_t a = 0; a < BUILTIN_AREA_COUNT && Function_FindBuiltin(name) < 0; ++a)
                for (int32_t i = 0; i < g_BuiltinAreas[a].count; ++i)
                    if (std::strcmp(g_BuiltinAreas[a].names[i], name) == 0)
                        EnterBuiltinArea(static_cast<BuiltinAreaId>(a));
    }
};

TEST_F(Check27Json, EscapesAndUnicodeSurviveARoundTrip)
{
    // Written: quotes, backslashes, control characters escaped; UTF-8 kept.
    const char* text = "a/b\"c\\\n\t\x01 \xC3\xA9 \xF0\x9F\x98\x80";
    const std::string json = Call("json_stringify", {V(text)}).Text();
    EXPECT_EQ(json, "\"a\\/b\\\"c\\\\\\n\\t\\u0001 \xC3\xA9 \xF0\x9F\x98\x80\"");
    EXPECT_EQ(Call("json_parse", {V(json.c_str())}).Text(), text);

    // Read: \u escapes (a surrogate pair among them) become UTF-8; a lone
    // surrogate the replacement character.
    struct Case {
        const char* json;
        const char* text;
    };
    const Case cases[] = {
        {R"("\u00e9\u20ac")", "\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("x\ud800y")", "x\xEF\xBF\xBDy"},
        {R"("\/\b\f\r")", "/\b\f\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        V got = Call("json_parse", {V(c.json)});
        ASSERT_EQ(got.Kind(), VALUE_STRING);
        EXPECT_EQ(got.Text(), c.text);
    }
}

TEST_F(Check27Json, NestingStopsAtTheParsersDepth)
{
    auto nested = [](int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); };
    const std::string deepest = nested(128);
    EXPECT_EQ(Call("json_parse", {V(deepest.c_str())}).Kind(), VALUE_ARRAY);
    const std::string tooDeep = nested(129);
    EXPECT_EQ(ReportOf([&] { Call("json_parse", {V(tooDeep.c_str())}); }), "JSON parse error");
    // json_decode keeps the text it could not read under "default".
    V map = Call("json_decode", {V(tooDeep.c_str())});
    EXPECT_EQ(Call("json_encode", {map}).Text(), "{\"default\":\"" + tooDeep + "\"}");
}

V g_check27Outer;

// Game code that drops the outer array's only hold on the array being
// written, then answers 7.
RValue* Check27DroppingGetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    Call("array_set", {g_check27Outer, V(0), V(0)});
    RValue_Release(result);
    RValue_InitReal(result, 7);
    return result;
}

TEST_F(Check27Json, AnArrayDroppedWhileWrittenIsWrittenWhole)
{
    V s;
    ZBObjectBase* o = RValue_SetNewStruct(&s.v);
    V accessor;
    accessor.v.pObj = Property_Create(o, Check27DroppingGetter, nullptr);
    accessor.v.flags = 0;
    accessor.v.kind = VALUE_STRUCT;
    o->AddRValue("g", &accessor.v, PROP_DEFAULT);
    {
        V inner = Call("array_create", {V(3), V(1)});
        Call("array_set", {inner, V(0), s});
        g_check27Outer = Call("array_create", {V(1), inner});
    }
    EXPECT_EQ(Call("json_stringify", {g_check27Outer}).Text(), R"([[{"g":7.0},1.0,1.0]])");
    EXPECT_EQ(Call("array_get", {g_check27Outer, V(0)}).Num(), 0);
    g_check27Outer = V();
}

}  // namespace
