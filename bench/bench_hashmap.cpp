// CHashMap against std::unordered_map with int keys: insertion into a fresh
// map, lookups that hit, lookups that miss, and erasing every key.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/CHashMap.h"

namespace {

// Distinct keys in a random order; the misses are disjoint from them.
struct Keys {
    std::vector<int32_t> hits, misses;
    explicit Keys(int64_t n)
    {
        // The fixed seed gives every benchmark of one size the same keys in the same order, so
        // CHashMap and std::unordered_map are timed on equal work.
        std::mt19937 rng(1234);
        std::unordered_map<int32_t, bool> seen;
        while (static_cast<int64_t>(hits.size()) < n) {
            // The mask keeps keys in 0 to 2^30 - 1, so none is negative. That range far exceeds
            // the largest size of 1,000,000, so repeated draws are rare; a repeat fails the
            // emplace and is drawn again.
            const int32_t k = static_cast<int32_t>(rng() & 0x3FFFFFFF);
            if (seen.emplace(k, true).second) hits.push_back(k);
        }
        while (static_cast<int64_t>(misses.size()) < n) {
            const int32_t k = static_cast<int32_t>(rng() & 0x3FFFFFFF);
            // Misses are not entered in seen: one may occur twice, but it can never equal a hit.
            if (!seen.count(k)) misses.push_back(k);
        }
    }
};

// The map is built and destroyed inside the timed loop, so its construction, any growth and its
// destruction count along with the inserts.
void BM_CHashMap_Insert(benchmark::State& st)
{
    Keys keys(st.range(0));
    for (auto _ : st) {
        CHashMap<int32_t, int32_t> m(8);
        for (int32_t k : keys.hits) m.Insert(k, k);
        benchmark::DoNotOptimize(m.Count());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_Unordered_Insert(benchmark::State& st)
{
    Keys keys(st.range(0));
    for (auto _ : st) {
        std::unordered_map<int32_t, int32_t> m;
        for (int32_t k : keys.hits) m[k] = k;
        benchmark::DoNotOptimize(m.size());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Hit picks the probe list at compile time; the map is filled once, before the timing starts.
template <bool Hit>
void BM_CHashMap_Find(benchmark::State& st)
{
    Keys keys(st.range(0));
    CHashMap<int32_t, int32_t> m(8);
    for (int32_t k : keys.hits) m.Insert(k, k);
    const std::vector<int32_t>& probe = Hit ? keys.hits : keys.misses;
    for (auto _ : st) {
        int64_t sum = 0;
        for (int32_t k : probe) {
            const int32_t* v = m.FindValue(k);
            // Adding the found value makes a hit read the entry, not just locate it. The sum needs
            // 64 bits: a million keys averaging about 2^29 reach about 2^49.
            sum += v ? *v : 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <bool Hit>
void BM_Unordered_Find(benchmark::State& st)
{
    Keys keys(st.range(0));
    std::unordered_map<int32_t, int32_t> m;
    for (int32_t k : keys.hits) m[k] = k;
    const std::vector<int32_t>& probe = Hit ? keys.hits : keys.misses;
    for (auto _ : st) {
        int64_t sum = 0;
        for (int32_t k : probe) {
            auto it = m.find(k);
            sum += it != m.end() ? it->second : 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_CHashMap_Erase(benchmark::State& st)
{
    Keys keys(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        CHashMap<int32_t, int32_t> m(8);
        for (int32_t k : keys.hits) m.Insert(k, k);
        st.ResumeTiming();
        // Keys go in the order they were inserted until the map is empty; its destructor then runs
        // with the timer on, but finds no entries.
        for (int32_t k : keys.hits) m.Delete(k);
        benchmark::DoNotOptimize(m.Count());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_Unordered_Erase(benchmark::State& st)
{
    Keys keys(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        std::unordered_map<int32_t, int32_t> m;
        for (int32_t k : keys.hits) m[k] = k;
        st.ResumeTiming();
        for (int32_t k : keys.hits) m.erase(k);
        benchmark::DoNotOptimize(m.size());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Starts without an arrow, so it must follow one; each value arrives as st.range(0), the number of
// keys.
#define SIZES Arg(100)->Arg(10000)->Arg(1000000)

BENCHMARK(BM_CHashMap_Insert)->SIZES;
BENCHMARK(BM_Unordered_Insert)->SIZES;
BENCHMARK(BM_CHashMap_Find<true>)->Name("BM_CHashMap_FindHit")->SIZES;
BENCHMARK(BM_Unordered_Find<true>)->Name("BM_Unordered_FindHit")->SIZES;
BENCHMARK(BM_CHashMap_Find<false>)->Name("BM_CHashMap_FindMiss")->SIZES;
BENCHMARK(BM_Unordered_Find<false>)->Name("BM_Unordered_FindMiss")->SIZES;
BENCHMARK(BM_CHashMap_Erase)->SIZES;
BENCHMARK(BM_Unordered_Erase)->SIZES;

}  // namespace
