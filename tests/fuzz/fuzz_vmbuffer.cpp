// Fuzz target: bytecode from outside the build, run as a code entry without a
// native function runs it: prepared, verified from its entry, then run for a
// struct self with two arguments (a text and the struct) through the fast
// loop and the checking loop, and once more in the checking loop with
// reports suppressed (as a debugger's evaluation runs). The interpreter's own
// built-ins and a few value built-ins are registered, and script 0 is the
// input itself (calls, recursion, frames). Instructions are capped: the
// checking loop counts them, the fast loop its branches. Any input is
// refused with its bad bytecode line, or runs to its end or to an error
// (the checking loop's stack test failing is a finding: a handler left other
// than the verifier proved); the collector then takes what it made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzInterpreter.h"
#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Struct.h"
#include "core/VM_Breakpoints.h"
#include "core/VM_Buffer.h"
#include "core/VM_Call.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"
#include "core/ZBObjectBase.h"

namespace {

constexpr int32_t kFuzzInstructions = 20000;  // the checking loop's cap
constexpr uint32_t kFuzzBranches = 256;       // the fast loop's: branches before its first pump

int32_t s_fuzzLeft = 0;

[[noreturn]] void FuzzVM_Stop()
{
    RValue reason;
    RValue_InitString(&reason, "instruction budget");
    ZBTXSException stop(&reason);
    RValue_Release(&reason);
    throw stop;
}

void FuzzVM_Count(VMState*, uint32_t)
{
    if (--s_fuzzLeft < 0) FuzzVM_Stop();
}

bool FuzzVM_Pump() { FuzzVM_Stop(); }

struct FuzzVMWorld {
    FuzzInterpreterQuiet quiet;
    RValue self{};
    std::unique_ptr<CCode> script;
    FuzzVMWorld()
    {
        FuzzInterpreter_Start(&quiet);
        JS_NewObject(&self);
        GC_AddRoot(self.pObj);
        script = std::make_unique<CCode>(0x3FFFFFF0, 0);
        script->m_name = "fuzzed";
        VM_SetScriptResolver([](int32_t index) -> CCode* {
            return index == 0 && s_world && s_world->script->m_vmBuffer ? s_world->script.get() : nullptr;
        });
    }
    static FuzzVMWorld* s_world;
};
FuzzVMWorld* FuzzVMWorld::s_world = nullptr;

// Made on first use: the seeds name the built-in rows it registers.
FuzzVMWorld& FuzzVM_TheWorld()
{
    static FuzzVMWorld world;
    return world;
}

// The row of a built-in the world registered (-1: none).
int32_t FuzzVM_Row(const char* name)
{
    FuzzVM_TheWorld();
    int32_t id = -1;
    return Function_Find(name, &id) ? id : -1;
}

// One run of the buffer; errors and the budget end it with the script exception.
void FuzzVM_Run(FuzzVMWorld& w, VMBuffer& buffer, bool checking, bool suppressed)
{
    g_VMCheckingLoop = checking;
    g_VMTraceHook = checking ? FuzzVM_Count : nullptr;
    g_VMProcessMessagesHook = checking ? nullptr : FuzzVM_Pump;
    g_VMBranchCount = 0xFFFu - kFuzzBranches;
    s_fuzzLeft = kFuzzInstructions;
    g_ErrorSuppress = suppressed;
    g_ErrorFlag = false;
    RValue args[2];
    RValue_InitString(&args[0], "ab");
    RValue_CopyConstruct(&args[1], &w.self);
    RValue result;
    RValue_InitUnset(&result);
    auto* self = reinterpret_cast<CInstance*>(w.self.pObj);
    try {
        VM_ExecuteBuffer(&buffer, "fuzzed", self, self, &result, 2, args);
    } catch (const ZBTXSException& e) {
        // The checking loop's stack test failing means a handler left other
        // than the verifier proved: a finding, not an ordinary error.
        const RValue* message = KindOf(&e.m_value) == VALUE_STRUCT && e.m_value.pObj
                                    ? e.m_value.pObj->FindValue("message")
                                    : nullptr;
        const char* text = message && KindOf(message) == VALUE_STRING ? RValue_GetText(message) : nullptr;
        if (text && strncmp(text, "Stack check failed", 18) == 0) abort();
    }
    RValue_Release(&result);
    RValue_Release(&args[0]);
    RValue_Release(&args[1]);
    Exception_Reset();
    g_ErrorSuppress = false;
    g_VMTraceHook = nullptr;
    g_VMProcessMessagesHook = nullptr;
    g_VMCheckingLoop = false;
}

std::vector<uint8_t> FuzzVM_Seed(int which)
{
    using namespace VMAsmTypes;
    VMAsm a;
    const int32_t arg0 = BuiltinGlobalsStart + 2, local = 100000;
    switch (which) {
    case 0: a.PushD(1.5).PushL(7).PushI(3).Bin(0x0C, I, I).Conv(I, V).Ret(); break;
    case 1: a.PushI(5).Label(1).PushImm(1).Bin(0x0D, I, I).Op(0x86, I).Branch(0xB7, 1).PopZ(I).Ret(); break;
    case 2: a.PushImm(-3).PushEnv(2).Label(1).PushVar(-1, 100001).PopZ(V).Label(2).PopEnv(1).PopEnvExit(); break;
    case 3: a.Call(100000, 0).Call(5, 0).Break(-1).BreakWith(-11, 0x03000005).Ret(); break;
    // The interpreter's found inputs and their neighbours.
    case 4: a.Raw(0xFFFF0000u); break;
    case 5: a.Raw(0x05FF0030u); break;
    case 6: a.Raw(0x12060000u); break;
    case 7: a.PopZ(V).PushD(1).Conv(D, V).Ret(); break;
    case 8: a.PushI(3).PushVar(-15, arg0).Bin(0x08, I, V).Ret(); break;
    case 9:
        a.PushD(1).PushI(1962868739).PopVar(-7, local, D, (static_cast<uint32_t>(local) & 0x7FFFFFF) | 0x20000000u);
        break;
    case 10: a.Op(0xC0, S).Raw(0).Break(-99).Ret(); break;
    case 15: a.Raw(0xD9320000u).Raw(28); break;  // a built-in row called with fewer arguments than it declares
    case 16:  // an element of a global struct member, written and read back
        a.PushD(3).Conv(D, V).PushI(2).PopVar(-5, local, V, (static_cast<uint32_t>(local) & 0x7FFFFFF) | 0x20000000u);
        a.PushI(2).PushVar(-5, local, (static_cast<uint32_t>(local) & 0x7FFFFFF) | 0x20000000u).Ret();
        break;
    // A loop over a local, a call of the input itself, a with over a struct,
    // a computed member and an array element.
    case 11:
        a.PushD(0).PopVar(-7, local, D).Label(1).PushVar(-7, local).PushI(10).Set(1, V, I).Branch(0xB8, 2);
        a.PushVar(-7, local).PushImm(1).Bin(0x0C, V, I).PopVar(-7, local, V).Branch(0xB6, 1).Label(2);
        a.PushVar(-7, local).Ret();
        break;
    case 12: a.PushVar(-15, arg0).PushVar(-15, arg0 + 1).Call(100000, 2).PopZ(V).PushImm(1).Conv(I, V).Ret(); break;
    case 13:
        a.PushVar(-15, arg0 + 1).PushEnv(2, true).Label(1).PushD(9).Conv(D, V).PopVar(-1, 100002, V);
        a.Label(2).PopEnv(1).PushVar(-15, arg0 + 1).PushVar(-9, 100002).Ret();
        break;
    // Every binary operator over typed pairs, the bool pair and shr's
    // unsigned form: no divisor is zero, so each runs to the next.
    case 17:
        for (uint32_t op : {0x08u, 0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x0Eu, 0x0Fu, 0x10u, 0x13u, 0x14u}) {
            a.PushI(-7).PushI(3).Bin(op, I, I).PopZ(I);
            a.PushL(-7).PushL(3).Bin(op, L, L).PopZ(L);
            a.PushD(7.5).PushD(2).Bin(op, D, D).PopZ(D);
            a.PushI(7).PushD(2).Bin(op, I, D).PopZ(D);
            a.PushL(7).PushI(3).Bin(op, L, I).PopZ(L);
        }
        a.PushB(1).PushB(0).Bin(0x0E, B, B).PushB(1).Bin(0x0F, B, B).PushB(1).Bin(0x10, B, B).PopZ(B);
        a.PushI(-8).PushI(1).Bin(0x14, I, I, 0, 0x8000).PopZ(I);
        a.PushL(-8).PushL(1).Bin(0x14, L, L, 0, 0x8000).PopZ(L);
        break;
    // The same over values in the typed and the generic mode, and texts
    // added to a number, joined and repeated.
    case 18:
        for (uint32_t op : {0x08u, 0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x0Eu, 0x0Fu, 0x10u, 0x13u, 0x14u})
            for (uint32_t mode : {0u, 1u}) a.PushD(6).Conv(D, V).PushL(4).Conv(L, V).Bin(op, V, V, mode).PopZ(V);
        a.PushD(1).Conv(D, V).PushVar(-15, arg0).Bin(0x0C, V, V, 1).PopZ(V);
        a.PushD(1).Conv(D, V).PushD(2).Conv(D, V).Bin(0x0C, V, V, 2).PopZ(V);
        a.PushVar(-15, arg0).PushVar(-15, arg0).Bin(0x0C, V, V).PopZ(V);
        a.PushI(3).PushVar(-15, arg0).Bin(0x08, I, V).PushVar(-15, arg0 + 1).Bin(0x08, V, V, 1).PopZ(V);
        break;
    // The unary operators over each type and mode, and conversions between
    // every pair of types (a text that is no number last: it reports).
    case 19:
        a.PushI(5).Op(0x11, I).Op(0x12, I).PopZ(I).PushL(5).Op(0x11, L).Op(0x12, L).PopZ(L);
        a.PushD(5.5).Op(0x11, D).Op(0x12, D).PopZ(D).PushF(2.5f).Op(0x11, F).Op(0x12, F).PopZ(F);
        a.PushB(1).Op(0x11, B).Op(0x12, B).PopZ(B);
        a.PushD(5).Conv(D, V).Op(0x11, V).Op(0x12, V).PopZ(V).PushB(1).Conv(B, V).Op(0x11, V).PopZ(V);
        for (uint32_t op : {0x11u, 0x12u})
            for (uint32_t mode : {1u, 2u}) {
                a.PushVar(-15, arg0 + 1).Raw(VMAsm::Word(op, V) | mode << 8);
                if (op == 0x12 && mode == 1) a.PopZ(B);
                else a.PopZ(V);
            }
        a.PushD(1e300).Conv(D, I).Conv(I, L).Conv(L, D).Conv(D, F).Conv(F, D).Conv(D, B).Conv(B, V).Conv(V, S);
        a.Conv(S, D).Conv(D, S).Conv(S, I).Conv(I, V).Conv(V, L).Conv(L, S).Conv(S, L).Conv(L, V).Conv(V, D);
        a.Conv(D, V).Conv(V, B).Conv(B, S).Conv(S, B).Conv(B, L).Conv(L, B).Conv(B, D).Conv(D, L).Conv(L, I);
        a.Conv(I, S).Conv(S, V).Conv(V, I).Conv(I, B).Conv(B, I).Conv(I, D).Conv(D, V).PopZ(V);
        a.PushVar(-15, arg0 + 1).Conv(V, V, 1).PopZ(B).PushVar(-15, arg0).Conv(V, V, 2).PopZ(V);
        a.PushVar(-15, arg0).Conv(V, B).PopZ(B);
        break;
    // Comparisons of each kind over typed pairs, values, texts and a struct
    // (the 'in' test last: a text on its right reports).
    case 20:
        for (uint32_t k = 1; k <= 6; k++) {
            a.PushI(1).PushI(2).Set(k, I, I).PushL(1).PushD(1).Set(k, L, D).Bin(0x0E, B, B).PopZ(B);
            a.PushVar(-15, arg0).PushVar(-15, arg0).Set(k, V, V).PopZ(B);
            a.PushD(1).Conv(D, V).PushVar(-15, arg0 + 1).Set(k == 3 ? 3 : 4, V, V).PopZ(B);
        }
        for (uint32_t k = 7; k <= 15; k++) {
            if (k == 11) continue;
            a.PushD(1).Conv(D, V).PushVar(-15, arg0).Set(k, V, V).PopZ(B);
            a.PushVar(-15, arg0 + 1).PushL(3).Conv(L, V).Set(k, V, V).PopZ(B);
        }
        a.PushVar(-15, arg0).PushVar(-15, arg0 + 1).Set(11, V, V).PopZ(B);
        a.PushVar(-15, arg0).PushVar(-15, arg0).Set(11, V, V).PopZ(B);
        break;
    // try { throw 7 } catch { }, then try { try { throw self } finally { } }
    // catch { }: a throw caught, and one that its finally code throws again.
    case 21: {
        const int32_t hook = FuzzVM_Row("@@try_hook@@"), unhook = FuzzVM_Row("@@try_unhook@@");
        const int32_t thrower = FuzzVM_Row("@@throw@@"), finishCatch = FuzzVM_Row("@@finish_catch@@");
        const int32_t finishFinally = FuzzVM_Row("@@finish_finally@@");
        a.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
        a.PushD(7).Conv(D, V).Call(thrower, 1).PopZ(V).Call(unhook, 0).PopZ(V).Branch(0xB6, 2);
        a.Label(1).PopZ(V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
        a.Label(2).PushD(-1).Conv(D, V).PushOffsetOf(3).Conv(D, V).Call(hook, 2).PopZ(V);
        a.PushOffsetOf(4).Conv(D, V).PushD(-1).Conv(D, V).Call(hook, 2).PopZ(V);
        a.PushVar(-15, arg0 + 1).Call(thrower, 1).PopZ(V).Call(unhook, 0).PopZ(V);
        a.Call(finishFinally, 0).PopZ(V).Branch(0xB6, 5);
        a.Label(4).PopZ(V).Call(finishFinally, 0).PopZ(V).Call(unhook, 0).PopZ(V).Label(5);
        a.Call(unhook, 0).PopZ(V).Branch(0xB6, 6);
        a.Label(3).PopVar(-7, local, V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
        a.Label(6).PushVar(-7, local).Ret();
        break;
    }
    // The break instructions over an array element: index check, read, write
    // through a reference, the owner, the statics, the saved written array,
    // the nullish test and an instance reference; a with over self.
    case 22: {
        const int32_t newArray = FuzzVM_Row("@@NewTXSArray@@");
        a.PushD(1).Conv(D, V).PushD(2).Conv(D, V).Call(newArray, 2).PopVar(-7, local, V);
        a.PushI(1).Break(-1).PopZ(I);
        a.PushVar(-7, local).PushI(1).Break(-2).PopZ(V);
        a.PushD(5).Conv(D, V).PushVar(-7, local).PushI(0).Break(-4).PushI(1).Break(-3);
        a.PushI(1).Break(-5).Break(-6).PopZ(I).Break(-7).Break(-8).Break(-9);
        a.PushVar(-7, local).Break(-10).PopZ(I).PopZ(V).BreakWith(-11, 0x01000005).PopZ(V);
        a.PushImm(-1).PushEnv(2).Label(1).PushVar(-1, 100001).PopZ(V).Label(2).PopEnv(1);
        a.PushVar(-7, local).Ret();
        break;
    }
    // A call of the input itself that returns (that run sees a false
    // argument 0 and returns at once), then recursion without end, which
    // grows the stack until its limit stops it.
    case 23:
        a.PushVar(-15, arg0).Conv(V, V, 1).Branch(0xB7, 1).PushD(1).Conv(D, V).Ret().Label(1);
        a.PushVar(-15, arg0 + 1).PushD(0).Conv(D, V).Call(100000, 2).PopZ(V);
        a.Label(2).PushVar(-15, arg0).PushVar(-15, arg0 + 1).Call(100000, 2).PopZ(V).Branch(0xB6, 2);
        break;
    // The short variable pushes, dup and its swap form over typed and value
    // elements (push.b last: the world has no built-in variables, it reports).
    case 24:
        a.PushD(6).Conv(D, V).PopVar(-7, local, V).PushShort(0xC1, local).Dup(V, 0).Bin(0x0C, V, V).PopZ(V);
        a.PushD(2).Conv(D, V).PopVar(-5, local + 1, V).PushShort(0xC2, local + 1).PopZ(V);
        a.PushI(1).PushI(2).Dup(I, 1).PopZ(I).PopZ(I).PopZ(I).PopZ(I);
        a.PushD(1).Conv(D, V).PushD(2).Conv(D, V).Dup(V, 0x8000 | 1 | (1 << 11)).Bin(0x0D, V, V).PopZ(V);
        a.PushI(1000).PushI(2000).PushI(0).PushI(1).PushI(2).Dup(I, 0x8000u | (2u << 11) | 3u);
        a.Bin(0x0D, I, I).PopZ(I).PopZ(I).PopZ(I).PopZ(I).PushShort(0xC3, 0).Ret();
        break;
    default:
        a.PushD(3).Conv(D, V).PushI(2).PopVar(-7, local, V, (static_cast<uint32_t>(local) & 0x7FFFFFF) | 0x20000000u);
        a.PushI(2).PushVar(-7, local, (static_cast<uint32_t>(local) & 0x7FFFFFF) | 0x20000000u).Ret();
        break;
    }
    return a.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzVMWorld& world = FuzzVM_TheWorld();
    FuzzVMWorld::s_world = &world;
    if (FuzzInterpreter_NamesRootContainer(data, size)) return 0;
    // A word-aligned copy, as code blocks are, with no slack past a whole word;
    // the size as given (a ragged one is refused).
    std::vector<uint32_t> words((size + 3) / 4, 0);
    if (size) memcpy(words.data(), data, size);
    auto* code = reinterpret_cast<uint8_t*>(words.data());
    VM_ResetBreakpoints();
    VMBuffer first(code, static_cast<int32_t>(size), false);
    first.m_argCount = 2;
    first.m_localCount = 4;
    if (first.Prepare()) {
        // A second buffer over the block adopts the arrays; each instruction
        // start maps to its number and every handler is set.
        VMBuffer second(code, static_cast<int32_t>(size), false);
        if (!second.Prepare() || second.m_handlers != first.m_handlers) abort();
        int32_t n = 0;
        for (int32_t pc = 0; pc < first.m_size; n++) {
            if (first.m_indexMap[pc / 4] != n || first.m_handlers[n] == nullptr) abort();
            pc += VM_WordLength(VM_CodeWord(code + pc));
        }
        if (first.m_handlers[n] != nullptr) abort();
        world.script->m_vmBuffer = &first;
        FuzzVM_Run(world, first, false, false);
        FuzzVM_Run(world, first, true, false);
        FuzzVM_Run(world, first, true, true);
        world.script->m_vmBuffer = nullptr;
    }
    GC_Collect();
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 0; i < 25; i++) seeds.push_back(FuzzVM_Seed(i));
    return seeds;
}
