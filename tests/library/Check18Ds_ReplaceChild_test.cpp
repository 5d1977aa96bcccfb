// ds_map_replace_list and ds_map_replace_map given the child as a struct whose
// valueOf names it: the map holds the child under its mark and destroys it
// with itself, as it does a child given by number.
#include "DsTestUtil.h"
#include "NativeMember.h"
#include "core/Struct.h"

using namespace ds_test;

namespace {

double g_Check18DsReplaceChildIndex = -1;

void Check18DsReplaceChild_ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&r, g_Check18DsReplaceChildIndex);
}

V Check18DsReplaceChild_Struct()
{
    V v;
    ZBObjectBase* o = RValue_SetNewStruct(&v.v);
    TestStruct_PutNative(o, "valueOf", Check18DsReplaceChild_ValueOf);
    return v;
}

struct Check18DsReplaceChild : DsTest {};

}  // namespace

// The struct itself was stored under the mark: ds_map_is_list said yes, but
// the value read back was the struct and the map's destruction, finding no
// index in it, left the child alive for ever.
TEST_F(Check18DsReplaceChild, AStructNamingTheChildStoresItsIndex)
{
    const struct {
        const char* create;
        const char* replace;
        const char* is;
        int32_t kind;
    } cases[] = {
        {"ds_list_create", "ds_map_replace_list", "ds_map_is_list", DS_TYPE_LIST},
        {"ds_map_create", "ds_map_replace_map", "ds_map_is_map", DS_TYPE_MAP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replace);
        V map = Call("ds_map_create");
        Call("ds_map_add", {map, V("k"), V(0)});
        V child = Call(c.create);
        g_Check18DsReplaceChildIndex = child.v.v32;
        EXPECT_EQ(Call(c.replace, {map, V("k"), Check18DsReplaceChild_Struct()}).v.val, 1.0);
        EXPECT_EQ(Call(c.is, {map, V("k")}).v.val, 1.0);
        V stored = Call("ds_map_find_value", {map, V("k")});
        EXPECT_EQ(stored.v.kind, VALUE_NUMBER);
        EXPECT_EQ(stored.v.val, child.v.v32);

        Call("ds_map_destroy", {map});
        EXPECT_EQ(Call("ds_exists", {child, V(c.kind)}).v.val, 0.0);
    }
}
