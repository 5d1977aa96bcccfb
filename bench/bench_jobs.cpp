// The job manager's worker threads: the CPU they take while no job is queued
// (as a share of one core over a quiet stretch of wall time), and the round
// trip of one job from the queue to its completion on a worker.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <thread>

#include "platform/JobManager.h"
#include "platform/MemoryManager.h"
#include "platform/Timing.h"

namespace {

double ThreadsCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

JobManager& Manager()
{
    static JobManager* jm = [] {
        MemoryManager::Init();
        Timing_Init();
        auto* m = new JobManager();
        m->Init(8);
        m->StartWorkers();
        return m;
    }();
    return *jm;
}

void BM_JobWorkersIdle(benchmark::State& state)
{
    JobManager& jm = Manager();
    double busy = 0, wall = 0;
    for (auto _ : state) {
        double cpu = ThreadsCpuSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        busy += ThreadsCpuSeconds() - cpu;
        wall += 0.2;
    }
    state.counters["workers"] = jm.WorkerCount();
    state.counters["idle_cpu_pct_of_core"] = 100.0 * busy / wall;
}
BENCHMARK(BM_JobWorkersIdle)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void SetDone(void* data) { static_cast<std::atomic<bool>*>(data)->store(true, std::memory_order_release); }

void BM_JobRoundTrip(benchmark::State& state)
{
    JobManager& jm = Manager();
    std::atomic<bool> done{false};
    for (auto _ : state) {
        done.store(false);
        jm.AddJob(SetDone, &done, -1, nullptr, 0, false);
        while (!done.load(std::memory_order_acquire)) std::this_thread::yield();
    }
}
BENCHMARK(BM_JobRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
