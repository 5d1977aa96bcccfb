// The array a nested element write names as its container (the last written
// array, and the copy savearef keeps of it) does not outlive the run: the
// collector frees the array between frames, and a later run's popaf must not
// take the freed array as its container.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable.h"

namespace {

using namespace VMAsmTypes;

struct Check22Vm_WrittenArrays : ValueTest {
    void TearDown() override { g_VMCheckingLoop = false; }
};

std::string Check22VmRun(VMAsm& code, ZBObjectBase* self)
{
    std::vector<uint8_t> bytes = code.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue r;
    RValue_InitUnset(&r);
    auto* s = reinterpret_cast<CInstance*>(self);
    const std::string report = ReportOf([&] { VM_ExecuteBuffer(&buffer, "write", s, s, &r, 0, nullptr); });
    RValue_Release(&r);
    return report;
}

// One run takes s1.b[3] for writing and saves its array (savearef) without
// restoring it; s1 goes and a complete collection frees its array. A later
// run over s2 takes s2.b[3] for writing, overwrites that element with 5, and
// restores the saved array (restorearef) before the element store (popaf):
// the store takes no freed container and writes a new row holding 9.
TEST_F(Check22Vm_WrittenArrays, ASavedArrayOfAnEndedRunIsNoContainerOfALaterStore)
{
    const int32_t b = Code_Variable_Lookup("check22_vm_written_b");
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        RValue s1, s2;
        JS_NewObject(&s1);
        JS_NewObject(&s2);
        GC_AddRoot(s2.pObj);
        VMAsm save;  // s1.b[3] for writing; savearef; dropped
        save.PushI(3).PushVar(-1, b, VMAsm::Ref(b, 0x10000000u)).Break(-8).PopZ(V).PushImm(0).Conv(I, V).Ret();
        EXPECT_EQ(Check22VmRun(save, s1.pObj), "") << checking;
        RValue_Release(&s1);
        RValue_InitUndefined(&s1);
        GC_Collect();

        VMAsm store;  // 9 into s2.b[3][0], with s2.b[3] = 5 and restorearef in between
        store.PushD(9).Conv(D, V).PushI(3).PushVar(-1, b, VMAsm::Ref(b, 0x10000000u));
        store.PushD(5).Conv(D, V).PushI(3).PopVar(-1, b, V, VMAsm::Ref(b) & ~0x80000000u);
        store.Break(-9).PushI(0).Break(-3).PushImm(0).Conv(I, V).Ret();
        EXPECT_EQ(Check22VmRun(store, s2.pObj), "") << checking;
        RValue* row = nullptr;
        if (RValue* v = s2.pObj->FindValue("check22_vm_written_b"); v && KindOf(v) == VALUE_ARRAY)
            row = Array_ElementIfInRange(v, 3);
        ASSERT_NE(row, nullptr) << checking;
        ASSERT_EQ(KindOf(row), VALUE_ARRAY) << checking;
        ASSERT_GE(Array_Length(row->pRefArray), 1) << checking;
        EXPECT_EQ(row->pRefArray->items[0].val, 9.0) << checking;
        GC_RemoveRoot(s2.pObj);
        GC_Collect();
    }
}

}  // namespace
