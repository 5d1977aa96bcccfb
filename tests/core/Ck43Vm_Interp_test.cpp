// Interpreter instructions at their edges: dup's swap form over groups of
// more than 4 KB, callv of a method value that runs nothing, and an element
// store (popaf) after another element was read or referenced. Run in both
// loops.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Variable.h"
#include "core/Exception.h"
#include "core/GC.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Struct.h"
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

namespace Ck43Vm {

struct Ck43VmElementStore : ValueTest {
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        GC_SetAllocGeneration(0);
    }
};

std::string Ck43VmRunAs(VMAsm& code, ZBObjectBase* self)
{
    std::vector<uint8_t> bytes = code.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue r;
    RValue_InitUnset(&r);
    auto* s = reinterpret_cast<CInstance*>(self);
    const std::string report = ReportOf([&] { VM_ExecuteBuffer(&buffer, "store", s, s, &r, 0, nullptr); });
    RValue_Release(&r);
    return report;
}

// self.g[0][0] = 9 through the element reference of self.g[0], where self.g
// is old, self.g[0] was written over with a number after the reference was
// taken (the store then makes the row a new array), and another array's
// element was read or referenced in between (as the row's index may be): the
// new row is entered for the old array that holds it, so a collection of the
// young generation keeps it.
TEST_F(Ck43VmElementStore, ANewRowIsKeptByTheArrayThatHoldsIt)
{
    const int32_t g = Code_Variable_Lookup("ck43vm_store_g");
    const int32_t y = Code_Variable_Lookup("ck43vm_store_y");
    struct Case {
        const char* what;
        bool reference;  // self.y[0] for writing, else read
    } cases[] = {{"a read between", false}, {"another reference between", true}};
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        for (const Case& c : cases) {
            RValue s;
            GC_SetAllocGeneration(GC_GENERATION_COUNT - 1);
            JS_NewObject(&s);
            GC_AddRoot(s.pObj);
            VMAsm old;  // self.g[0] = 1, made old
            old.PushD(1).Conv(D, V).PushI(0).PopVar(-1, g, V, VMAsm::Ref(g) & ~0x80000000u);
            old.PushImm(0).Conv(I, V).Ret();
            ASSERT_EQ(Ck43VmRunAs(old, s.pObj), "");
            GC_SetAllocGeneration(0);
            VMAsm store;
            store.PushD(1).Conv(D, V).PushI(0).PopVar(-1, y, V, VMAsm::Ref(y) & ~0x80000000u);  // self.y[0] = 1
            store.PushD(9).Conv(D, V);
            store.PushVar(-1, g).PushI(0).Break(-4);  // self.g[0] for writing
            store.PushD(5).Conv(D, V).PushI(0).PopVar(-1, g, V, VMAsm::Ref(g) & ~0x80000000u);  // self.g[0] = 5
            if (c.reference) store.PushVar(-1, y).PushI(0).Break(-4).PopZ(V);
            else store.PushI(0).PushVar(-1, y, VMAsm::Ref(y) & ~0x80000000u).PopZ(V);
            store.PushI(0).Break(-3);  // [0] of the row
            store.PushImm(0).Conv(I, V).Ret();
            EXPECT_EQ(Ck43VmRunAs(store, s.pObj), "") << c.what << " " << checking;
            GC_CollectGenerations(0);
            RValue* outer = s.pObj->FindValue("ck43vm_store_g");
            RValue* row = outer && KindOf(outer) == VALUE_ARRAY ? Array_ElementIfInRange(outer, 0) : nullptr;
            ASSERT_TRUE(row && KindOf(row) == VALUE_ARRAY) << c.what << " " << checking;
            RValue* cell = Array_ElementIfInRange(row, 0);
            EXPECT_EQ(cell ? cell->val : -1.0, 9.0) << c.what << " " << checking;
            GC_RemoveRoot(s.pObj);
            RValue_Release(&s);
            GC_Collect();
        }
    }
}

}  // namespace Ck43Vm
