// Variable built-ins given an object index whose instance changed into the
// object, or was activated, earlier in the same step: they reach the instance
// the exists built-in and a with-statement over the object reach.
#include <gtest/gtest.h>

#include "../library/DsTestUtil.h"
#include "../objects/BuiltinVar_Support.h"
#include "core/Array.h"
#include "objects/Function_Instance.h"

using namespace objtest;
using ds_test::Call;
using ds_test::V;

namespace {

// 0 walker, 1 runner
struct Check32VarTargets : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        if (Function_FindBuiltin("variable_instance_get") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        ASSERT_TRUE(LoadGame({ObjectDef{"walker"}, ObjectDef{"runner"}}));
    }
    // Every instance-target row over the object index, on an instance holding
    // hp = 5 and nothing else.
    static void ExpectReached(int32_t object, CInstance* instance)
    {
        const V target(object);
        EXPECT_TRUE(Call("variable_instance_exists", {target, V("hp")}).v.val != 0);
        EXPECT_EQ(Call("variable_instance_get", {target, V("hp")}).Num(), 5);
        EXPECT_EQ(Call("variable_instance_names_count", {target}).Num(), 1);
        V names = Call("variable_instance_get_names", {target});
        ASSERT_EQ(names.v.pRefArray->length, 1);
        EXPECT_STREQ(RValue_GetText(Array_ItemPtr(names.v.pRefArray, 0)), "hp");
        const double hash = Call("variable_get_hash", {V("hp")}).Num();
        EXPECT_EQ(Call("struct_get_from_hash", {target, V(hash)}).Num(), 5);
        EXPECT_EQ(Call("variable_struct_set_post", {target, V("hp"), V(6)}).Num(), 5);
        Call("variable_instance_set", {target, V("mp"), V(2)});
        EXPECT_EQ(Call("variable_instance_get", {V(instance->m_id), V("mp")}).Num(), 2);
        Call("struct_remove", {target, V("mp")});
        EXPECT_FALSE(Call("variable_instance_exists", {V(instance->m_id), V("mp")}).v.val != 0);
        EXPECT_EQ(Call("variable_instance_get", {V(instance->m_id), V("hp")}).Num(), 6);
    }
};

// instance_change earlier in the step: the instance is of the runner object,
// still on the walker's lists until the step ends. The readers gave undefined
// (and -1 members) for the runner, and the writers wrote nothing, while
// variable_instance_exists answered true.
TEST_F(Check32VarTargets, AnInstanceChangedIntoTheObjectThisStep)
{
    CInstance* i = Create(0);
    UpdateActiveLists();
    Call("variable_instance_set", {V(i->m_id), V("hp"), V(5)});
    ChangeInstance(i, 1, false);
    ExpectReached(1, i);
    // No longer a walker: the walker's index names nothing.
    EXPECT_TRUE(Call("variable_instance_get", {V(0), V("hp")}).IsUndefined());
    EXPECT_EQ(Call("variable_instance_names_count", {V(0)}).Num(), -1);
}

TEST_F(Check32VarTargets, AnInstanceActivatedThisStep)
{
    CInstance* i = Create(0);
    UpdateActiveLists();
    Call("variable_instance_set", {V(i->m_id), V("hp"), V(5)});
    i->Deactivate();
    UpdateActiveLists();
    EXPECT_TRUE(Call("variable_instance_get", {V(0), V("hp")}).IsUndefined());
    i->Activate();
    ExpectReached(0, i);
}

}  // namespace
