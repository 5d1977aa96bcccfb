// JSON text a game may be handed (a cut-off save, a hand-edited file, a peer's
// packet): text that does not read raises one clear error from json_parse and
// is kept whole under "default" by json_decode; numbers at and past the edges
// of the 64-bit and double ranges come back as the values they name.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {

struct Check29JsonBadText : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        for (const char* name : {"json_encode", "ds_map_find_value"})
            for (int32_t a = 0; a < BUILTIN_AREA_COUNT && Function_FindBuiltin(name) < 0; ++a)
                for (int32_t i = 0; i < g_BuiltinAreas[a].count; ++i)
                    if (std::strcmp(g_BuiltinAreas[a].names[i], name) == 0)
                        EnterBuiltinArea(static_cast<BuiltinAreaId>(a));
    }
};

TEST_F(Check29JsonBadText, TextThatDoesNotReadIsAnErrorAndKeptByDecode)
{
    const char* texts[] = {"",      " ",    "[1,",   "{\"a\"", "\"\\u12\"", "\xff",
                           "tru",   "-",    "{,}",   "{a:1}",  "\"\\x41\"", "[-]",
                           "[--1]", "[1-]", "[.5]",  "[-NaN]", "[1 2]",     "{\"a\":1 \"b\":2}",
                           "nul",   "null", "\"open"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        V parsed;
        EXPECT_EQ(ReportOf([&] { parsed = Call("json_parse", {V(text)}); }), "JSON parse error");
        EXPECT_TRUE(parsed.IsUndefined());
        V map = Call("json_decode", {V(text)});
        ASSERT_GE(map.Index(), 0);
        V kept = Call("ds_map_find_value", {map, V("default")});
        ASSERT_EQ(kept.Kind(), VALUE_STRING);
        EXPECT_EQ(kept.Text(), text);
    }
}

TEST_F(Check29JsonBadText, NumbersAtTheEdgesReadAsTheirValues)
{
    // Past the double range an infinity; past the 64-bit range a double.
    struct RealCase {
        const char* json;
        double value;
    };
    const RealCase reals[] = {
        {"1e400", INFINITY},
        {"-1e400", -INFINITY},
        {"123456789012345678901234567890", 1.2345678901234568e+29},
        {"-99999999999999999999", -1e20},
        {"18446744073709551616", 18446744073709551616.0},
        {"4.9e-324", 4.9406564584124654e-324},
    };
    for (const RealCase& c : reals) {
        SCOPED_TRACE(c.json);
        V got = Call("json_parse", {V(c.json)});
        ASSERT_EQ(got.Kind(), VALUE_NUMBER);
        EXPECT_EQ(got.Num(), c.value);
    }

    // The 64-bit ends and the first integer past a double's exact range are
    // written and read back exactly.
    for (int64_t i : {INT64_MAX, INT64_MIN + 1, int64_t{9007199254740993}, int64_t{-9007199254740993}}) {
        SCOPED_TRACE(i);
        const std::string text = Call("json_stringify", {V::Int64(i)}).Text();
        V back = Call("json_parse", {V(text.c_str())});
        ASSERT_EQ(back.Kind(), VALUE_INT64) << text;
        EXPECT_EQ(back.v.v64, i);
    }
}

}  // namespace
