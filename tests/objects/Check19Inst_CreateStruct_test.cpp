// The variables struct of instance_create_depth whose member's valueOf adds
// members to that same struct while the members are copied: the struct's
// map grew under the walk, so members were skipped or met twice. Each member
// the struct had as the copy began is written once.
#include <string>

#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "data/Code_Chunks.h"

using namespace objtest;
using testval::Num;

namespace {

ZBObjectBase* g_Check19InstGrown = nullptr;
int32_t g_Check19InstValueOfCalls = 0;
constexpr int32_t kCheck19InstPlain = 24;
constexpr int32_t kCheck19InstAdded = 200;

// Adds many members to the struct being copied, then reads as 5.
void F_Check19InstGrowingValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_Check19InstValueOfCalls;
    if (g_Check19InstGrown) {
        for (int32_t k = 0; k < kCheck19InstAdded; ++k) {
            RValue n = Num(k);
            JS_PutProperty(g_Check19InstGrown, ("check19_added_" + std::to_string(k)).c_str(), &n, false);
        }
        g_Check19InstGrown = nullptr;
    }
    RValue_SetReal(&r, 5.0);
}

struct Check19InstCreateStruct : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"plain"}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        g_Check19InstGrown = nullptr;
        Function_Free();
        BuiltinVarTest::TearDown();
    }
};

}  // namespace

TEST_F(Check19InstCreateStruct, EveryMemberIsCopiedOnceWhenAValueGrowsTheStruct)
{
    // The growing value under several names, among plain members put before
    // and after it: somewhere the walk meets it late.
    for (const char* name : {"x", "y", "speed", "direction", "image_angle", "depth", "friction", "gravity"}) {
        for (int32_t before : {0, kCheck19InstPlain / 2, kCheck19InstPlain}) {
            SCOPED_TRACE(std::string(name) + " after " + std::to_string(before));
            RValue vars;
            ZBObjectBase* s = RValue_SetNewStruct(&vars);
            for (int32_t k = 0; k < kCheck19InstPlain; ++k) {
                if (k == before) {
                    RValue grow;
                    ZBObjectBase* grower = RValue_SetNewStruct(&grow);
                    TestStruct_PutNative(grower, "valueOf", F_Check19InstGrowingValueOf);
                    JS_PutProperty(s, name, &grow, false);
                    RValue_Release(&grow);
                }
                RValue n = Num(100 + k);
                JS_PutProperty(s, ("check19_plain_" + std::to_string(k)).c_str(), &n, false);
            }
            if (before == kCheck19InstPlain) {
                RValue grow;
                ZBObjectBase* grower = RValue_SetNewStruct(&grow);
                TestStruct_PutNative(grower, "valueOf", F_Check19InstGrowingValueOf);
                JS_PutProperty(s, name, &grow, false);
                RValue_Release(&grow);
            }
            g_Check19InstGrown = s;
            g_Check19InstValueOfCalls = 0;
            RValue copy;
            RValue_CopyConstruct(&copy, &vars);
            RValue r = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(0), copy});
            CInstance* i = Instance_FindById(ZBGetInt32(&r, 0));
            ASSERT_NE(i, nullptr);
            EXPECT_EQ(g_Check19InstValueOfCalls, 1);
            int32_t missing = 0;
            for (int32_t k = 0; k < kCheck19InstPlain; ++k) {
                RValue* v = i->SlotById(Code_Variable_Lookup(("check19_plain_" + std::to_string(k)).c_str()));
                if (v == nullptr || RValue_GetKind(v) != VALUE_NUMBER || v->val != 100.0 + k) ++missing;
            }
            EXPECT_EQ(missing, 0);
            RValue_Release(&vars);
        }
    }
}

