// Break instructions that the compiler emits for element access, run by the
// interpreter with the generational collector on: what they make must stay
// reachable for a collection of the young generations only.
#include <gtest/gtest.h>

#include <vector>

#include "../objects/GC_Support.h"
#include "VMAsm.h"
#include "core/Array.h"
#include "core/GC.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

namespace Ck40DbgBreakInstructions {

using namespace VMAsmTypes;

struct Ck40DbgBreakInstructions : GCTestBase, testing::WithParamInterface<bool> {
    void SetUp() override { StartCollector(false); }
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        GCTestBase::TearDown();
    }
};

// a[0][1] = 5 where a[0] is a number: pushac makes a[0] a new array inside
// an outer array that has aged into an older generation. A collection of
// the youngest generation alone must keep it (the outer array is
// remembered for it), in either loop.
TEST_P(Ck40DbgBreakInstructions, AnInnerArrayMadeByAnElementStoreSurvivesAYoungCollection)
{
    ASSERT_TRUE(g_GCEnabled);
    g_VMCheckingLoop = GetParam();
    ZBObjectBase* owner = NewStruct();
    GC_AddRoot(owner);
    RValue outer;
    RefArray* items = RValue_InitArray(&outer);
    Array_Resize(items, 1);  // a[0] is the number 0
    SetMember(owner, "a", outer);
    // Survivors of deep collections move to older generations.
    GC_CollectGenerations(2);
    GC_CollectGenerations(3);
    GC_ProcessDecRefList();
    ASSERT_GT(items->thing->m_generation, 0);

    VMAsm a;
    a.PushD(5).Conv(D, V).PushVar(-15, BuiltinGlobalsStart + 2).PushI(0).Break(-4);  // the element a[0]
    a.PushI(1).Break(-3);                                                              // stored at 1
    a.PushD(1).Conv(D, V).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue r;
    RValue_InitUnset(&r);
    ASSERT_TRUE(VM_ExecuteBuffer(&buffer, "store", nullptr, nullptr, &r, 1, &outer));
    RValue_Release(&r);
    ASSERT_EQ(outer.pRefArray, items);  // stored in place, not into a copy
    ASSERT_EQ(KindOf(&items->items[0]), static_cast<uint32_t>(VALUE_ARRAY));
    GCArrayThing* inner = items->items[0].pRefArray->thing;
    const int32_t slot = inner->m_tableSlot;

    GC_CollectGenerations(0);
    GC_ProcessDecRefList();
    GC_DeletePendingFrees();
    ASSERT_TRUE(IsLive(inner, slot)) << "a[0] was freed while a holds it";
    ASSERT_EQ(KindOf(&items->items[0]), static_cast<uint32_t>(VALUE_ARRAY));
    const RefArray* row = items->items[0].pRefArray;
    ASSERT_EQ(row->length, 2);
    EXPECT_EQ(row->items[1].val, 5.0);
    GC_RemoveRoot(owner);
}

INSTANTIATE_TEST_SUITE_P(Loop, Ck40DbgBreakInstructions, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Checking" : "Fast"; });

}  // namespace Ck40DbgBreakInstructions
