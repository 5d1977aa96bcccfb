// Calls from bytecode with the values game code can hand them: a script
// named by a number that is no script id.
#include <cmath>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/VM_Exec.h"

namespace {

using namespace VMAsmTypes;

struct Check19VmCalls : ValueTest, VMScriptTable {
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(2);
    }
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        DetachScripts();
    }
};

// The run's number result as text, or "!" + the message it reported.
std::string Check19VmCallsRun(VMAsm& a)
{
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    std::string got;
    const std::string error = ReportOf([&] {
        RValue r;
        RValue_InitUnset(&r);
        VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr);
        got = KindOf(&r) == VALUE_NUMBER ? std::to_string(static_cast<int>(r.val)) : "kind " + std::to_string(KindOf(&r));
        RValue_Release(&r);
    });
    return error.empty() ? got : "!" + error;
}

// call.i 499999 takes the script's id from its top argument: a number that
// is no script id (NaN, one past the int32 range, one below the scripts'
// ids) calls no script and says so; a script's id still calls it.
TEST_F(Check19VmCalls, AScriptNumberThatIsNoScriptIdCallsNothing)
{
    VMAsm seven;
    seven.PushD(7).Conv(D, V).RetOf(V);
    const int32_t id = AddScript("check19_seven", seven, 0);
    struct Case {
        double number;
        const char* expected;
    };
    const Case cases[] = {
        {NAN, "!call to non-existent script\n"},
        {-INFINITY, "!call to non-existent script\n"},
        {3e9, "!call to non-existent script\n"},
        {-3e9, "!call to non-existent script\n"},
        {5, "!call to non-existent script\n"},
        {static_cast<double>(id), "7"},
    };
    for (const Case& c : cases) {
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            VMAsm a;
            a.PushD(c.number).Conv(D, V).Call(FUNCTION_ID_EXTENSION_BASE - 1, 1).Ret();
            EXPECT_EQ(Check19VmCallsRun(a), c.expected) << c.number << (checking ? " (checking loop)" : "");
        }
    }
}

// An int64 script number names the script of its whole value, as an int64
// callee does: one past the int32 range calls none, though its low word is a
// script's id.
TEST_F(Check19VmCalls, AnInt64ScriptNumberPastTheInt32RangeCallsNothing)
{
    VMAsm seven;
    seven.PushD(7).Conv(D, V).RetOf(V);
    const int32_t id = AddScript("check19_seven64", seven, 0);
    const struct {
        int64_t number;
        const char* expected;
    } cases[] = {
        {(int64_t{1} << 32) + id, "!call to non-existent script\n"},
        {-(int64_t{1} << 32) + id, "!call to non-existent script\n"},
        {int64_t{id}, "7"},
    };
    for (const auto& c : cases) {
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            VMAsm a;
            a.PushL(c.number).Conv(L, V).Call(FUNCTION_ID_EXTENSION_BASE - 1, 1).Ret();
            EXPECT_EQ(Check19VmCallsRun(a), c.expected) << c.number << (checking ? " (checking loop)" : "");
        }
    }
}

}  // namespace
