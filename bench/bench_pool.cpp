// The memory manager's size-class pools against the C run-time heap for small
// blocks: a batch of blocks is taken, touched and returned per iteration.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "platform/MemoryManager.h"

namespace {

constexpr int kBatch = 64;

void EnsureInit()
{
    static bool done = [] {
        MemoryManager::Init();
        return true;
    }();
    (void)done;
}

void BM_PoolAllocFree(benchmark::State& state)
{
    EnsureInit();
    size_t size = (size_t)state.range(0);
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& b : blocks) {
            b = MEM_ALLOC(size);
            *(char*)b = 1;
        }
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks) MEM_FREE(b);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocFree(benchmark::State& state)
{
    size_t size = (size_t)state.range(0);
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& b : blocks) {
            b = malloc(size);
            *(char*)b = 1;
        }
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks) free(b);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Objects through the routed global operators (zero-filled, pooled).
void BM_NewDelete(benchmark::State& state)
{
    EnsureInit();
    size_t size = (size_t)state.range(0);
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& b : blocks) b = ::operator new(size);
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks) ::operator delete(b);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Mixed sizes (8 to 512 bytes) with 256 blocks alive: each step frees one
// block and takes another of a different size.
template <bool Pooled>
void BM_Churn(benchmark::State& state)
{
    EnsureInit();
    constexpr int kLive = 256;
    void* live[kLive];
    uint32_t rng = 12345u + (uint32_t)state.thread_index() * 7919u;
    auto nextSize = [&] {
        rng = rng * 1664525u + 1013904223u;
        return (size_t)(8 + (rng >> 8) % 505);
    };
    for (void*& b : live) b = Pooled ? MEM_ALLOC(nextSize()) : malloc(nextSize());
    int k = 0;
    for (auto _ : state) {
        if (Pooled) {
            MEM_FREE(live[k]);
            live[k] = MEM_ALLOC(nextSize());
        } else {
            free(live[k]);
            live[k] = malloc(nextSize());
        }
        *(char*)live[k] = 1;
        k = (k + 1) % kLive;
    }
    for (void* b : live) Pooled ? MEM_FREE(b) : free(b);
    state.SetItemsProcessed(state.iterations());
}
void BM_ChurnPool(benchmark::State& state) { BM_Churn<true>(state); }
void BM_ChurnMalloc(benchmark::State& state) { BM_Churn<false>(state); }

}  // namespace

BENCHMARK(BM_ChurnPool)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_ChurnMalloc)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_PoolAllocFree)->Arg(16)->Arg(64)->Arg(256)->Arg(16384)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(64)->Arg(256)->Arg(16384)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_NewDelete)->Arg(16)->Arg(64)->Threads(1)->Threads(4)->UseRealTime();
