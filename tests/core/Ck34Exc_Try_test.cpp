// Try blocks of the interpreter from outside: what a thrown value leaves
// behind once the code that took it has gone on.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "VMScriptTable.h"
#include "VMTryRows.h"
#include "ValueTest.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"

namespace {

using namespace VMAsmTypes;

struct Ck34ExcTry : ValueTest, VMScriptTable {
    VMTryRows rows;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
        rows = VMTryRows_Enter();
    }
    void TearDown() override
    {
        DetachScripts();
        Exception_Reset();
        Function_Free();
        g_VMCheckingLoop = false;
    }
};

// function leaver() { try { throw 5 } finally { return 1 } }
// leaver(); try { } finally { } return 7
// The return out of the finally code ends the throw: the later finally
// block, which no throw entered, threw the 5 on as an unhandled exception.
TEST_F(Ck34ExcTry, AFinallyThatReturnsLeavesNothingForALaterFinallyEnd)
{
    const int32_t local = 100000 + 93;
    VMAsm leaver;
    leaver.PushOffsetOf(1).Conv(D, V).PushD(-1).Conv(D, V).Call(rows.hook, 2).PopZ(V);
    leaver.PushD(5).Conv(D, V).Call(rows.thrower, 1).PopZ(V);
    leaver.Call(rows.unhook, 0).PopZ(V).Branch(0xB6, 2);
    leaver.Label(1).PopVar(-7, local, V).PushD(1).Conv(D, V).RetOf(V);
    leaver.Label(2).PushD(2).Conv(D, V).RetOf(V);
    const int32_t leaverId = AddScript("leaver", leaver, 0);
    VMAsm main;
    main.Call(leaverId, 0).PopZ(V);
    main.PushD(-1).Conv(D, V).PushOffsetOf(3).Conv(D, V).Call(rows.hook, 2).PopZ(V);
    main.Call(rows.unhook, 0).PopZ(V).Call(rows.finishFinally, 0).PopZ(V).Branch(0xB6, 4);
    main.Label(3).PopVar(-7, local, V).Call(rows.finishFinally, 0).PopZ(V).Call(rows.unhook, 0).PopZ(V);
    main.Label(4).PushD(7).Conv(D, V).RetOf(V);
    std::vector<uint8_t> bytes = main.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        RValue r;
        RValue_InitUnset(&r);
        EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr); }), "")
            << checking;
        EXPECT_EQ(r.val, 7.0) << checking;
        RValue_Release(&r);
    }
}

}  // namespace
