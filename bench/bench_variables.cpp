// Variable access by id, the path compiled code takes for every variable:
// an instance variable read and write (member map of an instance-kind object),
// a built-in instance row through its getter, a std::unordered_map<int, RValue>
// find as the baseline of the instance read, a struct member read (own and
// through the prototype), and a global read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>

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

}  // namespace
