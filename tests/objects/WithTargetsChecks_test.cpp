// Targets of every kind through compiled code's with-statement and the
// instance built-ins, also when no self or other is at hand and when the
// body changes the instances it walks.
#include <vector>

#include "BuiltinVar_Support.h"
#include "TestValues.h"
#include "core/ZBObjectBase.h"
#include "library/Ds_Kinds.h"
#include "objects/MotionPlanning.h"
#include "objects/With.h"

using namespace objtest;
using testval::Num;

namespace {

// Runs a with-statement as compiled code does; the selves the body saw.
std::vector<ZBObjectBase*> WithSelves(int32_t target, CInstance* self, CInstance* other)
{
    std::vector<ZBObjectBase*> seen;
    RValue t;
    RValue_InitReal(&t, target);
    WithIterator it;
    CInstance* s = self;
    CInstance* o = other;
    if (With_Begin(&it, &s, &o, &t) > 0) {
        do seen.push_back(s);
        while (With_Next(&it, &s));
    }
    With_End(&it, &s, &o);
    EXPECT_EQ(s, self);
    EXPECT_EQ(o, other);
    return seen;
}

// What the compiled method below saw: its own self and other, and the selves
// of with (other) and with (self) inside it.
struct MethodSeen {
    int32_t calls = 0;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    std::vector<ZBObjectBase*> withOther, withSelf;
} g_Audit20IterSeen;

RValue* Audit20Iter_Method(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    ++g_Audit20IterSeen.calls;
    g_Audit20IterSeen.self = self;
    g_Audit20IterSeen.other = other;
    g_Audit20IterSeen.withOther = WithSelves(TARGET_OTHER, self, other);
    g_Audit20IterSeen.withSelf = WithSelves(TARGET_SELF, self, other);
    RValue_Release(result);
    RValue_InitReal(result, 0);
    return result;
}

struct Audit20IterTargets : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}, ObjectDef{"loner"}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        Function_AddArea(BUILTIN_AREA_DS);
        g_Audit20IterSeen = MethodSeen();
    }
    void TearDown() override
    {
        DS_FreeAll();
        Function_Free();
        BuiltinVarTest::TearDown();
    }
    static double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr,
                       CInstance* other = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self, other);
        double d = RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
};

using V = std::vector<ZBObjectBase*>;

}  // namespace

// A method bound to an instance that the engine calls with no caller (the
// cell test of ds_grid_to_mp_grid) has no other: with (other) inside it ran
// its body once on no instance, where the bytecode form selects nothing.
TEST_F(Audit20IterTargets, WithOtherOrSelfOfNoInstanceSelectsNothing)
{
    CInstance* a = Create(0);
    auto* method = new CScriptRef(g_InstanceVariableCount, VALUE_UNSET);
    method->m_compiled = Audit20Iter_Method;
    method->m_name = "txs_Script_cell_blocked";
    method->m_boundSelf.kind = VALUE_STRUCT;
    method->m_boundSelf.flags = 0;
    method->m_boundSelf.pObj = a;
    RValue m;
    m.kind = VALUE_STRUCT;
    m.flags = 0;
    m.pObj = method;

    RValue grid = CallBuiltin("ds_grid_create", {Num(1), Num(1)});
    const int32_t mp = MotionGrid_Create(0, 0, 1, 1, 8, 8);
    ASSERT_GE(mp, 0);
    RValue gridArg;
    RValue_CopyConstruct(&gridArg, &grid);
    CallBuiltin("ds_grid_to_mp_grid", {gridArg, Num(mp), m});
    MotionGrid_Destroy(mp);
    RValue_Release(&grid);

    ASSERT_EQ(g_Audit20IterSeen.calls, 1);
    EXPECT_EQ(g_Audit20IterSeen.self, a);
    EXPECT_EQ(g_Audit20IterSeen.other, nullptr);
    EXPECT_EQ(g_Audit20IterSeen.withOther, V{});
    EXPECT_EQ(g_Audit20IterSeen.withSelf, (V{a}));

    // The same for each special target with its instance missing.
    EXPECT_EQ(WithSelves(TARGET_OTHER, a, nullptr), V{});
    EXPECT_EQ(WithSelves(TARGET_SELF, nullptr, a), V{});
    EXPECT_EQ(WithSelves(TARGET_BUILTIN, nullptr, a), V{});
    EXPECT_EQ(WithSelves(TARGET_OTHER, nullptr, a), (V{a}));
    EXPECT_EQ(WithSelves(TARGET_SELF, a, nullptr), (V{a}));
}
