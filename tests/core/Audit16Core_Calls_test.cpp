// Method values over bytecode scripts called the way game code calls them
// (method_call through the table): a "length" whose conversion runs game code
// is converted once per call.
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

namespace {

using namespace VMAsmTypes;

struct Audit16CoreCalls : ValueTest, VMScriptTable {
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
int32_t g_audit16LengthReads = 0;
void F_Audit16GrowingLength(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, g_audit16LengthReads++ == 0 ? 0 : 2e9);
}

// The stack check and the padding took the first answer (0); the arguments
// object's backing asked again and got room for 2e9 values.
TEST_F(Audit16CoreCalls, AnArgumentsObjectTakesTheLengthConvertedForTheCall)
{
    VMAsm body;  // return 5
    body.PushD(5).Conv(D, V).RetOf(V);
    AddScript("txs_Script_audit16_args", body, 0);
    CScript script;
    script.m_name = "txs_Script_audit16_args";
    script.m_code = scripts.back().code.release();  // the script record owns it
    static_cast<VMBuffer*>(script.m_code->m_vmBuffer)->m_flags = VM_CODE_USES_ARGUMENTS;
    RValue method;
    RValue_InitUndefined(&method);
    CScriptRef* ref = Method_NewEmpty(&method);
    ref->m_script = &script;
    RValue length;
    JS_NewObject(&length);
    TestStruct_PutNative(length.pObj, "valueOf", F_Audit16GrowingLength);
    ref->AddRValue("length", &length, PROP_DEFAULT);
    RValue_Release(&length);

    g_audit16LengthReads = 0;
    RValue callee, none;
    RValue_CopyConstruct(&callee, &method);
    RValue_InitArray(&none);
    RValue r;
    RValue_InitUndefined(&r);
    const std::string error = ReportOf([&] { r = CallBuiltin("method_call", {callee, none}); });
    EXPECT_EQ(error, "");
    EXPECT_EQ(g_audit16LengthReads, 1);
    EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_NUMBER));
    if (KindOf(&r) == VALUE_NUMBER) {
        EXPECT_EQ(r.val, 5.0);
    }
    RValue_Release(&r);
    RValue_Release(&method);
}

}  // namespace
