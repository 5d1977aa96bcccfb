// Arrays shared between owners and written by the interpreter: the writer
// gets its own copy, and the other holders keep the array as it was.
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

struct VmCheck11Arrays : ValueTest {
    void TearDown() override { g_VMCheckingLoop = false; }
};

// The member id's array of a struct (null when the member holds none).
RefArray* VmCheck11ArrayOf(ZBObjectBase* o, int32_t id)
{
    RValue* v = o->FindValue(Code_Variable_GetName(0, id));
    return v && KindOf(v) == VALUE_ARRAY ? v->pRefArray : nullptr;
}

// holder.a = [1, 2]; writer.b = holder.a (one array, two owners); then, run
// with writer as self: b[3][0] = 9. The writer's b is a copy that holds the
// new row; holder.a keeps its two elements, in both loops.
TEST_F(VmCheck11Arrays, ANestedWriteIntoASharedArrayLeavesTheOtherHoldersArrayAsItWas)
{
    const int32_t a = Code_Variable_Lookup("vm_check11_arrays_a");
    const int32_t b = Code_Variable_Lookup("vm_check11_arrays_b");
    VMAsm code;  // b[3][0] = 9
    code.PushD(9).Conv(D, V).PushI(3).PushVar(-1, b, VMAsm::Ref(b, 0x10000000u)).PushI(0).Break(-3);
    code.PushImm(0).Conv(I, V).Ret();
    std::vector<uint8_t> bytes = code.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        RValue holder, writer, items;
        JS_NewObject(&holder);
        JS_NewObject(&writer);
        GC_AddRoot(holder.pObj);
        GC_AddRoot(writer.pObj);
        RefArray* shared = RValue_InitArray(&items);
        Array_Resize(shared, 2);
        RValue_InitReal(&shared->items[0], 1);
        RValue_InitReal(&shared->items[1], 2);
        shared->owner = holder.pObj;  // made by the holder's code
        Variable_SetValue(holder.pObj, a, NO_ARRAY_INDEX, &items);
        RValue_Release(&items);
        RValue_InitUnset(&items);
        Variable_GetValue(holder.pObj, a, NO_ARRAY_INDEX, &items, false, false);
        Variable_SetValue(writer.pObj, b, NO_ARRAY_INDEX, &items);
        RValue_Release(&items);
        ASSERT_EQ(VmCheck11ArrayOf(writer.pObj, b), VmCheck11ArrayOf(holder.pObj, a));

        RValue r;
        RValue_InitUnset(&r);
        auto* self = reinterpret_cast<CInstance*>(writer.pObj);
        EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "write", self, self, &r, 0, nullptr); }), "") << checking;
        RValue_Release(&r);
        RefArray* kept = VmCheck11ArrayOf(holder.pObj, a);
        RefArray* written = VmCheck11ArrayOf(writer.pObj, b);
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(written, nullptr);
        EXPECT_NE(kept, written) << checking;
        EXPECT_EQ(kept->length, 2) << checking;
        EXPECT_EQ(written->length, 4) << checking;
        if (written->length == 4 && KindOf(&written->items[3]) == VALUE_ARRAY && written->items[3].pRefArray->length > 0)
            EXPECT_EQ(written->items[3].pRefArray->items[0].val, 9.0) << checking;
        else
            ADD_FAILURE() << "no row at 3 " << checking;
        GC_RemoveRoot(holder.pObj);
        GC_RemoveRoot(writer.pObj);
    }
}

}  // namespace
