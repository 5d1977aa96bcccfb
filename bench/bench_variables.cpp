// Variable access by id, the path compiled code takes for every variable:
// an instance variable read and write (member map of an instance-kind object),
// a built-in instance row through its getter, a std::unordered_map<int, RValue>
// find as the baseline of the instance read, a struct member read (own and
// through the prototype), and a global read.
//
// BM_VariableReadAim prints the aims against the unordered_map find, every
// read timed in the same run in interleaved rounds of thread CPU time (the
// machine is shared): the instance read at or under 1.3x, the prototype
// member read and the global read at or under 1.5x; the struct's own member
// read is printed beside the same baseline.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Global.h"
#include "core/ZBObjectBase.h"

namespace {

constexpr int32_t kMembers = 32;

struct Setup {
    ZBObjectBase* instance;
    ZBObjectBase* proto;
    ZBObjectBase* child;
    int32_t ids[kMembers];

    Setup()
    {
        Code_Variable_Init(kMembers, kMembers);
        Variable_BuiltIn_Init();
        g_InstanceVariableCount = kMembers;
        for (int32_t i = 0; i < kMembers; ++i) {
            std::string name = "v";
            name += std::to_string(i);
            ids[i] = Code_Variable_Lookup(name.c_str());
        }
        instance = ZBObjectBase_Alloc(kMembers, VALUE_UNSET, OBJECT_KIND_INSTANCE, false);
        RValue s;
        JS_NewObject(&s);
        proto = s.pObj;
        JS_NewObject(&s);
        child = s.pObj;
        child->m_prototype = proto;
        RValue v;
        for (int32_t i = 0; i < kMembers; ++i) {
            RValue_InitReal(&v, i);
            Variable_SetValue(instance, ids[i], NO_ARRAY_INDEX, &v);
            Variable_SetValue(child, ids[i], NO_ARRAY_INDEX, &v);
            Variable_SetValue(proto, ids[i] + 1000, NO_ARRAY_INDEX, &v);
        }
        g_VariableGlobalCount = kMembers;
        Variable_Global_CreateObject();
        for (int32_t i = 0; i < kMembers; ++i) {
            RValue_InitReal(&v, i);
            Variable_Global_SetElement(ids[i], NO_ARRAY_INDEX, &v);
        }
    }
};

Setup& S()
{
    static Setup s;
    return s;
}

bool GetNumber(CInstance*, int32_t, RValue* result)
{
    RValue_InitReal(result, 1.0);
    return true;
}

void BM_InstanceVariableRead(benchmark::State& state)
{
    Setup& s = S();
    RValue out;
    RValue_InitUndefined(&out);
    int32_t i = 0;
    for (auto _ : state) {
        Variable_GetValue(s.instance, s.ids[i], NO_ARRAY_INDEX, &out, false, false);
        benchmark::DoNotOptimize(out.val);
        i = (i + 1) & (kMembers - 1);
    }
}
BENCHMARK(BM_InstanceVariableRead);

// Baseline of the instance read: the same ids found in a standard hash map.
void BM_UnorderedMapReadBaseline(benchmark::State& state)
{
    Setup& s = S();
    std::unordered_map<int, RValue> map;
    for (int32_t i = 0; i < kMembers; ++i) RValue_InitReal(&map[s.ids[i]], i);
    RValue out;
    RValue_InitUndefined(&out);
    int32_t i = 0;
    for (auto _ : state) {
        auto it = map.find(s.ids[i]);
        if (it != map.end()) out = it->second;
        benchmark::DoNotOptimize(out.val);
        i = (i + 1) & (kMembers - 1);
    }
}
BENCHMARK(BM_UnorderedMapReadBaseline);

void BM_InstanceVariableWrite(benchmark::State& state)
{
    Setup& s = S();
    RValue v;
    RValue_InitReal(&v, 3.0);
    int32_t i = 0;
    for (auto _ : state) {
        Variable_SetValue(s.instance, s.ids[i], NO_ARRAY_INDEX, &v);
        i = (i + 1) & (kMembers - 1);
    }
}
BENCHMARK(BM_InstanceVariableWrite);

void BM_BuiltInInstanceRowRead(benchmark::State& state)
{
    Setup& s = S();
    g_BuiltinVariables[0].getter = GetNumber;
    RValue out;
    RValue_InitUndefined(&out);
    for (auto _ : state) {
        Variable_GetValue(s.instance, 0, NO_ARRAY_INDEX, &out, false, false);
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(BM_BuiltInInstanceRowRead);

void BM_StructMemberRead(benchmark::State& state)
{
    Setup& s = S();
    RValue out;
    RValue_InitUndefined(&out);
    int32_t i = 0;
    for (auto _ : state) {
        Variable_GetValue(s.child, s.ids[i], NO_ARRAY_INDEX, &out, false, false);
        benchmark::DoNotOptimize(out.val);
        i = (i + 1) & (kMembers - 1);
    }
}
BENCHMARK(BM_StructMemberRead);

void BM_StructPrototypeMemberRead(benchmark::State& state)
{
    Setup& s = S();
    RValue out;
    RValue_InitUndefined(&out);
    int32_t i = 0;
    for (auto _ : state) {
        Variable_GetValue(s.child, s.ids[i] + 1000, NO_ARRAY_INDEX, &out, false, false);
        benchmark::DoNotOptimize(out.val);
        i = (i + 1) & (kMembers - 1);
    }
}
BENCHMARK(BM_StructPrototypeMemberRead);

void BM_GlobalRead(benchmark::State& state)
{
    Setup& s = S();
    RValue out;
    RValue_InitUndefined(&out);
    int32_t i = 0;
    for (auto _ : state) {
        Variable_Global_GetValue(s.ids[i], NO_ARRAY_INDEX, &out, false, false);
        benchmark::DoNotOptimize(out.val);
        i = (i + 1) & (kMembers - 1);
    }
}
BENCHMARK(BM_GlobalRead);

// ---------------------------------------------------------------------------
// The aim, measured in interleaved rounds.

double ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr int32_t kReadsPerBlock = 1 << 20;

// One timed block of reads of each kind, in ns a read. Each starts on a cache
// line: where the linker happens to put a loop moved a read's time by 10%.
#define TIMED_BLOCK [[gnu::noinline, gnu::aligned(64)]]
TIMED_BLOCK double TimeInstanceReads(Setup& s)
{
    RValue out;
    RValue_InitUndefined(&out);
    const double t0 = ThreadCpuNs();
    for (int32_t n = 0; n < kReadsPerBlock; ++n) {
        Variable_GetValue(s.instance, s.ids[n & (kMembers - 1)], NO_ARRAY_INDEX, &out, false, false);
        benchmark::DoNotOptimize(out.val);
    }
    return (ThreadCpuNs() - t0) / kReadsPerBlock;
}

TIMED_BLOCK double TimeMapReads(Setup& s, const std::unordered_map<int, RValue>& map)
{
    RValue out;
    RValue_InitUndefined(&out);
    const double t0 = ThreadCpuNs();
    for (int32_t n = 0; n < kReadsPerBlock; ++n) {
        auto it = map.find(s.ids[n & (kMembers - 1)]);
        if (it != map.end()) out = it->second;
        benchmark::DoNotOptimize(out.val);
    }
    return (ThreadCpuNs() - t0) / kReadsPerBlock;
}

TIMED_BLOCK double TimeStructReads(Setup& s, int32_t idOffset)
{
    RValue out;
    RValue_InitUndefined(&out);
    const double t0 = ThreadCpuNs();
    for (int32_t n = 0; n < kReadsPerBlock; ++n) {
        Variable_GetValue(s.child, s.ids[n & (kMembers - 1)] + idOffset, NO_ARRAY_INDEX, &out, false, false);
        benchmark::DoNotOptimize(out.val);
    }
    return (ThreadCpuNs() - t0) / kReadsPerBlock;
}

TIMED_BLOCK double TimeGlobalReads(Setup& s)
{
    RValue out;
    RValue_InitUndefined(&out);
    const double t0 = ThreadCpuNs();
    for (int32_t n = 0; n < kReadsPerBlock; ++n) {
        Variable_Global_GetValue(s.ids[n & (kMembers - 1)], NO_ARRAY_INDEX, &out, false, false);
        benchmark::DoNotOptimize(out.val);
    }
    return (ThreadCpuNs() - t0) / kReadsPerBlock;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_VariableReadAim(benchmark::State& state)
{
    Setup& s = S();
    std::unordered_map<int, RValue> map;
    for (int32_t i = 0; i < kMembers; ++i) RValue_InitReal(&map[s.ids[i]], i);
    constexpr int32_t kRounds = 21;
    enum { kMap, kInstance, kStruct, kPrototype, kGlobal, kKinds };
    static const char* const kNames[kKinds] = {"unordered_map find", "instance read", "struct member read",
                                               "prototype member read", "global read"};
    std::vector<double> ns[kKinds];
    std::vector<double> ratio[kKinds];
    for (auto _ : state) {
        for (int32_t r = 0; r < kRounds; ++r) {
            // Each round times every kind once, the baseline first on even
            // rounds and last on odd ones; a read's ratio is taken within its round.
            double t[kKinds];
            if (r % 2 == 0) t[kMap] = TimeMapReads(s, map);
            t[kInstance] = TimeInstanceReads(s);
            t[kStruct] = TimeStructReads(s, 0);
            t[kPrototype] = TimeStructReads(s, 1000);
            t[kGlobal] = TimeGlobalReads(s);
            if (r % 2 == 1) t[kMap] = TimeMapReads(s, map);
            for (int32_t k = 0; k < kKinds; ++k) {
                ns[k].push_back(t[k]);
                ratio[k].push_back(t[k] / t[kMap]);
            }
        }
    }
    const double base = Median(ns[kMap]);
    state.counters["map_ns"] = base;
    state.counters["instance_ns"] = Median(ns[kInstance]);
    state.counters["instance_ratio"] = Median(ratio[kInstance]);
    state.counters["struct_ratio"] = Median(ratio[kStruct]);
    state.counters["proto_ratio"] = Median(ratio[kPrototype]);
    state.counters["global_ratio"] = Median(ratio[kGlobal]);
    static const double kAims[kKinds] = {0, 1.3, 0, 1.5, 1.5};
    for (int32_t k = kInstance; k < kKinds; ++k) {
        if (kAims[k] > 0)
            printf("aim: %s %.2f ns  baseline: unordered_map find %.2f ns  ratio: %.2f (aim <= %.1f)\n", kNames[k],
                   Median(ns[k]), base, Median(ratio[k]), kAims[k]);
        else
            printf("     %s %.2f ns  ratio to the baseline: %.2f\n", kNames[k], Median(ns[k]), Median(ratio[k]));
    }
    fflush(stdout);
}
BENCHMARK(BM_VariableReadAim)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
