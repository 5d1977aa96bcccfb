// Method values over bytecode scripts called the way game code calls them
// (method_call through the table, a getter run by a member read): a "length"
// whose conversion runs game code is converted once per call.
#include <string>
#include <vector>

#include "Builtins.h"
#include "NativeMember.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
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

struct Check16CoreCalls : ValueTest, VMScriptTable {
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(2);
        EnterBuiltinArea(BUILTIN_AREA_MATH);  // method_call
    }
    void TearDown() override
    {
        DetachScripts();
        Function_Free();
    }
};

// A valueOf that answers 0 the first time and 2e9 after.
int32_t g_check16LengthReads = 0;
void F_Check16GrowingLength(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, g_check16LengthReads++ == 0 ? 0 : 2e9);
}

// A method over a bytecode script whose code uses the arguments object, with
// a "length" whose valueOf answers 0 the first time and 2e9 after.
struct Check16GrowingMethod {
    CScript script;
    RValue value;
    Check16GrowingMethod(Check16CoreCalls& t, const char* name)
    {
        VMAsm body;  // return 5
        body.PushD(5).Conv(D, V).RetOf(V);
        t.AddScript(name, body, 0);
        script.m_name = name;
        script.m_code = t.scripts.back().code.release();  // the script record owns it
        static_cast<VMBuffer*>(script.m_code->m_vmBuffer)->m_flags = VM_CODE_USES_ARGUMENTS;
        RValue_InitUndefined(&value);
        CScriptRef* ref = Method_NewEmpty(&value);
        ref->m_script = &script;
        RValue length;
        JS_NewObject(&length);
        TestStruct_PutNative(length.pObj, "valueOf", F_Check16GrowingLength);
        ref->AddRValue("length", &length, PROP_DEFAULT);
        RValue_Release(&length);
        GC_AddRoot(value.pObj);
    }
    ~Check16GrowingMethod()
    {
        GC_RemoveRoot(value.pObj);
        RValue_Release(&value);
    }
};

// The stack check and the padding took the first answer (0); the arguments
// object's backing asked again and got room for 2e9 values. Called by
// method_call, and as the getter of a member game code reads (holder[0]).
TEST_F(Check16CoreCalls, AnArgumentsObjectTakesTheLengthConvertedForTheCall)
{
    Check16GrowingMethod m(*this, "txs_Script_check16_args");
    g_check16LengthReads = 0;
    RValue callee, none;
    RValue_CopyConstruct(&callee, &m.value);
    RValue_InitArray(&none);
    RValue r;
    RValue_InitUndefined(&r);
    std::string error = ReportOf([&] { r = CallBuiltin("method_call", {callee, none}); });
    EXPECT_EQ(error, "");
    EXPECT_EQ(g_check16LengthReads, 1);
    EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_NUMBER));
    if (KindOf(&r) == VALUE_NUMBER) {
        EXPECT_EQ(r.val, 5.0);
    }
    RValue_Release(&r);

    Check16GrowingMethod getter(*this, "txs_Script_check16_getter");
    RValue pair;
    pair.pObj = ZBObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR_PAIR, false);
    pair.flags = 0;
    pair.kind = VALUE_STRUCT;
    RValue* slot = pair.pObj->SlotById(0);
    slot->pObj = getter.value.pObj;
    slot->flags = 0;
    slot->kind = VALUE_ACCESSOR;
    RValue holder;
    JS_NewObject(&holder);
    holder.pObj->AddRValue("0", &pair, PROP_DEFAULT);
    VMAsm read;  // return argument0[0]
    read.PushVar(-15, BuiltinGlobalsStart + 2).PushD(0).Conv(D, V).PushVar(-10, 0).Ret();
    std::vector<uint8_t> bytes = read.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        g_check16LengthReads = 0;
        RValue args[1];
        RValue_CopyConstruct(&args[0], &holder);
        RValue_InitUnset(&r);
        error = ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 1, args); });
        EXPECT_EQ(error, "") << checking;
        EXPECT_EQ(g_check16LengthReads, 1) << checking;
        EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_NUMBER)) << checking;
        if (KindOf(&r) == VALUE_NUMBER) {
            EXPECT_EQ(r.val, 5.0) << checking;
        }
        RValue_Release(&r);
        RValue_Release(&args[0]);
    }
    g_VMCheckingLoop = false;
    RValue_Release(&holder);
    RValue_Release(&pair);
}

}  // namespace
