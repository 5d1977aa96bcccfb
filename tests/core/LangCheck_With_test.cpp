// with-statements of the interpreter over real instances: an instance id
// selects its instance only while it is selectable, as compiled code's do.
#include <algorithm>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "VMAsm.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable.h"

using namespace objtest;
using namespace VMAsmTypes;

namespace {

struct LangCheckWith : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}}));
    }
    // with (target) { n = n + 1 } run by the interpreter with self as self;
    // gives how often the body ran, or "!" and the report.
    std::string InterpretedVisits(int32_t target, CInstance* self)
    {
        const int32_t n = Code_Variable_Lookup("lang_with_n");
        VMAsm a;
        a.PushD(0).PopVar(-7, n, D).PushI(target).PushEnv(2).Label(1);
        a.PushVar(-7, n).PushD(1).Bin(0x0C, V, D).PopVar(-7, n, V);
        a.Label(2).PopEnv(1).PushVar(-7, n).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 4;
        RValue r;
        RValue_InitUnset(&r);
        std::string e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "with", self, self, &r, 0, nullptr); });
        std::string got = RValue_Text(&r, 16);
        RValue_Release(&r);
        return e.empty() ? got : "!" + e;
    }
    // The instances the interpreter's with (target) { n = n + 1; order = n }
    // visited, in visiting order.
    std::vector<CInstance*> InterpretedOrder(int32_t target, CInstance* self, const std::vector<CInstance*>& all)
    {
        const int32_t n = Code_Variable_Lookup("lang_with_n");
        const int32_t order = Code_Variable_Lookup("lang_with_order");
        for (CInstance* i : all) {
            RValue zero;
            RValue_InitReal(&zero, 0);
            Variable_SetValue(reinterpret_cast<ZBObjectBase*>(i), order, NO_ARRAY_INDEX, &zero);
        }
        VMAsm a;
        a.PushD(0).PopVar(-7, n, D).PushI(target).PushEnv(2).Label(1);
        a.PushVar(-7, n).PushD(1).Bin(0x0C, V, D).PopVar(-7, n, V).PushVar(-7, n).PopVar(-1, order, V);
        a.Label(2).PopEnv(1).PushVar(-7, n).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 4;
        RValue r;
        RValue_InitUnset(&r);
        EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "with", self, self, &r, 0, nullptr); }), "");
        std::vector<CInstance*> seen(all.size() + 1, nullptr);
        for (CInstance* i : all) {
            RValue v;
            RValue_InitUnset(&v);
            Variable_GetValue(reinterpret_cast<ZBObjectBase*>(i), order, NO_ARRAY_INDEX, &v, false, false);
            const int32_t k = static_cast<int32_t>(RValue_AsReal(&v));
            if (k >= 1 && k <= static_cast<int32_t>(all.size())) seen[static_cast<size_t>(k - 1)] = i;
            RValue_Release(&v);
        }
        seen.resize(r.val > 0 ? static_cast<size_t>(r.val) : 0);
        RValue_Release(&r);
        return seen;
    }
    std::vector<CInstance*> CompiledOrder(int32_t target, CInstance* self)
    {
        RValue t;
        RValue_InitReal(&t, target);
        CInstance* s = self;
        CInstance* o = self;
        WithIterator it;
        std::vector<CInstance*> seen;
        if (With_Begin(&it, &s, &o, &t) > 0) {
            do seen.push_back(s);
            while (With_Next(&it, &s));
        }
        With_End(&it, &s, &o);
        return seen;
    }
    // The same statement as compiled code runs it.
    std::string CompiledVisits(int32_t target, CInstance* self)
    {
        RValue t;
        RValue_InitReal(&t, target);
        CInstance* s = self;
        CInstance* o = self;
        WithIterator it;
        int32_t n = 0;
        if (With_Begin(&it, &s, &o, &t) > 0) {
            do ++n;
            while (With_Next(&it, &s));
        }
        With_End(&it, &s, &o);
        return std::to_string(n);
    }
};

}  // namespace

TEST_F(LangCheckWith, AnInstanceIdSelectsOnlyASelectableInstance)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    CInstance* c = Create(1);
    struct Case {
        const char* what;
        int32_t target;
        const char* visits;
    };
    auto check = [&](const std::vector<Case>& cases) {
        for (const Case& k : cases) {
            EXPECT_EQ(InterpretedVisits(k.target, a), k.visits) << k.what;
            EXPECT_EQ(CompiledVisits(k.target, a), k.visits) << k.what;
        }
    };
    check({{"active id", b->m_id, "1"}, {"object", 1, "2"}, {"missing id", 999999, "0"}});
    b->Deactivate();
    Command_Destroy(c);
    check({{"deactivated id", b->m_id, "0"}, {"destroyed id", c->m_id, "0"}, {"object", 1, "0"}, {"all", -3, "1"}});
    b->Activate();
    UpdateActiveLists();
    check({{"activated again", b->m_id, "1"}});
}

// Instances also on the pending lists (changed into the object, or activated
// during this step) are visited once, as compiled code visits them; one that
// changed object goes to the end of the collection, so it is visited first.
TEST_F(LangCheckWith, AnObjectsInstancesOnThePendingListsAreVisitedOnce)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    CInstance* self = Create(1);
    a->ChangeObject(1);
    a->ChangeObject(0);  // on the object-change list, in its type's lists
    std::vector<CInstance*> compiled = CompiledOrder(0, self);
    EXPECT_EQ(compiled, (std::vector<CInstance*>{a, self, b}));
    EXPECT_EQ(InterpretedOrder(0, self, {a, b, self}), compiled);

    b->Deactivate();
    b->Activate();  // still in its type's lists and queued for activation
    compiled = CompiledOrder(0, self);
    std::vector<CInstance*> interpreted = InterpretedOrder(0, self, {a, b, self});
    EXPECT_EQ(compiled.size(), 3u);
    std::sort(compiled.begin(), compiled.end());
    std::sort(interpreted.begin(), interpreted.end());
    EXPECT_EQ(interpreted, compiled);
    EXPECT_EQ(WithList_Count(), 0);
}
