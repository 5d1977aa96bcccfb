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
} g_Check20IterSeen;

RValue* Check20Iter_Method(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    ++g_Check20IterSeen.calls;
    g_Check20IterSeen.self = self;
    g_Check20IterSeen.other = other;
    g_Check20IterSeen.withOther = WithSelves(TARGET_OTHER, self, other);
    g_Check20IterSeen.withSelf = WithSelves(TARGET_SELF, self, other);
    RValue_Release(result);
    RValue_InitReal(result, 0);
    return result;
}

struct Check20IterTargets : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}, ObjectDef{"loner"}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        Function_AddArea(BUILTIN_AREA_DS);
        g_Check20IterSeen = MethodSeen();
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
TEST_F(Check20IterTargets, WithOtherOrSelfOfNoInstanceSelectsNothing)
{
    CInstance* a = Create(0);
    auto* method = new CScriptRef(g_InstanceVariableCount, VALUE_UNSET);
    method->m_compiled = Check20Iter_Method;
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

    ASSERT_EQ(g_Check20IterSeen.calls, 1);
    EXPECT_EQ(g_Check20IterSeen.self, a);
    EXPECT_EQ(g_Check20IterSeen.other, nullptr);
    EXPECT_EQ(g_Check20IterSeen.withOther, V{});
    EXPECT_EQ(g_Check20IterSeen.withSelf, (V{a}));

    // The same for each special target with its instance missing.
    EXPECT_EQ(WithSelves(TARGET_OTHER, a, nullptr), V{});
    EXPECT_EQ(WithSelves(TARGET_SELF, nullptr, a), V{});
    EXPECT_EQ(WithSelves(TARGET_BUILTIN, nullptr, a), V{});
    EXPECT_EQ(WithSelves(TARGET_OTHER, nullptr, a), (V{a}));
    EXPECT_EQ(WithSelves(TARGET_SELF, a, nullptr), (V{a}));
}

// A walk of base by compiled code's with: the body changes a child into
// loner, destroys one base, deactivates the other and makes a new child. The
// instances selected at the start are all visited, the new one is not; then
// the built-ins and a new with agree on who is there, before and after the
// step's lists are brought up to date.
TEST_F(Check20IterTargets, BodyThatChangesTheWalkedObjectThenTargetsAgree)
{
    CInstance* b1 = Create(0);
    CInstance* c1 = Create(1);
    CInstance* b2 = Create(0);
    CInstance* l1 = Create(2);
    RValue t = Num(0);
    WithIterator it;
    CInstance* self = l1;
    CInstance* other = nullptr;
    V seen;
    CInstance* made = nullptr;
    if (With_Begin(&it, &self, &other, &t) > 0) {
        do {
            seen.push_back(self);
            if (seen.size() > 1) continue;
            CallBuiltin("instance_change", {Num(2), Num(1)}, c1, nullptr);
            CallBuiltin("instance_destroy", {Num(b1->m_id)}, self, other);
            CallBuiltin("instance_deactivate_object", {Num(b2->m_id)}, self, other);
            RValue r = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(1)}, self, other);
            made = Instance_FindById(static_cast<int32_t>(r.v64));
            RValue_Release(&r);
        } while (With_Next(&it, &self));
    }
    With_End(&it, &self, &other);
    EXPECT_EQ(seen, (V{b2, c1, b1}));
    ASSERT_NE(made, nullptr);

    const struct {
        int32_t target;
        double number;
        int32_t find0, find1, nearest;
        V with;
    } cases[] = {
        {0, 1, made->m_id, TARGET_NOONE, made->m_id, {made}},
        {1, 1, made->m_id, TARGET_NOONE, made->m_id, {made}},
        {2, 2, l1->m_id, c1->m_id, l1->m_id, {c1, l1}},
        {TARGET_ALL, 3, c1->m_id, l1->m_id, c1->m_id, {made, l1, c1}},
    };
    for (bool updated : {false, true}) {
        if (updated) {
            UpdateActiveLists();
            room->RemoveDestroyedInstances(false);
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "target " << c.target << (updated ? " updated" : ""));
            EXPECT_EQ(Real("instance_number", {Num(c.target)}), c.number);
            EXPECT_EQ(Real("instance_exists", {Num(c.target)}), 1.0);
            EXPECT_EQ(Real("instance_find", {Num(c.target), Num(0)}), c.find0);
            EXPECT_EQ(Real("instance_find", {Num(c.target), Num(1)}), c.find1);
            EXPECT_EQ(Real("instance_nearest", {Num(0), Num(0), Num(c.target)}), c.nearest);
            EXPECT_EQ(WithSelves(c.target, l1, nullptr), c.with);
        }
    }
}
