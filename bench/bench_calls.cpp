// Call paths of compiled code: a built-in through Builtin_Call by table index
// (1, 3 and 8 arguments) beside a direct non-inlined call that copies its
// arguments into an array the same way, a compiled script called directly with its stack
// node, by id through the script table, and through a method value.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Script.h"
#include "core/StackTrace.h"
#include "data/Wad.h"

namespace {

// Never inlined: the table call and the direct baseline both reach it by a call.
[[gnu::noinline]] void F_Sum(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    double sum = 0;
    for (int32_t i = 0; i < argc; ++i) sum += args[i].val;
    result.val = sum;
    result.kind = VALUE_NUMBER;
}

FunctionRef fr_sum{"bench_sum", -1};
FunctionRef* s_functionRefs[] = {&fr_sum, nullptr};
VariableRef* s_variableRefs[] = {nullptr};

// The shape the compiler emits: a node in the frame, a built-in by reference.
RValue* txs_Script_bench_add(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    StackTraceNode node;
    StackTrace_Push(&node, "txs_Script_bench_add", 0);
    node.line = 1;
    Builtin_Call(self, other, *result, argc, fr_sum.id, args);
    StackTrace_Pop(&node);
    return result;
}

FunctionRef s_rowRef{"txs_Script_bench_add", 100000};
CompiledFunctionEntry s_rows[] = {
    {"txs_Script_bench_add", reinterpret_cast<TCompiledFunction>(txs_Script_bench_add), &s_rowRef}};

void FillLink(CompiledCodeLink* link)
{
    link->functionCount = 1;
    link->functions = s_rows;
    link->functionRefs = s_functionRefs;
    link->variableRefs = s_variableRefs;
    link->stackTraceHead = &g_StackTraceHead;
}

// A data file holding one "SCPT" chunk: one slot, the record, the name string.
std::vector<uint8_t> s_file;

void Setup()
{
    static bool done = [] {
        for (int i = 0; i < 200; ++i) Function_Add("bench_filler", F_Sum, -1);
        Function_Add("bench_sum", F_Sum, -1);
        Code_LinkLoad(FillLink);

        const char name[] = "txs_Script_bench_add";
        const uint32_t nameLength = sizeof name - 1;
        std::vector<uint32_t> body = {1, 0 /* record */, 0 /* name */, 0 /* code index */, nameLength};
        const uint32_t bodyOffset = 16;
        body[1] = bodyOffset + 8;
        body[2] = bodyOffset + 20;  // the text follows its length word
        uint32_t bodyLength = static_cast<uint32_t>(body.size() * 4 + ((nameLength + 1 + 3) & ~3u));
        s_file.assign(16 + bodyLength, 0);
        uint32_t formLength = static_cast<uint32_t>(s_file.size() - 8);
        memcpy(s_file.data(), "FORM", 4);
        memcpy(s_file.data() + 4, &formLength, 4);
        memcpy(s_file.data() + 8, "SCPT", 4);
        memcpy(s_file.data() + 12, &bodyLength, 4);
        memcpy(s_file.data() + 16, body.data(), body.size() * 4);
        memcpy(s_file.data() + 16 + body.size() * 4, name, nameLength + 1);
        g_WadFile = {s_file.data(), static_cast<uint32_t>(s_file.size())};
        Script_Load(WadChunk{Wad_Tag("SCPT"), bodyOffset, bodyLength, s_file.data() + bodyOffset});
        Code_LinkBindFunctions();
        return true;
    }();
    (void)done;
}

void BM_BuiltinCall(benchmark::State& state)
{
    Setup();
    const int32_t argc = static_cast<int32_t>(state.range(0));
    RValue values[8];
    RValue* args[8];
    for (int32_t i = 0; i < 8; ++i) {
        RValue_InitReal(&values[i], i);
        args[i] = &values[i];
    }
    RValue result;
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        Builtin_Call(nullptr, nullptr, result, argc, fr_sum.id, args);
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(BM_BuiltinCall)->Arg(1)->Arg(3)->Arg(8);

// Baseline: the same built-in called directly, its arguments copied into a
// local array first (what any call convention over pointers must do).
[[gnu::noinline]] RValue& DirectCopyingCall(RValue& result, int32_t argc, RValue** args)
{
    RValue array[8];
    for (int32_t i = 0; i < argc; ++i) array[i] = *args[i];
    F_Sum(result, nullptr, nullptr, argc, array);
    return result;
}

void BM_DirectCallBaseline(benchmark::State& state)
{
    const int32_t argc = static_cast<int32_t>(state.range(0));
    RValue values[8];
    RValue* args[8];
    for (int32_t i = 0; i < 8; ++i) {
        RValue_InitReal(&values[i], i);
        args[i] = &values[i];
    }
    RValue result;
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        DirectCopyingCall(result, argc, args);
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(BM_DirectCallBaseline)->Arg(1)->Arg(3)->Arg(8);

// Compiled code calling a compiled script directly (stack node + a built-in inside).
void BM_CompiledScriptCall(benchmark::State& state)
{
    Setup();
    RValue a, b;
    RValue_InitReal(&a, 1);
    RValue_InitReal(&b, 2);
    RValue* args[2] = {&a, &b};
    RValue result;
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        txs_Script_bench_add(nullptr, nullptr, &result, 2, args);
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(BM_CompiledScriptCall);

// The engine running the same script by id (script_execute, extension calls).
void BM_ScriptRunById(benchmark::State& state)
{
    Setup();
    RValue values[2];
    RValue_InitReal(&values[0], 1);
    RValue_InitReal(&values[1], 2);
    RValue result;
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        Script_Run(FUNCTION_ID_SCRIPT_BASE, nullptr, nullptr, 2, &result, values);
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(BM_ScriptRunById);

// A method value over the compiled script.
void BM_MethodCallValue(benchmark::State& state)
{
    Setup();
    RValue method;
    RValue_InitUndefined(&method);
    Method_Create(&method, txs_Script_bench_add, nullptr);
    RValue a, b;
    RValue_InitReal(&a, 1);
    RValue_InitReal(&b, 2);
    RValue* args[2] = {&a, &b};
    RValue result;
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        Method_CallValue(nullptr, nullptr, &result, 2, &method, args);
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(BM_MethodCallValue);

}  // namespace
