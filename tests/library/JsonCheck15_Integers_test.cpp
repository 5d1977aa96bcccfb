// json_decode of integers that no double holds exactly (64-bit ids): the maps
// and lists it makes keep them whole, as json_parse does.
#include <cstdint>
#include <string>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {

struct JsonCheck15Integers : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("json_decode") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
    }
};

}  // namespace

TEST_F(JsonCheck15Integers, DecodedIntegersPastTheDoublesStayWhole)
{
    const struct {
        const char* text;
        uint32_t kind;
        int64_t value;
    } cases[] = {
        {"76561198000000001", VALUE_INT64, 76561198000000001},
        {"9007199254740993", VALUE_INT64, 9007199254740993},
        {"-9007199254740993", VALUE_INT64, -9007199254740993},
        {"9223372036854775807", VALUE_INT64, INT64_MAX},
        // Integers a double holds exactly stay numbers.
        {"9007199254740992", VALUE_NUMBER, 9007199254740992},
        {"3000000000", VALUE_NUMBER, 3000000000},
        {"-9223372036854775808", VALUE_NUMBER, INT64_MIN},
        {"7", VALUE_NUMBER, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const V map = Call("json_decode", {V((std::string(R"({"id":)") + c.text + R"(,"ids":[)" + c.text + "]}").c_str())});
        const V id = Call("ds_map_find_value", {map, V("id")});
        const V item = Call("ds_list_find_value", {Call("ds_map_find_value", {map, V("ids")}), V(0)});
        for (const V* v : {&id, &item}) {
            ASSERT_EQ(v->Kind(), c.kind);
            if (c.kind == VALUE_INT64) EXPECT_EQ(v->v.v64, c.value);
            else EXPECT_EQ(v->Num(), static_cast<double>(c.value));
        }
        // The parse of the same text agrees, and the map writes the id back whole.
        const V parsed = Call("json_parse", {V(c.text)});
        if (c.kind == VALUE_INT64) {
            EXPECT_EQ(parsed.v.v64, c.value);
            const V again = Call("json_decode", {Call("json_encode", {map})});
            const V back = Call("ds_map_find_value", {again, V("id")});
            ASSERT_EQ(back.Kind(), VALUE_INT64);
            EXPECT_EQ(back.v.v64, c.value);
        }
    }
}
