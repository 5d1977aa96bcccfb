// Variable built-ins over instance targets: ids, object indices with their
// children, the global scope, instances that are deactivated or destroyed.
#include "../objects/BuiltinVar_Support.h"
#include "../library/DsTestUtil.h"
#include "services/Function_Variable.h"
#include "core/Array.h"

using namespace objtest;
using ds_test::Call;
using ds_test::V;

namespace {

// 0 base, 1 child of base
struct VariableInstances : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        if (Function_FindBuiltin("variable_instance_get") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}}));
    }
    static bool Exists(const V& target, const char* name)
    {
        return Call("variable_instance_exists", {target, V(name)}).v.val != 0;
    }
};

TEST_F(VariableInstances, ExistsSkipsDeactivatedAndDestroyedInstances)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    UpdateActiveLists();
    Call("variable_instance_set", {V(b->m_id), V("hp"), V(9)});
    EXPECT_EQ(Call("variable_instance_get", {V(b->m_id), V("hp")}).Num(), 9);
    EXPECT_TRUE(Exists(V(0), "hp"));  // the walk goes past a, which has none
    EXPECT_FALSE(Exists(V(a->m_id), "hp"));
    EXPECT_EQ(Call("variable_instance_names_count", {V(b->m_id)}).Num(), 1);

    b->Deactivate();
    UpdateActiveLists();
    EXPECT_FALSE(Exists(V(0), "hp"));
    EXPECT_FALSE(Exists(V(b->m_id), "hp"));
    b->Activate();
    UpdateActiveLists();
    EXPECT_TRUE(Exists(V(b->m_id), "hp"));

    Command_Destroy(b);
    EXPECT_FALSE(Exists(V(b->m_id), "hp"));
    EXPECT_TRUE(Call("variable_instance_get", {V(b->m_id), V("hp")}).IsUndefined());
    EXPECT_EQ(Call("variable_instance_names_count", {V(b->m_id)}).Num(), -1);
    EXPECT_EQ(Call("variable_instance_get_names", {V(b->m_id)}).v.pRefArray->length, 0);
    Call("variable_instance_set", {V(b->m_id), V("hp"), V(1)});  // no target: nothing
}

TEST_F(VariableInstances, BuiltInVariablesGoThroughTheirRows)
{
    CInstance* a = Create(0);
    Call("variable_instance_set", {V(a->m_id), V("x"), V(40)});
    EXPECT_EQ(a->m_x, 40);
    EXPECT_EQ(Call("variable_instance_get", {V(a->m_id), V("x")}).Num(), 40);
    EXPECT_TRUE(Exists(V(a->m_id), "x"));
    EXPECT_EQ(Call("variable_instance_names_count", {V(a->m_id)}).Num(), 0);  // built-ins are not members
    EXPECT_TRUE(Call("variable_global_get", {V("x")}).IsUndefined());         // an instance built-in
}

// The global scope object of a loaded game has a direct slot array; its
// named variables live in its member map beside it.
TEST_F(VariableInstances, GlobalScopeThroughNamesAndTheGlobalTarget)
{
    ZBObjectBase* saved = g_pGlobalObject;
    g_pGlobalObject = ZBObjectBase_Alloc(8, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    V global;
    global.v.pObj = g_pGlobalObject;
    global.v.flags = 0;
    global.v.kind = VALUE_STRUCT;
    Call("variable_global_set", {V("global_probe"), V(5)});
    EXPECT_TRUE(Call("variable_global_exists", {V("global_probe")}).v.val != 0);
    EXPECT_EQ(Call("variable_global_get", {V("global_probe")}).Num(), 5);
    EXPECT_TRUE(Exists(V(TARGET_GLOBAL), "global_probe"));
    EXPECT_EQ(Call("variable_instance_get", {V(TARGET_GLOBAL), V("global_probe")}).Num(), 5);
    EXPECT_TRUE(Call("struct_exists", {global, V("global_probe")}).v.val != 0);
    EXPECT_FALSE(Call("variable_global_exists", {V("global_never_set")}).v.val != 0);
    g_pGlobalObject = saved;
}

}  // namespace
