// Runaway recursion of interpreted calls caught by a try block of the code
// that began it: the catch gets the overflow error, the run goes on after
// it, and what the frames held is released.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "VMScriptTable.h"
#include "VMTryRows.h"
#include "ValueTest.h"
#include "core/Exception.h"
#include "core/GC.h"
#include "core/StackTrace.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/VM_State.h"
#include "core/ValueText.h"
#include "core/Variable_BuiltIn.h"

namespace Ck46VMRecursion {

using namespace VMAsmTypes;

constexpr int32_t kLocal = 100000 + 140;

int32_t Ck46VMRecursion_Arg(int32_t n) { return BuiltinGlobalsStart + 2 + n; }

struct Ck46VMRecursion : ValueTest, VMScriptTable {
    VMTryRows rows;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
        rows = VMTryRows_Enter();
        Exception_Reset();
    }
    void TearDown() override
    {
        DetachScripts();
        Exception_Reset();
        g_VMCheckingLoop = false;
    }
};

// try { deep(...) } catch (e) { caught = e.message } return caught, where deep
// holds a local and calls itself with no end: by call.i with two arguments,
// and by callv of its script number with none.
TEST_F(Ck46VMRecursion, ARunawayRecursionIsCaughtByTheOuterTry)
{
    VMAsm byId;
    byId.PushD(1).Conv(D, V).PopVar(-7, kLocal, V);
    byId.PushVar(-15, Ck46VMRecursion_Arg(1)).PushVar(-15, Ck46VMRecursion_Arg(0));
    byId.Call(FUNCTION_ID_SCRIPT_BASE, 2).RetOf(V);
    AddScript("deep", byId, 2);
    VMAsm byValue;
    byValue.PushD(1).Conv(D, V).PopVar(-7, kLocal, V);
    byValue.PushD(-1).Conv(D, V).PushD(FUNCTION_ID_SCRIPT_BASE + 1).Conv(D, V).CallV(0).RetOf(V);
    AddScript("deepv", byValue, 0);

    for (int32_t script = 0; script < 2; script++) {
        VMAsm a;
        a.PushD(-1).Conv(D, V).PopVar(-7, kLocal, V);
        a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(rows.hook, 2).PopZ(V);
        a.PushD(2).Conv(D, V).PushD(1).Conv(D, V).Call(FUNCTION_ID_SCRIPT_BASE + script, 2).PopZ(V);
        a.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
        a.Label(1).PopVar(-7, kLocal, V).Call(rows.finishCatch, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
        a.Label(2).PushVar(-7, kLocal).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            for (int32_t round = 0; round < 3; round++) {
                RValue r;
                RValue_InitUnset(&r);
                std::string report;
                try {
                    VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr);
                } catch (const ZBTXSException& e) {
                    report = ExceptionMember(e, "message");
                }
                EXPECT_EQ(report, "") << script << " " << checking;
                ASSERT_EQ(KindOf(&r), VALUE_STRUCT) << script << " " << checking;
                const RValue* message = r.pObj->FindValue("message");
                ASSERT_NE(message, nullptr);
                EXPECT_EQ(std::string(RValue_GetText(message)),
                          script == 0 ? "Stack overflow in deep" : "Stack overflow in deepv");
                RValue_Release(&r);
                EXPECT_EQ(g_pVMCurrent, nullptr);
                EXPECT_EQ(g_StackTraceHead, nullptr);
                EXPECT_FALSE(g_ExceptionPending);
            }
        }
    }
    GC_Collect();
}

}  // namespace Ck46VMRecursion
