// Start-up of the packed game in this process, from reading the data file to
// its first frame (every chunk, texture pages uploaded, sounds set up) and
// shut-down; reading the same file's bytes is the baseline. Runs without a
// display on SDL's off-screen video and dummy audio. The counters split the
// start into its two halves (wall and main-thread CPU) and give the time the
// main thread sat ready to run but without a CPU (the kernel's run-queue
// wait): on a busy machine that, not sleeping, is where the wall time goes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "link/Game_Link.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

namespace {

double GameDataBench_Ms(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Milliseconds this thread has waited on the run queue (0 where the kernel does not say).
double GameDataBench_RunQueueMs()
{
    FILE* f = fopen("/proc/thread-self/schedstat", "r");
    unsigned long long run = 0, wait = 0;
    if (f) {
        if (fscanf(f, "%llu %llu", &run, &wait) != 2) wait = 0;
        fclose(f);
    }
    return static_cast<double>(wait) / 1e6;
}

void BM_GameDataReadBytes(benchmark::State& state)
{
    for (auto _ : state) {
        std::ifstream in(OSTREL_GAME_DATA, std::ios::binary | std::ios::ate);
        std::vector<char> bytes(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
        state.counters["bytes"] = static_cast<double>(bytes.size());
    }
}

void BM_GameDataStartToFirstFrame(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    VirtualFrameClock clock;
    const std::string data = OSTREL_GAME_DATA;
    const std::string exe = BenchGame_Prepare(Game_FillCompiledLink, clock);
    double beginWall = 0, beginCpu = 0, stepWall = 0, stepCpu = 0, queued = 0, processCpu = 0;
    for (auto _ : state) {
        const double q0 = GameDataBench_RunQueueMs();
        const double p0 = GameDataBench_Ms(CLOCK_PROCESS_CPUTIME_ID);
        const double w0 = GameDataBench_Ms(CLOCK_MONOTONIC), c0 = GameDataBench_Ms(CLOCK_THREAD_CPUTIME_ID);
        if (!Run_Begin(exe.c_str(), "-game \"" + data + "\"")) {
            state.SkipWithError("the game does not start");
            break;
        }
        const double w1 = GameDataBench_Ms(CLOCK_MONOTONIC), c1 = GameDataBench_Ms(CLOCK_THREAD_CPUTIME_ID);
        Run_Step();
        const double w2 = GameDataBench_Ms(CLOCK_MONOTONIC), c2 = GameDataBench_Ms(CLOCK_THREAD_CPUTIME_ID);
        queued += GameDataBench_RunQueueMs() - q0;
        processCpu += GameDataBench_Ms(CLOCK_PROCESS_CPUTIME_ID) - p0;
        beginWall += w1 - w0;
        beginCpu += c1 - c0;
        stepWall += w2 - w1;
        stepCpu += c2 - c1;
        state.PauseTiming();
        Run_End();
        state.ResumeTiming();
    }
    Run_SetFrameClock(nullptr);
    const double n = static_cast<double>(state.iterations());
    state.counters["runqueue_ms"] = queued / n;
    state.counters["process_cpu_ms"] = processCpu / n;
    state.counters["begin_wall_ms"] = beginWall / n;
    state.counters["begin_cpu_ms"] = beginCpu / n;
    state.counters["frame_wall_ms"] = stepWall / n;
    state.counters["frame_cpu_ms"] = stepCpu / n;
}

}  // namespace

BENCHMARK(BM_GameDataReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameDataStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);
