// ds_map against std::unordered_map with string keys: filling a fresh map
// with set, and reading every key back; the ds_map also through the built-in
// table as compiled code calls it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Code_Function.h"
#include "core/RValue.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "runner/Run_Startup.h"

namespace {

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

}  // namespace

BENCHMARK(BM_DsMap_Set)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_StdUnorderedMap_Set)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_DsMap_Get)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_StdUnorderedMap_Get)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_DsMap_BuiltinSetGet)->Arg(64)->Arg(1024)->Arg(16384);
