// virtual_key_add called through the table with a key argument whose valueOf
// (script code) adds a virtual key itself: each call keeps a slot of its own.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Struct.h"
#include "input/IO_VirtualKeys.h"

namespace vsvc7_input_test {

using testval::Num;

double g_VSvc7InInner = -1;  // the handle the valueOf below was given

// valueOf: adds a key for 'B' and gives 'A'.
void F_VSvc7InAddingValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue inner = CallBuiltin("virtual_key_add", {Num(0), Num(0), Num(10), Num(10), Num('B')});
    g_VSvc7InInner = RValue_AsReal(&inner);
    RValue_Release(&inner);
    RValue_SetReal(&r, 'A');
}

struct VSvc7InputLookups : ::testing::Test {
    void SetUp() override
    {
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        Function_AddArea(BUILTIN_AREA_ZABRO);
        IO_CreateVirtualKeys();
    }
    void TearDown() override
    {
        IO_FreeVirtualKeys();
        Function_Free();
    }
};

TEST_F(VSvc7InputLookups, VirtualKeyAddedWhileTheArgumentsAreReadKeepsItsOwnSlot)
{
    RValue key;
    ZBObjectBase* o = RValue_SetNewStruct(&key);
    TestStruct_PutNative(o, "valueOf", F_VSvc7InAddingValueOf);
    RValue outer = CallBuiltin("virtual_key_add", {Num(20), Num(20), Num(10), Num(10), key});
    ASSERT_GE(g_VSvc7InInner, 1);
    ASSERT_GE(outer.val, 1);
    EXPECT_NE(outer.val, g_VSvc7InInner);
    EXPECT_EQ(IO_GetVirtualKey(int32_t(g_VSvc7InInner) - 1)->key, 'B');
    EXPECT_EQ(IO_GetVirtualKey(int32_t(outer.val) - 1)->key, 'A');
    EXPECT_EQ(IO_GetVirtualKey(int32_t(outer.val) - 1)->left, 20);
}

}  // namespace vsvc7_input_test
