// The bytecode interpreter against Lua 5.4 on three loops: fib(30) by
// recursive script calls, a 20,000,000-iteration counting loop and 10,000,000
// array reads. The interpreter rows run assembled bytecode through
// VM_ExecuteCode; the Lua rows run bench/lua/*.lua with Debian's lua5.4, each
// script timing its own loop with os.clock() (start-up is not counted). Both
// count processor time (the interpreter's run on its thread's clock), so that
// a loaded machine's waits count for neither. Each row runs its loop
// kBenchRuns times and shows the best run (its median beside it); the last row
// gives interpreter time over Lua time per loop, best over best and median
// over median, and prints each loop's aim line (median over median).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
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

constexpr int kBenchRuns = 5;

double BenchThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The seconds of each loop's runs, by row ("vm fib", "lua fib", ...).
std::map<std::string, std::vector<double>>& BenchTimes()
{
    static std::map<std::string, std::vector<double>> times;
    return times;
}

double BenchBest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double BenchMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The row's time is its best run; its median run beside it.
void BenchReport(benchmark::State& state, const std::string& row, const std::vector<double>& seconds)
{
    BenchTimes()[row] = seconds;
    state.SetIterationTime(BenchBest(seconds));
    state.counters["median_ms"] = BenchMedian(seconds) * 1e3;
}

double BenchRun(CCode* code, int32_t argc, RValue* args, double* seconds)
{
    RValue r;
    RValue_InitUndefined(&r);
    const double start = BenchThreadSeconds();
    VM_ExecuteCode(code, nullptr, nullptr, &r, argc, args);
    *seconds = BenchThreadSeconds() - start;
    double v = RValue_AsReal(&r);
    RValue_Release(&r);
    return v;
}

// Runs the code kBenchRuns times; the result of the last run.
double BenchRuns(benchmark::State& state, const char* row, CCode* code, int32_t argc, RValue* args)
{
    double r = 0;
    for (auto _ : state) {
        std::vector<double> seconds(kBenchRuns);
        for (double& t : seconds) r = BenchRun(code, argc, args, &t);
        BenchReport(state, row, seconds);
    }
    return r;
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
    VM_SetScriptResolver(BenchScript);
    VMAsm main;
    main.PushD(30).Conv(D, V).Call(100000, 1).Ret();
    BenchEntry entry(main, "main", 0);
    double r = BenchRuns(state, "vm fib", entry.code.get(), 0, nullptr);
    VM_SetScriptResolver(nullptr);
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
    double r = BenchRuns(state, "vm count", entry.code.get(), 0, nullptr);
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
    double r = BenchRuns(state, "vm array", entry.code.get(), 1, &array);
    RValue_Release(&array);
    if (r != 5114877120.0) state.SkipWithError("the sum is wrong");
}

// Runs a Lua script that prints "<seconds> <result>" kBenchRuns times; its
// seconds are the runs' times.
void BM_Lua(benchmark::State& state, const char* loop, const char* script)
{
    std::string command = std::string("lua5.4 ") + OSTREL_BENCH_LUA_DIR + "/" + script + " 2>&1";
    for (auto _ : state) {
        std::vector<double> seconds(kBenchRuns);
        for (double& t : seconds) {
            FILE* p = popen(command.c_str(), "r");
            t = -1;
            if (p == nullptr || fscanf(p, "%lf", &t) != 1) t = -1;
            if (p) pclose(p);
            if (t < 0) {
                state.SkipWithError("lua5.4 did not run (scripts/setup installs it)");
                return;
            }
        }
        BenchReport(state, std::string("lua ") + loop, seconds);
    }
}

// Interpreter time over Lua time for each loop whose rows both ran, with the
// aims: fib(30) at or under Lua's time, the two loops under it (median over
// median; best over best beside it).
void BM_VM_OverLua(benchmark::State& state)
{
    struct Aim {
        const char* loop;
        const char* what;
        const char* bound;
    };
    static constexpr Aim kAims[] = {
        {"fib", "fib(30)", "<= 1.0"}, {"count", "20M count", "< 1.0"}, {"array", "10M array reads", "< 1.0"}};
    for (auto _ : state) {
        auto& times = BenchTimes();
        for (const Aim& aim : kAims) {
            auto vm = times.find(std::string("vm ") + aim.loop), lua = times.find(std::string("lua ") + aim.loop);
            if (vm == times.end() || lua == times.end()) continue;
            const double best = BenchBest(vm->second) / BenchBest(lua->second);
            const double median = BenchMedian(vm->second) / BenchMedian(lua->second);
            state.counters[std::string(aim.loop) + "_best"] = best;
            state.counters[std::string(aim.loop) + "_median"] = median;
            std::printf("aim: %s %.1f ms  baseline: Lua 5.4 %.1f ms  ratio: %.2f (aim %s; best over best %.2f)\n",
                        aim.what, BenchMedian(vm->second) * 1e3, BenchMedian(lua->second) * 1e3, median, aim.bound,
                        best);
        }
        std::fflush(stdout);
        state.SetIterationTime(0);
    }
}

}  // namespace

BENCHMARK(BM_VM_Fib30)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, fib30, "fib", "fib.lua")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_CountLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, count, "count", "count.lua")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_ArrayReads)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, array, "array", "array.lua")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_OverLua)->Iterations(1)->UseManualTime();
