// A value met twice beside itself (one array, struct or map held by two
// members) is written in full both times: only a value inside itself is a
// cycle and written as null.
#include <cstring>
#include <string>

#include "DsTestUtil.h"

namespace Ck38Json {

using namespace ds_test;

struct Ck38JsonShared : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        for (const char* name : {"json_encode", "variable_struct_set", "array_push"})
            for (int32_t a = 0; a < BUILTIN_AREA_COUNT && Function_FindBuiltin(name) < 0; ++a)
                for (int32_t i = 0; i < g_BuiltinAreas[a].count; ++i)
                    if (std::strcmp(g_BuiltinAreas[a].names[i], name) == 0)
                        EnterBuiltinArea(static_cast<BuiltinAreaId>(a));
    }
};

TEST_F(Ck38JsonShared, ArraysAndStructsHeldTwiceAreWrittenTwice)
{
    V inner = Call("json_parse", {V("[1,2]")});
    V outer = Call("array_create", {V(0)});
    Call("array_push", {outer, inner});
    Call("array_push", {outer, inner});
    Call("array_push", {outer, outer});
    EXPECT_EQ(Call("json_stringify", {outer}).Text(), "[[1.0,2.0],[1.0,2.0],null]");

    V child = Call("json_parse", {V(R"({"a":1})")});
    V parent = Call("json_parse", {V("{}")});
    Call("variable_struct_set", {parent, V("x"), child});
    Call("variable_struct_set", {parent, V("y"), child});
    Call("variable_struct_set", {child, V("up"), parent});
    // Members are written in the struct's slot order, which follows the order
    // in which names were first met in the process: either order is right.
    const std::string text = Call("json_stringify", {parent}).Text();
    const std::string inner1 = R"({"a":1.0,"up":null})", inner2 = R"({"up":null,"a":1.0})";
    EXPECT_TRUE(text == R"({"x":)" + inner1 + R"(,"y":)" + inner1 + "}" ||
                text == R"({"x":)" + inner2 + R"(,"y":)" + inner2 + "}" ||
                text == R"({"y":)" + inner1 + R"(,"x":)" + inner1 + "}" ||
                text == R"({"y":)" + inner2 + R"(,"x":)" + inner2 + "}")
        << text;
    // The cycle is broken so that both go.
    Call("variable_struct_set", {child, V("up"), V(0)});
}

TEST_F(Ck38JsonShared, AMapMarkedTwiceInAListIsWrittenTwice)
{
    V map = Call("ds_map_create");
    Call("ds_map_add", {map, V("k"), V(5)});
    V list = Call("ds_list_create");
    Call("ds_list_add", {list, map, map});
    Call("ds_list_mark_as_map", {list, V(0)});
    Call("ds_list_mark_as_map", {list, V(1)});
    V holder = Call("ds_map_create");
    Call("ds_map_add_list", {holder, V("l"), list});
    // The inner map holds the list that holds it: that one is a cycle.
    Call("ds_map_add_list", {map, V("back"), list});
    EXPECT_EQ(Call("json_encode", {holder}).Text(), R"({"l":[{"k":5.0,"back":null},{"k":5.0,"back":null}]})");
}

}  // namespace Ck38Json
