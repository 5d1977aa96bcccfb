// Calls from bytecode that fail: what the call took off the stack is
// released on the way out of the run as well as on the way on.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Exception.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

namespace {

using namespace VMAsmTypes;

struct VmCallsCheckTest : ValueTest {
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        g_ErrorSuppress = false;
        Exception_Reset();
    }
    // Runs the code with args; the message of the error that left it ("" when none).
    static std::string Run(VMAsm& a, int32_t argc, RValue* args)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        RValue r;
        RValue_InitUnset(&r);
        std::string error = ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, argc, args); });
        RValue_Release(&r);
        return error;
    }
};

// callv of a value that cannot be called (a text, an array): "Invalid callv
// target #2", in both loops and with reports suppressed (the code then goes
// on with undefined); the callee and the self value under it hold no
// reference of the call's afterwards.
TEST_F(VmCallsCheckTest, ACalleeThatCannotBeCalledIsReleasedWithItsReport)
{
    RValue args[2];
    RValue_InitString(&args[0], "not a function");
    RValue_InitArray(&args[1]);
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    for (int32_t callee = 0; callee < 2; callee++) {
        for (int32_t pass = 0; pass < 3; pass++) {
            g_VMCheckingLoop = pass == 1;
            g_ErrorSuppress = pass == 2;
            VMAsm a;  // self = the other argument, the callee one of them, no arguments
            a.PushVar(-15, argument0 + 1 - callee).PushVar(-15, argument0 + callee).CallV(0).Ret();
            EXPECT_EQ(Run(a, 2, args), pass == 2 ? "" : "Invalid callv target #2") << callee << " " << pass;
            g_ErrorSuppress = false;
            EXPECT_EQ(args[0].pRefString->count.load(), 1) << callee << " " << pass;
            EXPECT_EQ(args[1].pRefArray->refcount, 1) << callee << " " << pass;
        }
    }
    RValue_Release(&args[0]);
    RValue_Release(&args[1]);
}

}  // namespace
