// Built-ins of any argument count called with fewer arguments than they read,
// from bytecode and through their method values: the places past the call's
// arguments hold undefined, as on a call from compiled code, not the values
// the evaluation stack or the copies' memory hold there.
#include <string>
#include <vector>

#include "core/Code_Call.h"

#include "VMAsm.h"
#include "VMScriptTable.h"
#include "TestValues.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/VM_Exec.h"

namespace {

using namespace VMAsmTypes;

constexpr int32_t kPeeked = 4;
std::string s_seen;

// Writes the kind of each of its first four argument places.
void F_Check20PeekKinds(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    s_seen = std::to_string(argc) + ":";
    for (int32_t i = 0; i < kPeeked; i++) s_seen += " " + std::to_string(KindOf(&args[i]));
    RValue_InitReal(&result, 0);
}

struct Check20ScriptsAnyCount : ValueTest, VMScriptTable {
    int32_t peek = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(1);
        peek = Function_FindBuiltin("check20_peek_kinds");
        if (peek < 0) {
            Function_Add("check20_peek_kinds", F_Check20PeekKinds, -1);
            peek = Function_FindBuiltin("check20_peek_kinds");
        }
        s_seen.clear();
    }
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        DetachScripts();
    }
};

std::string Check20AnyCountRun(VMAsm& a)
{
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    return ReportOf([&] {
        RValue r;
        RValue_InitUnset(&r);
        VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr);
        RValue_Release(&r);
    });
}

// Values under the call's arguments (a number, a text) and none at all (the
// frame lies there): every place past the arguments reads undefined.
TEST_F(Check20ScriptsAnyCount, PlacesPastTheArgumentsAreUndefinedWhateverTheStackHolds)
{
    const std::string undefinedKind = std::to_string(VALUE_UNDEFINED);
    const std::string numberKind = std::to_string(VALUE_NUMBER);
    struct Case {
        int32_t below;  // values pushed before the call's own
        uint16_t argc;
        std::string expected;
    };
    const Case cases[] = {
        {0, 0, "0: " + undefinedKind + " " + undefinedKind + " " + undefinedKind + " " + undefinedKind},
        {3, 0, "0: " + undefinedKind + " " + undefinedKind + " " + undefinedKind + " " + undefinedKind},
        {3, 1, "1: " + numberKind + " " + undefinedKind + " " + undefinedKind + " " + undefinedKind},
        {2, 3, "3: " + numberKind + " " + numberKind + " " + numberKind + " " + undefinedKind},
    };
    for (const Case& c : cases) {
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            VMAsm a;
            for (int32_t i = 0; i < c.below; i++) a.PushD(7).Conv(D, V);
            for (int32_t i = 0; i < c.argc; i++) a.PushD(1).Conv(D, V);
            a.Call(peek, c.argc).PopZ(V);
            for (int32_t i = 0; i < c.below; i++) a.PopZ(V);
            a.PushD(0).Conv(D, V).RetOf(V);
            s_seen.clear();
            EXPECT_EQ(Check20AnyCountRun(a), "") << c.below << " " << c.argc;
            EXPECT_EQ(s_seen, c.expected) << c.below << " below, " << c.argc << " given"
                                          << (checking ? " (checking loop)" : "");
        }
    }
}

// A method value over a row of any count (as method(undefined, row) makes
// it), called with fewer arguments than the row reads.
TEST_F(Check20ScriptsAnyCount, AMethodOverARowOfAnyCountReadsUndefinedPastItsArguments)
{
    RValue method;
    RValue_InitUndefined(&method);
    ASSERT_TRUE(Method_FromFunctionId(&method, peek));
    const std::string undefinedKind = std::to_string(VALUE_UNDEFINED);
    const std::string numberKind = std::to_string(VALUE_NUMBER);
    RValue one = testval::Num(1), two = testval::Num(2);
    RValue* args[2] = {&one, &two};
    const std::string expected[3] = {
        "0: " + undefinedKind + " " + undefinedKind + " " + undefinedKind + " " + undefinedKind,
        "1: " + numberKind + " " + undefinedKind + " " + undefinedKind + " " + undefinedKind,
        "2: " + numberKind + " " + numberKind + " " + undefinedKind + " " + undefinedKind,
    };
    for (int32_t argc = 0; argc <= 2; argc++) {
        RValue result;
        RValue_InitUndefined(&result);
        s_seen.clear();
        Method_CallValue(nullptr, nullptr, &result, argc, &method, args);
        EXPECT_EQ(s_seen, expected[argc]) << argc;
        RValue_Release(&result);
    }
    RValue_Release(&method);
}

}  // namespace
