// The interpreter's with over an object visits the instances of the pending
// lists in the order compiled code's with does: each instance once, one
// taken from a pending list moved to the end of the collection.
#include <algorithm>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "VMAsm.h"
#include "core/Conversions.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable.h"

using namespace objtest;
using namespace VMAsmTypes;

namespace {

struct Check32With : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}}));
    }
    // with (objectIndex) { self.k = n; n = n + 1 } run by the interpreter: the
    // instances in the order the body met them (each keeps the count it saw).
    std::vector<CInstance*> BytecodeOrder(int32_t objectIndex, const std::vector<CInstance*>& instances)
    {
        const int32_t n = Code_Variable_Lookup("check32_with_n");
        const int32_t k = Code_Variable_Lookup("check32_with_k");
        RValue unset;
        for (CInstance* i : instances) {
            RValue_InitUndefined(&unset);
            Variable_SetValue(reinterpret_cast<ZBObjectBase*>(i), k, NO_ARRAY_INDEX, &unset);
        }
        VMAsm a;
        a.PushD(0).PopVar(-7, n, D).PushI(objectIndex).PushEnv(2).Label(1);
        a.PushVar(-7, n).PopVar(-1, k, V);
        a.PushVar(-7, n).PushD(1).Bin(0x0C, V, D).PopVar(-7, n, V);
        a.Label(2).PopEnv(1).PushVar(-7, n).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 4;
        RValue r;
        RValue_InitUnset(&r);
        EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "with", nullptr, nullptr, &r, 0, nullptr); }), "");
        const int32_t runs = RValue_ToInt32(&r);
        RValue_Release(&r);
        std::vector<std::pair<int32_t, CInstance*>> seen;
        for (CInstance* i : instances) {
            RValue v;
            RValue_InitUnset(&v);
            Variable_GetValue(reinterpret_cast<ZBObjectBase*>(i), k, NO_ARRAY_INDEX, &v, false, false);
            if (KindOf(&v) == VALUE_NUMBER) seen.emplace_back(RValue_ToInt32(&v), i);
            RValue_Release(&v);
        }
        std::sort(seen.begin(), seen.end());
        std::vector<CInstance*> order;
        for (const auto& s : seen) order.push_back(s.second);
        EXPECT_EQ(static_cast<size_t>(runs), order.size()) << "an instance was visited twice";
        return order;
    }
    // The same statement as compiled code runs it.
    static std::vector<CInstance*> CompiledOrder(int32_t objectIndex)
    {
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        RValue target;
        RValue_InitReal(&target, objectIndex);
        std::vector<CInstance*> order;
        WithIterator it;
        if (With_Begin(&it, &self, &other, &target) > 0) {
            do order.push_back(self);
            while (With_Next(&it, &self));
        }
        With_End(&it, &self, &other);
        return order;
    }
};

using Order = std::vector<CInstance*>;

}  // namespace

// Three or more instances are visited from the last collected back to the
// first by both; one that changed object or is activated from the inactive
// list in the step, and one deactivated and activated again in it (still in
// its type's lists, queued for activation), is taken from its pending list
// and moves to the end.
TEST_F(Check32With, PendingInstancesAreVisitedInTheCompiledOrder)
{
    struct Case {
        const char* what;
        void (*arrange)(CInstance* a, CInstance* b, CInstance* c, CInstance* d);
        Order (*expected)(CInstance* a, CInstance* b, CInstance* c, CInstance* d);
    } cases[] = {
        {"nothing pending", [](CInstance*, CInstance*, CInstance*, CInstance*) {},
         [](CInstance* a, CInstance* b, CInstance* c, CInstance* d) {
             return Order{d, c, b, a};
         }},
        {"one changed object and back",
         [](CInstance*, CInstance*, CInstance* c, CInstance*) {
             c->ChangeObject(1);
             c->ChangeObject(0);
         },
         [](CInstance* a, CInstance* b, CInstance* c, CInstance* d) {
             return Order{c, d, b, a};
         }},
        {"one activated from the inactive list",
         [](CInstance*, CInstance* b, CInstance*, CInstance*) {
             b->Deactivate();
             UpdateActiveLists();  // b is on the inactive list now
             b->Activate();
         },
         [](CInstance* a, CInstance* b, CInstance* c, CInstance* d) {
             return Order{b, d, c, a};
         }},
        {"one changed object, then one activated from the inactive list",
         [](CInstance*, CInstance* b, CInstance* c, CInstance*) {
             b->Deactivate();
             UpdateActiveLists();
             c->ChangeObject(1);
             c->ChangeObject(0);
             b->Activate();
         },
         [](CInstance* a, CInstance* b, CInstance* c, CInstance* d) {
             return Order{b, c, d, a};
         }},
        {"one deactivated and activated again (never off its type's lists)",
         [](CInstance*, CInstance* b, CInstance*, CInstance*) {
             b->Deactivate();
             b->Activate();
         },
         [](CInstance* a, CInstance* b, CInstance* c, CInstance* d) {
             return Order{b, d, c, a};
         }},
        {"one changed object and back, then it and another deactivated and activated again",
         [](CInstance* a, CInstance*, CInstance* c, CInstance*) {
             c->ChangeObject(1);
             c->ChangeObject(0);
             a->Deactivate();
             a->Activate();
             c->Deactivate();
             c->Activate();
         },
         [](CInstance* a, CInstance* b, CInstance* c, CInstance* d) {
             return Order{c, a, d, b};
         }},
        {"one activated from the inactive list between two queued again",
         [](CInstance* a, CInstance* b, CInstance*, CInstance* d) {
             b->Deactivate();
             UpdateActiveLists();
             a->Deactivate();
             a->Activate();
             b->Activate();
             d->Deactivate();
             d->Activate();
         },
         [](CInstance* a, CInstance* b, CInstance* c, CInstance* d) {
             return Order{d, b, a, c};
         }},
    };
    for (const Case& k : cases) {
        CInstance* a = Create(0);
        CInstance* b = Create(1);
        CInstance* c = Create(0);
        CInstance* d = Create(1);
        k.arrange(a, b, c, d);
        const Order expected = k.expected(a, b, c, d);
        EXPECT_EQ(CompiledOrder(0), expected) << k.what;
        EXPECT_EQ(BytecodeOrder(0, {a, b, c, d}), expected) << k.what;
        for (CInstance* i : {a, b, c, d}) Command_Destroy(i);
        UpdateActiveLists();
    }
}
