// callv of a bound method value over a bytecode script whose "length" is a
// struct with a valueOf (game code) that empties the bound arguments.
#include <string>
#include <vector>

#include "NativeMember.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/GC.h"
#include "core/Script.h"
#include "core/Struct.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

namespace {

using namespace VMAsmTypes;

struct VmCheck15Calls : ValueTest, VMScriptTable {
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(2);
    }
    void TearDown() override
    {
        DetachScripts();
        Function_Free();
    }
};

RefArray* g_vmCheck15Bound = nullptr;

// valueOf of the method's "length": the bound arguments go (their elements released first).
void F_VmCheck15EmptyingValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_vmCheck15Bound) {
        for (int32_t i = 0; i < g_vmCheck15Bound->length; ++i) RValue_Release(&g_vmCheck15Bound->items[i]);
        Array_Resize(g_vmCheck15Bound, 0);
    }
    RValue_SetReal(&result, 0);
}

// The bound arguments were taken (their count and block) before "length" was
// converted, and copied from the freed block after.
TEST_F(VmCheck15Calls, ALengthWhoseValueOfEmptiesTheBoundArgumentsIsReadFirst)
{
    VMAsm body;  // return 7
    body.PushD(7).Conv(D, V).RetOf(V);
    AddScript("txs_Script_vm_check15_seven", body, 0);
    CScript script;
    script.m_name = "txs_Script_vm_check15_seven";
    script.m_code = scripts.back().code.release();  // the script record owns it
    RValue method;
    RValue_InitUndefined(&method);
    CScriptRef* ref = Method_NewEmpty(&method);
    ref->m_script = &script;
    RValue self;
    JS_NewObject(&self);
    GC_AddRoot(self.pObj);
    GC_AddRoot(ref);
    RValue_Assign(&ref->m_boundSelf, &self);
    RValue bound;
    g_vmCheck15Bound = RValue_InitArray(&bound);
    Array_Resize(g_vmCheck15Bound, 3);
    for (int32_t i = 0; i < 3; ++i) RValue_InitString(&g_vmCheck15Bound->items[i], "a bound argument");
    ref->AddRValue("[[BoundArgs]]", &bound, PROP_DEFAULT);
    RValue_Release(&bound);
    RValue length;
    JS_NewObject(&length);
    TestStruct_PutNative(length.pObj, "valueOf", F_VmCheck15EmptyingValueOf);
    ref->AddRValue("length", &length, PROP_DEFAULT);
    RValue_Release(&length);

    VMAsm callv;  // return argument0()
    callv.PushD(0).Conv(D, V).PushVar(-15, BuiltinGlobalsStart + 2).CallV(0).Ret();
    std::vector<uint8_t> bytes = callv.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        RValue args[1];
        RValue_CopyConstruct(&args[0], &method);
        RValue r;
        RValue_InitUnset(&r);
        const std::string error = ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 1, args); });
        EXPECT_EQ(error, "") << checking;
        EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_NUMBER)) << checking;
        if (KindOf(&r) == VALUE_NUMBER) {
            EXPECT_EQ(r.val, 7.0) << checking;
        }
        RValue_Release(&r);
        RValue_Release(&args[0]);
    }
    g_VMCheckingLoop = false;
    g_vmCheck15Bound = nullptr;
    GC_RemoveRoot(ref);
    GC_RemoveRoot(self.pObj);
    RValue_Release(&method);
}

}  // namespace
