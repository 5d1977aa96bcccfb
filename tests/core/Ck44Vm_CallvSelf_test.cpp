// callv with a self value that is an instance number naming nothing: a
// native built-in is not run on a self the code did not name ("Unable to get
// object for index %d"); with reports suppressed it runs on the current self.
// A script (interpreted) keeps running with the current self.
#include <cmath>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Exception.h"
#include "core/GC.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable_BuiltIn.h"

namespace Ck44Vm {

using namespace VMAsmTypes;

// The absolute value of its argument.
void F_Ck44VmAbs(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(&result, argc > 0 && KindOf(&args[0]) == VALUE_NUMBER ? std::fabs(args[0].val) : -1);
}

int32_t Ck44VmAbsId()
{
    if (Function_FindBuiltin("ck44vm_abs") < 0) Function_Add("ck44vm_abs", F_Ck44VmAbs, 1);
    return Function_FindBuiltin("ck44vm_abs");
}

struct Ck44VmCallvSelf : ValueTest {
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        g_ErrorSuppress = false;
        Exception_Reset();
    }
    static std::string Run(VMAsm& a, int32_t argc = 0, RValue* args = nullptr)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        std::string got;
        const std::string error = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            const bool ran = VM_ExecuteBuffer(&buffer, "ck44vm", nullptr, nullptr, &r, argc, args);
            got = !ran ? "refused" : KindOf(&r) == VALUE_UNSET ? "unset" : RValue_Text(&r, 64);
            RValue_Release(&r);
        });
        return error.empty() ? got : "!" + error;
    }
};

TEST_F(Ck44VmCallvSelf, BuiltinOnAnInstanceNumberNamingNothingIsReported)
{
    const int32_t abs = Ck44VmAbsId();
    ASSERT_GE(abs, 0);
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    RValue args[2];
    RValue_InitUndefined(&args[0]);
    ASSERT_TRUE(Method_FromFunctionId(&args[0], abs));
    GC_AddRoot(args[0].pObj);
    RValue_InitReal(&args[1], abs);
    struct Case {
        const char* what;
        int32_t callee;  // argument holding the callee
        double self;
    };
    const Case cases[] = {
        {"method, id naming nothing", 0, 100123},
        {"method, noone", 0, -4},
        {"built-in number, id naming nothing", 1, 100123},
    };
    for (const Case& c : cases) {
        for (int32_t pass = 0; pass < 3; pass++) {
            g_VMCheckingLoop = pass == 1;
            g_ErrorSuppress = pass == 2;
            VMAsm a;  // argument[callee](-5) with the self value c.self
            a.PushD(-5).Conv(D, V).PushD(c.self).Conv(D, V).PushVar(-15, argument0 + c.callee).CallV(1).Ret();
            const std::string got = Run(a, 2, args);
            if (pass == 2) {
                EXPECT_EQ(got, "5") << c.what;
            } else {
                const std::string want = "!Unable to get object for index " + std::to_string(int(c.self));
                EXPECT_EQ(got.rfind(want, 0), 0u) << c.what << " " << pass << ": " << got;
            }
            g_ErrorSuppress = false;
        }
    }
    GC_RemoveRoot(args[0].pObj);
    RValue_Release(&args[0]);
}

// A self value of undefined names no instance: the built-in runs on the
// current self, with nothing reported.
TEST_F(Ck44VmCallvSelf, UndefinedSelfRunsTheBuiltinOnTheCurrentSelf)
{
    const int32_t abs = Ck44VmAbsId();
    ASSERT_GE(abs, 0);
    RValue args[2];
    RValue_InitReal(&args[0], abs);
    RValue_InitUndefined(&args[1]);
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    for (int32_t pass = 0; pass < 2; pass++) {
        g_VMCheckingLoop = pass == 1;
        VMAsm a;  // argument0(-5) with argument1 as the self value
        a.PushD(-5).Conv(D, V).PushVar(-15, argument0 + 1).PushVar(-15, argument0).CallV(1).Ret();
        EXPECT_EQ(Run(a, 2, args), "5") << pass;
    }
}

}  // namespace Ck44Vm
