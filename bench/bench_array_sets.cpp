// The set built-ins over numbers that share one value hash: array_unique of
// n fractional numbers in [0, 1) (all truncate to 0) and of n numbers past
// the int32 range (all hash alike), beside n small integers (one hash each).
// A lookup among the numbers near a value keeps these linear in n; among
// every number of the hash they were quadratic. Beside them, an array built
// by n calls of array_push, each growing it by one item: its block grows
// where it lies, so the whole build stays near linear in n.
#include <benchmark/benchmark.h>

#include "core/Array.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/RValue.h"
#include "runner/Run_Startup.h"

namespace {

int32_t UniqueRow()
{
    static const int32_t row = [] {
        Run_AttachBuiltins();
        Function_AddArea(BUILTIN_AREA_MATH);
        return Function_FindBuiltin("array_unique");
    }();
    return row;
}

// n numbers from first, step apart.
RValue Numbers(int64_t n, double first, double step)
{
    RValue a;
    RValue_InitArray(&a);
    for (int64_t i = n - 1; i >= 0; --i) {
        RValue v;
        RValue_InitReal(&v, first + step * (double)i);
        Array_SetValueDirect(&a, &v, nullptr, (int32_t)i);
    }
    return a;
}

void RunUnique(benchmark::State& state, double first, double step)
{
    const int32_t row = UniqueRow();
    RValue a = Numbers(state.range(0), first, step);
    RValue* args[1] = {&a};
    for (auto _ : state) {
        RValue result;
        RValue_InitUndefined(&result);
        Builtin_Call(nullptr, nullptr, result, 1, row, args);
        benchmark::DoNotOptimize(result.pRefArray);
        RValue_Release(&result);
    }
    RValue_Release(&a);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ArrayPush_Build(benchmark::State& state)
{
    static const int32_t row = [] {
        UniqueRow();
        return Function_FindBuiltin("array_push");
    }();
    RValue item;
    RValue_InitReal(&item, 1.0);
    for (auto _ : state) {
        RValue a;
        RValue_InitArray(&a);
        RValue* args[2] = {&a, &item};
        for (int64_t i = 0; i < state.range(0); ++i) {
            RValue result;
            RValue_InitUndefined(&result);
            Builtin_Call(nullptr, nullptr, result, 2, row, args);
        }
        benchmark::DoNotOptimize(a.pRefArray);
        RValue_Release(&a);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ArrayUnique_Fractions(benchmark::State& state) { RunUnique(state, 0.0, 1.0 / (double)state.range(0)); }
void BM_ArrayUnique_PastInt32(benchmark::State& state) { RunUnique(state, 3e9, 1.0); }
void BM_ArrayUnique_SmallIntegers(benchmark::State& state) { RunUnique(state, 0.0, 1.0); }

BENCHMARK(BM_ArrayPush_Build)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ArrayUnique_Fractions)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ArrayUnique_PastInt32)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ArrayUnique_SmallIntegers)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
