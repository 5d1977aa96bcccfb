// Map indices that no int32 holds, given to json_encode or marked in a list
// (a 64-bit id marked as a map): they name no map, so nothing is written of
// the map whose index is their low word.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "DsTestUtil.h"

using namespace ds_test;

namespace Ck44JsonMapIndices {

struct Ck44JsonMapIndices : DsTest {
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

TEST_F(Ck44JsonMapIndices, AnIndexPastTheInt32RangeNamesNoMap)
{
    V zero = Call("ds_map_create");
    V one = Call("ds_map_create");
    ASSERT_EQ(one.Index(), 1);
    Call("ds_map_add", {zero, V("a"), V(1)});
    Call("ds_map_add", {one, V("b"), V(2)});
    const V args[] = {V(4294967296.0), V(4294967297.0), V(std::nan("")), V(INFINITY), V(-4294967295.0),
                      V::Int64(int64_t{1} << 32), V::Int64((int64_t{1} << 32) + 1), V::Int64(-(int64_t{1} << 32))};
    for (const V& arg : args) {
        SCOPED_TRACE(arg.Kind() == VALUE_INT64 ? std::to_string(arg.v.v64) : std::to_string(arg.Num()));
        EXPECT_EQ(Call("json_encode", {arg}).Text(), "");
        EXPECT_EQ(Call("json_encode", {arg, V(true)}).Text(), "");
    }
    // Indices in the range are written as before.
    EXPECT_EQ(Call("json_encode", {V(0)}).Text(), R"({"a":1.0})");
    EXPECT_EQ(Call("json_encode", {V::Int64(1)}).Text(), R"({"b":2.0})");
    EXPECT_EQ(Call("json_encode", {one}).Text(), R"({"b":2.0})");
}

TEST_F(Ck44JsonMapIndices, AMarkedIdPastTheInt32RangeIsNull)
{
    V zero = Call("ds_map_create");
    Call("ds_map_add", {zero, V("a"), V(1)});
    V one = Call("ds_map_create");
    Call("ds_map_add", {one, V("b"), V(2)});
    V list = Call("ds_list_create");
    Call("ds_list_add", {list, V::Int64(int64_t{1} << 32)});
    Call("ds_list_add", {list, V::Int64((int64_t{1} << 32) + 1)});
    Call("ds_list_add", {list, V::Int64(1)});
    for (int32_t k = 0; k < 3; ++k) Call("ds_list_mark_as_map", {list, V(k)});
    V outer = Call("ds_map_create");
    Call("ds_map_add_list", {outer, V("l"), list});
    EXPECT_EQ(Call("json_encode", {outer}).Text(), R"({"l":[null,null,{"b":2.0}]})");
    // The measure before the text walks the same maps: a pretty text too.
    EXPECT_EQ(Call("json_encode", {outer, V(true)}).Text(),
              "{\n  \"l\":[\n    null,\n    null,\n    {\n      \"b\":2.0\n    }\n  ]\n}");
}

}  // namespace Ck44JsonMapIndices
