// Interpreter instructions at their edges: dup's swap form over groups of
// more than 4 KB, and callv of a method value that runs nothing. Run in both
// loops.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Code_Call.h"
#include "core/Exception.h"
#include "core/GC.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable_BuiltIn.h"

namespace Ck43Vm {

using namespace VMAsmTypes;

struct Ck43VmInterp : ValueTest {
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        g_ErrorSuppress = false;
        Exception_Reset();
    }
    // The run's result as text ("unset" without one, "refused" when the code
    // does not pass), or "!" + the message of the error that left it.
    static std::string Run(VMAsm& a, int32_t argc = 0, RValue* args = nullptr)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        std::string got;
        const std::string error = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            const bool ran = VM_ExecuteBuffer(&buffer, "ck43vm", nullptr, nullptr, &r, argc, args);
            got = !ran ? "refused" : KindOf(&r) == VALUE_UNSET ? "unset" : RValue_Text(&r, 64);
            RValue_Release(&r);
        });
        return error.empty() ? got : "!" + error;
    }
};

// dup's swap form: the top n elements and the m under them change places,
// however many bytes the n take. Pushed (bottom first): 1000, 2000, then
// 0 .. n-1; a swap with m = 2 brings 2000 and 1000 to the top (2000 on top,
// the n elements under them in their order): the code returns next - top
// (1000 - 2000), or, with the two dropped, the top of the n (n - 1).
TEST_F(Ck43VmInterp, DupSwapMovesGroupsOfAnySize)
{
    struct Case {
        uint32_t type;
        int32_t n;
    };
    const Case cases[] = {
        {I, 10}, {I, 1024}, {I, 1025}, {I, 2047}, {V, 3}, {V, 256}, {V, 257}, {V, 2047},
    };
    for (const Case& c : cases) {
        for (bool checking : {false, true}) {
            g_VMCheckingLoop = checking;
            auto push = [&](VMAsm& a, int32_t v) -> VMAsm& {
                a.PushI(v);
                if (c.type == V) a.Conv(I, V);
                return a;
            };
            VMAsm a;
            push(a, 1000);
            push(a, 2000);
            for (int32_t i = 0; i < c.n; i++) push(a, i);
            a.Dup(c.type, 0x8000u | (2u << 11) | static_cast<uint32_t>(c.n));
            a.Bin(0x0D, c.type, c.type);
            if (c.type == I) a.Conv(I, V);
            a.Ret();
            EXPECT_EQ(Run(a), "-1000") << c.type << " " << c.n << (checking ? " checking" : " fast");
            VMAsm b;
            push(b, 1000);
            push(b, 2000);
            for (int32_t i = 0; i < c.n; i++) push(b, i);
            b.Dup(c.type, 0x8000u | (2u << 11) | static_cast<uint32_t>(c.n));
            b.PopZ(c.type).PopZ(c.type);
            if (c.type == I) b.Conv(I, V);
            b.Ret();
            EXPECT_EQ(Run(b), std::to_string(c.n - 1)) << c.type << " " << c.n << (checking ? " checking" : " fast");
        }
    }
}

// callv of a method value with neither a script nor a built-in to run:
// "Invalid callv target #1" (with reports suppressed the code goes on with
// undefined in the call's place); the callee and its argument keep no
// reference of the call.
TEST_F(Ck43VmInterp, CallvOfAMethodThatRunsNothingIsReported)
{
    RValue args[2];
    RValue_InitUndefined(&args[0]);
    Method_NewEmpty(&args[0]);
    GC_AddRoot(args[0].pObj);
    RValue_InitArray(&args[1]);
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    for (int32_t pass = 0; pass < 3; pass++) {
        g_VMCheckingLoop = pass == 1;
        g_ErrorSuppress = pass == 2;
        VMAsm c;  // argument0(argument1), with argument0 as the self value too
        c.PushVar(-15, argument0 + 1).PushVar(-15, argument0).PushVar(-15, argument0).CallV(1).Ret();
        EXPECT_EQ(Run(c, 2, args), pass == 2 ? "undefined" : "!Invalid callv target #1") << pass;
        g_ErrorSuppress = false;
        EXPECT_EQ(args[1].pRefArray->refcount, 1) << pass;
    }
    GC_RemoveRoot(args[0].pObj);
    RValue_Release(&args[0]);
    RValue_Release(&args[1]);
}

}  // namespace Ck43Vm
