// The try hook's offsets as the interpreter's call hands them over: one that
// is no number is the conversion's usual report, and the try record the hook
// was opening is not left allocated (the leak check of the sanitizer build
// sees it at exit).
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

namespace {

using namespace VMAsmTypes;

struct TryHookTest : ValueTest {
    int32_t hook = -1, unhook = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        Internal_RegisterBuiltins();
        static const char* const kRows[] = {"@@try_hook@@", "@@try_unhook@@"};
        Function_AddNames(kRows, 2);
        Function_Find("@@try_hook@@", &hook);
        Function_Find("@@try_unhook@@", &unhook);
    }
    void TearDown() override
    {
        Exception_Reset();
        Function_Free();
    }
};

TEST_F(TryHookTest, AnOffsetThatIsNoNumberIsReportedAndLeavesNoRecord)
{
    ASSERT_GE(hook, 0);
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    const std::string report = "unable to convert string \"later\" to number";
    // The hook called as a value (what reading a global of its name gives):
    // its offsets are what the call hands it, not constants the check of the
    // code saw. argument0 is the hook, argument1 the text, argument2 the
    // self value (undefined: the call's own self).
    for (bool catchOffset : {true, false}) {
        VMAsm a;
        const int32_t text = argument0 + 1;
        if (catchOffset) a.PushImm(-1).Conv(I, V).PushVar(-15, text);
        else a.PushVar(-15, text).PushImm(-1).Conv(I, V);
        a.PushVar(-15, argument0 + 2).PushVar(-15, argument0).CallV(2).PopZ(V);
        a.Call(unhook, 0).PopZ(V).PushImm(1).Conv(I, V).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        RValue args[3];
        ASSERT_TRUE(Method_FromFunctionId(&args[0], hook));
        RValue_InitString(&args[1], "later");
        RValue_InitUndefined(&args[2]);
        const std::string got = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            VM_ExecuteBuffer(&buffer, "test", nullptr, nullptr, &r, 3, args);
            RValue_Release(&r);
        });
        for (RValue& v : args) RValue_Release(&v);
        EXPECT_NE(got.find(report), std::string::npos) << (catchOffset ? "catch" : "finally") << ": " << got;
    }
}

}  // namespace
