// ds_map against std::unordered_map with string keys: filling a fresh map
// with set, and reading every key back; the ds_map also through the built-in
// table as compiled code calls it.
//
// The aims (BM_DsMapAim_*) time both maps in the same run, interleaved sample
// by sample in thread CPU time, and report the medians per key with their
// ratio beside the aim: a ds_map get or set at most 1.5 times the
// unordered_map's at 64, 1,024 and 16,384 keys. Their gets look up keys made
// apart from the stored ones (equal texts, other strings), as a script's
// computed keys are.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Code_Function.h"
#include "core/RValue.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

namespace {

constexpr double kAimRatio = 1.5;

// The runner's allocator: pools on.
struct MemoryManagerOn {
    MemoryManagerOn() { MemoryManager::Init(); }
} g_memoryManagerOn;

// Key texts "key_<n>_<hash-ish suffix>" and the same keys as string values.
struct Keys {
    std::vector<std::string> texts;
    std::vector<RValue> values;
    explicit Keys(int64_t n)
    {
        for (int64_t i = 0; i < n; ++i) {
            char buf[48];
            snprintf(buf, sizeof buf, "key_%lld_%llx", static_cast<long long>(i),
                     static_cast<unsigned long long>(i * 2654435761u));
            texts.emplace_back(buf);
        }
        values.resize(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) RValue_InitString(&values[i], texts[i].c_str());
    }
    ~Keys()
    {
        for (RValue& v : values) RValue_Release(&v);
    }
};

void BM_DsMap_Set(benchmark::State& st)
{
    Keys keys(st.range(0));
    RValue value;
    for (auto _ : st) {
        CDS_Map map;
        for (size_t i = 0; i < keys.values.size(); ++i) {
            RValue_InitReal(&value, static_cast<double>(i));
            map.Set(&keys.values[i], &value, nullptr);
        }
        benchmark::DoNotOptimize(map.Size());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_StdUnorderedMap_Set(benchmark::State& st)
{
    Keys keys(st.range(0));
    for (auto _ : st) {
        std::unordered_map<std::string, double> map;
        for (size_t i = 0; i < keys.texts.size(); ++i) map[keys.texts[i]] = static_cast<double>(i);
        benchmark::DoNotOptimize(map.size());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_DsMap_Get(benchmark::State& st)
{
    Keys keys(st.range(0));
    CDS_Map map;
    RValue value;
    for (size_t i = 0; i < keys.values.size(); ++i) {
        RValue_InitReal(&value, static_cast<double>(i));
        map.Set(&keys.values[i], &value, nullptr);
    }
    for (auto _ : st) {
        double sum = 0;
        for (const RValue& k : keys.values) sum += map.Find(&k)->value.val;
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_StdUnorderedMap_Get(benchmark::State& st)
{
    Keys keys(st.range(0));
    std::unordered_map<std::string, double> map;
    for (size_t i = 0; i < keys.texts.size(); ++i) map[keys.texts[i]] = static_cast<double>(i);
    for (auto _ : st) {
        double sum = 0;
        for (const std::string& k : keys.texts) sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// ds_map_set then ds_map_find_value of every key through Builtin_Call.
void BM_DsMap_BuiltinSetGet(benchmark::State& st)
{
    if (Function_FindBuiltin("ds_map_create") < 0) {
        Run_AttachBuiltins();
        Function_AddArea(BUILTIN_AREA_DS);
    }
    int32_t create = Function_FindBuiltin("ds_map_create");
    int32_t destroy = Function_FindBuiltin("ds_map_destroy");
    int32_t set = Function_FindBuiltin("ds_map_set");
    int32_t find = Function_FindBuiltin("ds_map_find_value");
    Keys keys(st.range(0));
    RValue handle, value, result;
    RValue_InitUndefined(&handle);
    RValue_InitUndefined(&result);
    for (auto _ : st) {
        Builtin_Call(nullptr, nullptr, handle, 0, create, nullptr);
        for (size_t i = 0; i < keys.values.size(); ++i) {
            RValue_InitReal(&value, static_cast<double>(i));
            RValue* args[3] = {&handle, &keys.values[i], &value};
            Builtin_Call(nullptr, nullptr, result, 3, set, args);
        }
        double sum = 0;
        for (RValue& k : keys.values) {
            RValue* args[2] = {&handle, &k};
            sum += Builtin_Call(nullptr, nullptr, result, 2, find, args).val;
        }
        benchmark::DoNotOptimize(sum);
        RValue* args[1] = {&handle};
        Builtin_Call(nullptr, nullptr, result, 1, destroy, args);
    }
    st.SetItemsProcessed(st.iterations() * st.range(0) * 2);
}

double ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Interleaved samples of the ds_map pass and the baseline pass (which goes
// first alternates), each sample `passes` passes long, in ns per key; the
// medians and their ratio become the benchmark's counters and the aim's line.
template <typename DsPass, typename BasePass>
void RunAim(benchmark::State& st, const char* op, int64_t passes, DsPass&& dsPass, BasePass&& basePass)
{
    const double perSample = static_cast<double>(passes * st.range(0));
    std::vector<double> ds, base;
    auto sample = [&](auto& pass, std::vector<double>& out) {
        double t0 = ThreadCpuNs();
        for (int64_t p = 0; p < passes; ++p) pass();
        out.push_back((ThreadCpuNs() - t0) / perSample);
    };
    bool dsFirst = true;
    for (auto _ : st) {
        if (dsFirst) {
            sample(dsPass, ds);
            sample(basePass, base);
        } else {
            sample(basePass, base);
            sample(dsPass, ds);
        }
        dsFirst = !dsFirst;
    }
    const double dsNs = Median(ds), baseNs = Median(base);
    st.counters["dsmap_ns"] = dsNs;
    st.counters["baseline_ns"] = baseNs;
    st.counters["ratio"] = baseNs > 0 ? dsNs / baseNs : 0.0;
    st.counters["aim_ratio_max"] = kAimRatio;
    printf("aim: ds_map %s at %lld keys %.2f ns  baseline: unordered_map %.2f ns  ratio: %.2f (aim <= %.1f)\n", op,
           static_cast<long long>(st.range(0)), dsNs, baseNs, baseNs > 0 ? dsNs / baseNs : 0.0, kAimRatio);
    fflush(stdout);
}

// Passes per sample: a sample covers at least 16,384 keys.
int64_t PassesFor(int64_t keys)
{
    return std::max<int64_t>(1, 16384 / keys);
}

void BM_DsMapAim_Get(benchmark::State& st)
{
    Keys keys(st.range(0));
    Keys probes(st.range(0));  // equal texts in strings of their own
    CDS_Map map;
    std::unordered_map<std::string, double> baseline;
    RValue value;
    for (size_t i = 0; i < keys.values.size(); ++i) {
        RValue_InitReal(&value, static_cast<double>(i));
        map.Set(&keys.values[i], &value, nullptr);
        baseline[keys.texts[i]] = static_cast<double>(i);
    }
    double sum = 0;
    RunAim(
        st, "get", PassesFor(st.range(0)),
        [&] {
            for (const RValue& k : probes.values) sum += map.Find(&k)->value.val;
        },
        [&] {
            for (const std::string& k : probes.texts) sum += baseline.find(k)->second;
        });
    benchmark::DoNotOptimize(sum);
}

void BM_DsMapAim_Set(benchmark::State& st)
{
    Keys keys(st.range(0));
    RValue value;
    RunAim(
        st, "set", std::max<int64_t>(1, PassesFor(st.range(0)) / 8),
        [&] {
            CDS_Map map;
            for (size_t i = 0; i < keys.values.size(); ++i) {
                RValue_InitReal(&value, static_cast<double>(i));
                map.Set(&keys.values[i], &value, nullptr);
            }
            benchmark::DoNotOptimize(map.Size());
        },
        [&] {
            std::unordered_map<std::string, double> map;
            for (size_t i = 0; i < keys.texts.size(); ++i) map[keys.texts[i]] = static_cast<double>(i);
            benchmark::DoNotOptimize(map.size());
        });
}

}  // namespace

BENCHMARK(BM_DsMapAim_Get)->Arg(64)->Arg(1024)->Arg(16384)->Iterations(31);
BENCHMARK(BM_DsMapAim_Set)->Arg(64)->Arg(1024)->Arg(16384)->Iterations(31);
BENCHMARK(BM_DsMap_Set)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_StdUnorderedMap_Set)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_DsMap_Get)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_StdUnorderedMap_Get)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_DsMap_BuiltinSetGet)->Arg(64)->Arg(1024)->Arg(16384);
