// The variable and struct built-ins on instances of a rollback game's managed
// objects while the session holds them read-only (their draw events): every
// write built-in is refused as a plain assignment is, so no peer's state
// drifts from the others'.
#include <string>

#include "../library/DsTestUtil.h"
#include "../objects/BuiltinVar_Support.h"
#include "core/Code_Variable.h"
#include "core/Variable.h"
#include "objects/Instance.h"

using namespace objtest;
using ds_test::Call;
using ds_test::V;

namespace Ck39GcxVariables {

struct Ck39GcxVariablesTest : BuiltinVarTest {
    VariableInstanceHooks savedHooks = g_VariableInstanceHooks;
    void SetUp() override
    {
        Code_Variable_Free();
        BuiltinVarTest::SetUp();
        if (Function_FindBuiltin("variable_struct_set_pre") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        ASSERT_TRUE(LoadGame({ObjectDef{"obj_ship"}}));
        savedHooks = g_VariableInstanceHooks;
    }
    void TearDown() override
    {
        g_ManagedLockDepth = 0;
        g_RollbackGameRunning = 0;
        g_VariableInstanceHooks = savedHooks;
        BuiltinVarTest::TearDown();
    }
    // Every instance managed, the session running and locked.
    static void Lock()
    {
        g_VariableInstanceHooks.isManaged = [](ZBObjectBase*) { return true; };
        g_RollbackGameRunning = 1;
        g_ManagedLockDepth = 1;
        g_ManagedLockReason = "Managed object can't be changed during the draw event";
    }
};

TEST_F(Ck39GcxVariablesTest, WritesIntoALockedManagedInstanceAreRefused)
{
    CInstance* ship = Create(0);
    ASSERT_NE(ship, nullptr);
    Call("variable_instance_set", {V(ship->m_id), V("fuel"), V(5)});
    Lock();
    const std::string refused = "Writing to variable 'fuel' in managed object 'obj_ship' which is read-only.";
    for (const char* row :
         {"variable_instance_set", "struct_set", "variable_struct_set_pre", "variable_struct_set_post"}) {
        const std::string report = ReportOf([&] { Call(row, {V(ship->m_id), V("fuel"), V(9)}); });
        EXPECT_EQ(report.rfind(refused, 0), 0u) << row << ": " << report;
        g_ManagedLockDepth = 0;
        EXPECT_EQ(Call("variable_instance_get", {V(ship->m_id), V("fuel")}).Num(), 5) << row;
        g_ManagedLockDepth = 1;
    }
    // Unlocked, the same writes go through.
    g_ManagedLockDepth = 0;
    EXPECT_EQ(Call("variable_struct_set_post", {V(ship->m_id), V("fuel"), V(6)}).Num(), 5);
    EXPECT_EQ(Call("variable_struct_set_pre", {V(ship->m_id), V("fuel"), V(7)}).Num(), 7);
    EXPECT_EQ(Call("variable_instance_get", {V(ship->m_id), V("fuel")}).Num(), 7);
}

ZBObjectBase* s_managed = nullptr;

// Unlocked, a managed instance takes no reference to an unmanaged one.
TEST_F(Ck39GcxVariablesTest, AManagedInstanceTakesNoReferenceToAnUnmanagedOne)
{
    CInstance* ship = Create(0);
    CInstance* loose = Create(0);
    ASSERT_NE(loose, nullptr);
    s_managed = reinterpret_cast<ZBObjectBase*>(ship);
    g_VariableInstanceHooks.isManaged = [](ZBObjectBase* o) { return o == s_managed; };
    g_RollbackGameRunning = 1;
    const std::string refused =
        "Writing reference to unmanaged object 'obj_ship' to variable 'target' in managed object";
    for (const char* row : {"variable_instance_set", "variable_struct_set_pre", "variable_struct_set_post"}) {
        const std::string report =
            ReportOf([&] { Call(row, {V(ship->m_id), V("target"), V::Ref(REFTYPE_INSTANCE, loose->m_id)}); });
        EXPECT_EQ(report.rfind(refused, 0), 0u) << row << ": " << report;
        EXPECT_TRUE(Call("variable_instance_get", {V(ship->m_id), V("target")}).IsUndefined()) << row;
    }
    // The unmanaged one takes a reference to the managed one.
    Call("variable_struct_set_pre", {V(loose->m_id), V("target"), V::Ref(REFTYPE_INSTANCE, ship->m_id)});
    EXPECT_EQ(Call("variable_instance_get", {V(loose->m_id), V("target")}).Kind(), VALUE_REF);
}

}  // namespace Ck39GcxVariables
