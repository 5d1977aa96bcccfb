// JSON text with integers beyond the 64-bit ranges: read as the numbers they
// are, not clamped to the nearest 64-bit value.
#include <string>

#include "DsTestUtil.h"
#include "core/Array.h"

using namespace ds_test;

namespace {

struct JsonCheck8Numbers : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("json_parse") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
    }
};

// The value as a double, whichever numeric kind holds it.
double JsonCheck8Number(const V& v)
{
    return v.Kind() == VALUE_INT64 ? static_cast<double>(v.v.v64) : v.Num();
}

}  // namespace

TEST_F(JsonCheck8Numbers, IntegersBeyondSixtyFourBitsReadAsTheirValue)
{
    const struct {
        const char* text;
        uint32_t kind;
        double value;
    } cases[] = {
        {"123456789012345678901234567890", VALUE_NUMBER, 1.2345678901234568e29},
        {"-123456789012345678901234567890", VALUE_NUMBER, -1.2345678901234568e29},
        {"-9223372036854775809", VALUE_NUMBER, -9223372036854775809.0},
        {"00000000000000000000000000000000000000000000000000000005", VALUE_NUMBER, 5},
        // At the edges json-c holds them itself.
        {"18446744073709551615", VALUE_NUMBER, 18446744073709551615.0},
        {"-9223372036854775808", VALUE_INT64, -9223372036854775808.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const V parsed = Call("json_parse", {V(c.text)});
        EXPECT_EQ(parsed.Kind(), c.kind);
        EXPECT_EQ(JsonCheck8Number(parsed), c.value);
        const V map = Call("json_decode", {V((std::string(R"({"k":)") + c.text + "}").c_str())});
        EXPECT_EQ(JsonCheck8Number(Call("ds_map_find_value", {map, V("k")})), c.value);
    }

    // Digits inside strings (either quote) and comments stay as they are.
    const V list = Call("json_parse", {V(R"(["123456789012345678901234567890", 'x 99999999999999999999999',
        /* 99999999999999999999999 */ 7, // 99999999999999999999999
        8])")});
    ASSERT_EQ(list.Kind(), VALUE_ARRAY);
    ASSERT_EQ(Array_Length(list.v.pRefArray), 4);
    const auto at = [&](int i) {
        V item;
        RValue_Assign(&item.v, Array_ItemPtr(list.v.pRefArray, i));
        return item;
    };
    EXPECT_EQ(at(0).Text(), "123456789012345678901234567890");
    EXPECT_EQ(at(1).Text(), "x 99999999999999999999999");
    EXPECT_EQ(at(2).Num(), 7);
    EXPECT_EQ(at(3).Num(), 8);
}
