// The bytecode interpreter against Lua 5.4 on three loops, one run each:
// fib(30) by recursive script calls, a 20,000,000-iteration counting loop and
// 10,000,000 array reads. The interpreter rows run assembled bytecode through
// VM_ExecuteCode; the Lua rows run bench/lua/*.lua with Debian's lua5.4, each
// script timing its own loop with os.clock() (start-up is not counted).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "core/Array.h"
#include "core/Code_Entry.h"
#include "core/Code_Variable.h"
#include "core/RValue.h"
#include "core/VM_Call.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

namespace {

using namespace VMAsmTypes;
constexpr uint32_t kBenchAdd = 0x0C, kBenchSub = 0x0D, kBenchAnd = 0x0E;
constexpr int32_t kBenchLocalI = 100000, kBenchLocalSum = 100001;

struct BenchEntry {
    std::vector<uint8_t> bytes;
    std::unique_ptr<VMBuffer> buffer;
    std::unique_ptr<CCode> code;
    BenchEntry(VMAsm& a, const char* name, int32_t argCount)
        : bytes(a.Bytes()),
          buffer(std::make_unique<VMBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()), false)),
          code(std::make_unique<CCode>(0x3FFFFFF0, 0))
    {
        buffer->m_argCount = argCount;
        buffer->m_localCount = 4;
        code->m_name = name;
        code->m_vmBuffer = buffer.get();
    }
};

BenchEntry* s_benchFib = nullptr;
CCode* BenchScript(int32_t index) { return index == 0 && s_benchFib ? s_benchFib->code.get() : nullptr; }

int32_t BenchArg(int32_t n) { return BuiltinGlobalsStart + 2 + n; }

double BenchRun(CCode* code, int32_t argc, RValue* args)
{
    RValue r;
    RValue_InitUndefined(&r);
    VM_ExecuteCode(code, nullptr, nullptr, &r, argc, args);
    double v = RValue_AsReal(&r);
    RValue_Release(&r);
    return v;
}

void BenchInit()
{
    if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
}

void BM_VM_Fib30(benchmark::State& state)
{
    BenchInit();
    VMAsm fib;
    fib.PushVar(-15, BenchArg(0)).PushD(2).Set(1, V, D).Branch(0xB8, 1);
    fib.PushVar(-15, BenchArg(0)).RetOf(V);
    fib.Label(1).PushVar(-15, BenchArg(0)).PushD(1).Bin(kBenchSub, V, D).Call(100000, 1);
    fib.PushVar(-15, BenchArg(0)).PushD(2).Bin(kBenchSub, V, D).Call(100000, 1);
    fib.Bin(kBenchAdd, V, V).RetOf(V);
    BenchEntry script(fib, "fib", 1);
    s_benchFib = &script;
    g_VMScriptResolver = BenchScript;
    VMAsm main;
    main.PushD(30).Conv(D, V).Call(100000, 1).Ret();
    BenchEntry entry(main, "main", 0);
    double r = 0;
    for (auto _ : state) r = BenchRun(entry.code.get(), 0, nullptr);
    g_VMScriptResolver = nullptr;
    s_benchFib = nullptr;
    if (r != 832040.0) state.SkipWithError("fib(30) is wrong");
}

void BM_VM_CountLoop(benchmark::State& state)
{
    BenchInit();
    VMAsm a;
    a.PushD(0).PopVar(-7, kBenchLocalI, D);
    a.Label(1).PushVar(-7, kBenchLocalI).PushI(20000000).Set(1, V, I).Branch(0xB8, 2);
    a.PushVar(-7, kBenchLocalI).PushImm(1).Bin(kBenchAdd, V, I).PopVar(-7, kBenchLocalI, V).Branch(0xB6, 1);
    a.Label(2).PushVar(-7, kBenchLocalI).Ret();
    BenchEntry entry(a, "count", 0);
    double r = 0;
    for (auto _ : state) r = BenchRun(entry.code.get(), 0, nullptr);
    if (r != 20000000.0) state.SkipWithError("the count is wrong");
}

void BM_VM_ArrayReads(benchmark::State& state)
{
    BenchInit();
    // sum += argument0[i & 1023] for i below 10,000,000.
    VMAsm a;
    a.PushD(0).PopVar(-7, kBenchLocalI, D).PushD(0).PopVar(-7, kBenchLocalSum, D);
    a.Label(1).PushVar(-7, kBenchLocalI).PushI(10000000).Set(1, V, I).Branch(0xB8, 2);
    a.PushVar(-7, kBenchLocalSum);
    a.PushVar(-7, kBenchLocalI).Conv(V, I).PushI(1023).Bin(kBenchAnd, I, I);
    a.PushVar(-15, BenchArg(0), (static_cast<uint32_t>(BenchArg(0)) & 0x7FFFFFFu) | 0x20000000u);
    a.Bin(kBenchAdd, V, V).PopVar(-7, kBenchLocalSum, V);
    a.PushVar(-7, kBenchLocalI).PushImm(1).Bin(kBenchAdd, V, I).PopVar(-7, kBenchLocalI, V).Branch(0xB6, 1);
    a.Label(2).PushVar(-7, kBenchLocalSum).Ret();
    BenchEntry entry(a, "array", 1);
    RValue array;
    RefArray* items = RValue_InitArray(&array);
    Array_Resize(items, 1024);
    for (int32_t k = 0; k < 1024; k++) RValue_InitReal(&items->items[k], k);
    double r = 0;
    for (auto _ : state) r = BenchRun(entry.code.get(), 1, &array);
    RValue_Release(&array);
    if (r != 5114877120.0) state.SkipWithError("the sum is wrong");
}

// Runs a Lua script that prints "<seconds> <result>"; its seconds are the row's time.
void BM_Lua(benchmark::State& state, const char* script)
{
    std::string command = std::string("lua5.4 ") + OSTREL_BENCH_LUA_DIR + "/" + script + " 2>&1";
    for (auto _ : state) {
        FILE* p = popen(command.c_str(), "r");
        double seconds = -1;
        if (p == nullptr || fscanf(p, "%lf", &seconds) != 1) seconds = -1;
        if (p) pclose(p);
        if (seconds < 0) {
            state.SkipWithError("lua5.4 did not run (scripts/setup installs it)");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

}  // namespace

BENCHMARK(BM_VM_Fib30)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, fib30, "fib.lua")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_CountLoop)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, count, "count.lua")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_ArrayReads)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, array, "array.lua")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
