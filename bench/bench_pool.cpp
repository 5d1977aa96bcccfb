// The memory manager's size-class pools against the C run-time heap for small
// blocks: a batch of blocks is taken, touched and returned per iteration.
//
// BM_PoolAim prints the aims: every size class at or under 1.0x malloc at 1
// and 4 threads. A crew of threads that lives for the whole run (each keeping
// its caches, as a game's threads do) times the pool and malloc in interleaved
// rounds (which goes first alternates); a class's ratio is the median of the
// rounds' ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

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

// ---------------------------------------------------------------------------
// The aims.

constexpr int kCrewMax = 4;

// One pass's work on one thread: iterations batches taken, touched and
// returned; ns a block.
template <bool Pooled>
[[gnu::noinline]] double TimeBatches(size_t size, int iterations)
{
    void* blocks[kBatch];
    const auto t0 = std::chrono::steady_clock::now();
    for (int n = 0; n < iterations; ++n) {
        for (void*& b : blocks) {
            b = Pooled ? MEM_ALLOC(size) : malloc(size);
            *(char*)b = 1;
        }
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks) Pooled ? MEM_FREE(b) : free(b);
    }
    const std::chrono::duration<double, std::nano> t = std::chrono::steady_clock::now() - t0;
    return t.count() / ((double)iterations * kBatch);
}

// Threads that run a pass together: the caller sets the pass, and the first
// `threads` members time it between two meetings.
struct Crew {
    size_t size = 0;
    int iterations = 0;
    int threads = 0;
    bool pooled = false;
    bool quit = false;
    double ns[kCrewMax] = {};
    std::barrier<> meet{kCrewMax + 1};
    std::vector<std::thread> members;

    Crew()
    {
        for (int id = 0; id < kCrewMax; ++id) {
            members.emplace_back([this, id] {
                for (;;) {
                    meet.arrive_and_wait();
                    if (quit) return;
                    if (id < threads)
                        ns[id] = pooled ? TimeBatches<true>(size, iterations) : TimeBatches<false>(size, iterations);
                    meet.arrive_and_wait();
                }
            });
        }
    }
    ~Crew()
    {
        quit = true;
        meet.arrive_and_wait();
        for (std::thread& t : members) t.join();
    }
    // The members' mean ns a block.
    double Run(bool pool, size_t blockSize, int count, int passes)
    {
        pooled = pool;
        size = blockSize;
        threads = count;
        iterations = passes;
        meet.arrive_and_wait();
        meet.arrive_and_wait();
        double sum = 0;
        for (int id = 0; id < count; ++id) sum += ns[id];
        return sum / count;
    }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_PoolAim(benchmark::State& state)
{
    EnsureInit();
    constexpr size_t kSizes[] = {8, 16, 32, 64, 128, 256, 512, 16384};
    constexpr int kThreadCounts[] = {1, 4};
    constexpr int kRounds = 11;
    // A pass lasts about 5 ms, long enough for the threads to overlap.
    constexpr double kPassNs = 5e6;
    Crew crew;
    auto iterationsFor = [&](bool pooled, size_t size) {
        const double ns = crew.Run(pooled, size, 1, 16) * kBatch;
        return std::clamp((int)(kPassNs / ns), 4, 1 << 20);
    };
    for (auto _ : state) {
        for (int threads : kThreadCounts) {
            for (size_t size : kSizes) {
                const int poolIterations = iterationsFor(true, size);
                const int heapIterations = iterationsFor(false, size);
                std::vector<double> pool, heap, ratio;
                for (int r = 0; r < kRounds; ++r) {
                    double p, m;
                    if (r % 2 == 0) {
                        p = crew.Run(true, size, threads, poolIterations);
                        m = crew.Run(false, size, threads, heapIterations);
                    } else {
                        m = crew.Run(false, size, threads, heapIterations);
                        p = crew.Run(true, size, threads, poolIterations);
                    }
                    pool.push_back(p);
                    heap.push_back(m);
                    ratio.push_back(p / m);
                }
                const double r = Median(ratio);
                char key[48];
                snprintf(key, sizeof key, "ratio_%zu_t%d", size, threads);
                state.counters[key] = r;
                printf("aim: pool %5zu B, %d thread%s %7.2f ns/block  baseline: malloc %7.2f ns/block  "
                       "ratio: %.2f (aim <= 1.0)\n",
                       size, threads, threads == 1 ? " " : "s", Median(pool), Median(heap), r);
            }
        }
    }
    fflush(stdout);
}

}  // namespace

BENCHMARK(BM_PoolAim)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ChurnPool)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_ChurnMalloc)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_PoolAllocFree)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Arg(16384)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_MallocFree)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Arg(16384)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_NewDelete)->Arg(16)->Arg(64)->Threads(1)->Threads(4)->UseRealTime();
