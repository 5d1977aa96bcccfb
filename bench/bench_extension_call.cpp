// A native extension function of four numbers called through the function
// table (script values converted, the library's entry called through its
// shim) beside the same function called directly from C.
#include <benchmark/benchmark.h>


#include <filesystem>
#include <string>

#include "core/RValue.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"
#include "services/Extension_Native.h"

namespace {

const std::string kLibrary = OSTREL_EXT_LIBRARY;

int32_t BenchExt_Define()
{
    // The static initialiser runs once per process, so both benchmarks share one definition; a
    // negative index is kept too, and later calls return it without another attempt.
    static const int32_t index = [] {
        // canonical gives an absolute path with links resolved, and throws if the library's folder
        // does not exist.
        const std::string folder = std::filesystem::canonical(std::filesystem::path(kLibrary).parent_path()).string();
        Paths_SetGameFile((folder + "/game.dat").c_str());
        LoadSave_SetBundleFolder(folder.c_str());
        const bool numbers[4] = {};
        return DLL_Define(kLibrary.c_str(), "ext_sum4", 0, 4, numbers, false);
    }();
    return index;
}

void BM_ExtensionCall4Numbers(benchmark::State& state)
{
    const int32_t index = BenchExt_Define();
    if (index < 0) {
        state.SkipWithError("the library did not load");
        return;
    }
    RValue args[4];
    // The arguments are 0.5, 1.5, 2.5 and 3.5, the same four values the direct call passes.
    for (int i = 0; i < 4; ++i) RValue_InitReal(&args[i], i + 0.5);
    RValue result;
    RValue_InitReal(&result, 0);
    for (auto _ : state) {
        DLL_Call(nullptr, nullptr, index, 4, args, &result);
        benchmark::DoNotOptimize(result.val);
    }
}

void BM_DirectCall4Numbers(benchmark::State& state)
{
    BenchExt_Define();
    using Sum4 = double (*)(double, double, double, double);
    const DLL_RFunction* f = DLL_GetFunction(BenchExt_Define());
    if (!f) {
        state.SkipWithError("the library did not load");
        return;
    }
    // The cast must match the entry's real signature, since nothing checks it; volatile makes each
    // iteration read the pointer again.
    Sum4 volatile sum = reinterpret_cast<Sum4>(f->entry);
    double a = 0.5, b = 1.5, c = 2.5, d = 3.5;
    for (auto _ : state) {
        // The compiler must assume a may have changed here, so it cannot treat the arguments as
        // the same on every iteration.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(sum(a, b, c, d));
    }
}

BENCHMARK(BM_ExtensionCall4Numbers);
BENCHMARK(BM_DirectCall4Numbers);

}  // namespace
