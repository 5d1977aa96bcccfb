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
    static FuzzVMWorld world;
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
    for (int i = 0; i < 17; i++) seeds.push_back(FuzzVM_Seed(i));
    return seeds;
}
