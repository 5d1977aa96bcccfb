// JSON of maps whose keys are not strings: the key's text is formatted as a
// value, and that must not lose track of the maps being converted.
#include "DsTestUtil.h"

using namespace ds_test;

namespace {

struct DsEdgeJsonTest : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("json_encode") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
    }
};

// Collects the error console while it lives.
struct EdgeJsonErrors {
    TErrStreamConsole console;
    tagIConsole* saved;
    EdgeJsonErrors() : saved(g_pErrorConsole) { g_pErrorConsole = &console; }
    ~EdgeJsonErrors() { g_pErrorConsole = saved; }
};

TEST_F(DsEdgeJsonTest, NumericKeysKeepTheCycleGuardOfNestedMaps)
{
    // A map holding itself under two number keys: each inner occurrence is
    // null, one level down, as with string keys.
    V m = Call("ds_map_create");
    Call("ds_map_add_map", {m, V(0), m});
    Call("ds_map_add_map", {m, V(1), m});
    {
        EdgeJsonErrors errors;
        V text = Call("json_encode", {m});
        EXPECT_EQ(text.Text().size(), std::string(R"({"1":{"1":null,"0":null},"0":{"1":null,"0":null}})").size())
            << text.Text().substr(0, 200);
        EXPECT_NE(text.Text().find(R"("0":null)"), std::string::npos);
        EXPECT_EQ(errors.console.m_text, "");
    }

    // A cycle through a list and back, with a number key on the way.
    V outer = Call("ds_map_create");
    V list = Call("ds_list_create");
    V inner = Call("ds_map_create");
    Call("ds_map_add_list", {outer, V("l"), list});
    Call("ds_list_add", {list, inner});
    Call("ds_list_mark_as_map", {list, V(0)});
    Call("ds_map_add", {inner, V(5), V("five")});
    Call("ds_map_add_list", {inner, V(6), list});
    EdgeJsonErrors errors;
    EXPECT_EQ(Call("json_encode", {outer}).Text(), R"({"l":[{"5":"five","6":null}]})");
    EXPECT_EQ(errors.console.m_text, "");
}

}  // namespace
