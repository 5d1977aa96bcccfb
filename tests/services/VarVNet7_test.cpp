// The variable built-ins over an instance target called through the table
// with a name or hash whose conversion (a struct's toString or valueOf) is
// game code that destroys the instance found before: the call then answers
// as for a destroyed instance, reading and writing nothing of it.
#include <string>

#include "../library/DsTestUtil.h"
#include "../objects/BuiltinVar_Support.h"
#include "NativeMember.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"

using namespace objtest;
using ds_test::Call;
using ds_test::V;

namespace {

CInstance* g_VarVNet7Victim = nullptr;  // the instance the conversions below destroy
int32_t g_VarVNet7Hash = -1;            // the hash the valueOf below gives

void VarVNet7_Destroy()
{
    if (g_VarVNet7Victim) Command_Destroy(g_VarVNet7Victim);
    g_VarVNet7Victim = nullptr;
}

void F_VarVNet7ToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    VarVNet7_Destroy();
    RValue_Release(&r);
    RValue_InitString(&r, "hp");
}

void F_VarVNet7ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    VarVNet7_Destroy();
    RValue_SetReal(&r, g_VarVNet7Hash);
}

// A struct naming "hp" (as text or hash) and destroying the victim on the way.
V VarVNet7_Destroyer()
{
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    TestStruct_PutNative(o, "toString", F_VarVNet7ToString);
    TestStruct_PutNative(o, "valueOf", F_VarVNet7ValueOf);
    V out;
    RValue_Assign(&out.v, &v);
    RValue_Release(&v);
    return out;
}

struct VarVNet7Instances : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        if (Function_FindBuiltin("variable_instance_get") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}}));
    }
};

}  // namespace

TEST_F(VarVNet7Instances, AnInstanceDestroyedByTheNameIsNotUsed)
{
    g_VarVNet7Hash = Code_Variable_Lookup("hp");
    struct Case {
        const char* name;
        int32_t count;
        bool read;  // answers undefined, as for a destroyed instance
    };
    const Case cases[] = {
        {"variable_instance_get", 2, true},
        {"struct_get_from_hash", 2, true},
        {"struct_set_from_hash", 3, false},
        {"variable_struct_remove", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* victim = Create(0);
        UpdateActiveLists();
        Call("variable_instance_set", {V(victim->m_id), V("hp"), V(9)});
        g_VarVNet7Victim = victim;
        std::vector<V> args{V(victim->m_id), VarVNet7_Destroyer()};
        if (c.count == 3) args.push_back(V(1));
        const V answer = Call(c.name, args);
        EXPECT_EQ(g_VarVNet7Victim, nullptr) << "the argument was not converted";
        if (c.read) {
            EXPECT_TRUE(answer.IsUndefined());
        }
        RValue hp;
        RValue_InitUndefined(&hp);
        ASSERT_TRUE(Variable_GetValue(victim, g_VarVNet7Hash, NO_ARRAY_INDEX, &hp, false, false));
        EXPECT_EQ(RValue_AsReal(&hp), 9);  // neither written nor removed
        RValue_Release(&hp);
        g_ErrorAbortRequested = false;
    }
}
