// Fuzz target: bytecode buffer validation and preparation. Any input is either
// refused with a load error or prepared into arrays whose every branch lands
// on an instruction start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "VMAsm.h"
#include "core/VM_Buffer.h"
#include "platform/Console.h"

namespace {

struct FuzzVMQuiet : tagIConsole {
    void Output(const char*, ...) override {}
};

std::vector<uint8_t> FuzzVM_Seed(int which)
{
    using namespace VMAsmTypes;
    VMAsm a;
    switch (which) {
    case 0: a.PushD(1.5).PushL(7).PushI(3).Bin(0x0C, I, I).Conv(I, V).Ret(); break;
    case 1: a.PushI(5).Label(1).PushImm(1).Bin(0x0D, I, I).Op(0x86, I).Branch(0xB7, 1).PopZ(I).Ret(); break;
    case 2: a.PushImm(-3).PushEnv(2).Label(1).PushVar(-1, 100001).PopZ(V).Label(2).PopEnv(1).PopEnvExit(); break;
    default: a.Call(100000, 0).Call(5, 0).Break(-1).BreakWith(-11, 0x03000005).Ret(); break;
    }
    return a.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzVMQuiet quiet;
    g_pErrorConsole = &quiet;
    // A word-aligned copy, as code blocks are, with no slack past a whole word;
    // the size as given (a ragged one is refused).
    std::vector<uint32_t> words((size + 3) / 4, 0);
    if (size) memcpy(words.data(), data, size);
    auto* code = reinterpret_cast<uint8_t*>(words.data());
    VMBuffer first(code, static_cast<int32_t>(size), false);
    bool prepared = first.Prepare();
    if (prepared) {
        // A second buffer over the block adopts the arrays; each instruction
        // start maps to its number and every handler is set.
        VMBuffer second(code, static_cast<int32_t>(size), false);
        if (!second.Prepare() || second.m_handlers != first.m_handlers) abort();
        int32_t n = 0;
        for (int32_t pc = 0; pc < first.m_size; n++) {
            uint32_t w;
            memcpy(&w, code + pc, 4);
            if (first.m_indexMap[pc / 4] != n || first.m_handlers[n] == nullptr) abort();
            pc += VM_WordLength(w);
        }
        if (first.m_handlers[n] != nullptr) abort();
    }
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 0; i < 4; i++) seeds.push_back(FuzzVM_Seed(i));
    return seeds;
}
