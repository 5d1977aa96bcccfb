// The profiler's and the hidden debug overlay's cost to a frame.
//
// Brackets: a synthetic frame of 1,000 scope brackets (10 phases of 100
// nested scopes over a few ids), each around the same piece of work (about
// 0.1 us, and ten times that), run with the profiler sampling and unprofiled. Printed beside the two:
// the profiler's own frame time with its measured overhead taken out, which
// should lie within 5% of the unprofiled frame.
//
// Hidden overlay: a frame of an empty 320x240 room run by the runner in this
// process (SDL's offscreen driver, frames on a virtual clock), beside the
// overlay's per-frame work while hidden (the frame's samples, the real frame
// rate, the drawn-frame counter), run alone. Printed: that work as a share of
// the frame without it (aim: under 2%).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchEmptyRoomRun.h"
#include "debug/Debug_Overlay.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_ProfilerReport.h"
#include "platform/Profiler.h"
#include "runner/Run_Main.h"

namespace {

constexpr int32_t kProfPhases = 10, kProfPerPhase = 100;

// The work inside one bracket: a dependent chain of steps the compiler keeps.
uint64_t ProfWork(uint64_t seed, int64_t steps)
{
    uint64_t x = seed;
    for (int64_t i = 0; i < steps; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
    return x;
}

// One frame of 1,000 brackets; their work goes into sink.
void ProfFrame(uint64_t& sink, int64_t steps)
{
    Profiler::BeginFrame();
    for (int32_t p = 0; p < kProfPhases; ++p) {
        ProfilerScopeGuard phase(Profiler::KIND_SCOPE, p);
        for (int32_t i = 1; i < kProfPerPhase; ++i) {
            ProfilerScopeGuard scope(Profiler::KIND_CODE, i % 7);
            sink = ProfWork(sink, steps);
        }
    }
    Profiler::EndFrame();
}

double ProfSeconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

double ProfMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Rounds of 200 unprofiled frames and 200 profiled frames, interleaved so that
// both see the same load; the medians of the rounds' per-frame figures.
void BM_Frame1000Brackets(benchmark::State& state)
{
    constexpr int kFrames = 200;
    const std::string report = "/tmp/ostrel_bench_profile_" + std::to_string(getpid()) + ".txt";
    std::vector<double> off, on, measured;
    uint64_t sink = 1;
    for (auto _ : state) {
        Profiler::Reset();  // not started: each bracket is one test of the sampling flag
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) ProfFrame(sink, state.range(0));
        const auto t1 = std::chrono::steady_clock::now();
        ProfilerReport_Start(report.c_str(), 0, "bench");
        const auto t2 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) ProfFrame(sink, state.range(0));
        const auto t3 = std::chrono::steady_clock::now();
        const Profiler::Totals& totals = Profiler::FrameTotals();
        off.push_back(ProfSeconds(t0, t1) * 1e6 / kFrames);
        on.push_back(ProfSeconds(t2, t3) * 1e6 / kFrames);
        measured.push_back(double(totals.frameTotal) / totals.frameCount);
    }
    Profiler::Reset();
    unlink(report.c_str());
    benchmark::DoNotOptimize(sink);
    const double offUs = ProfMedian(off), onUs = ProfMedian(on), measuredUs = ProfMedian(measured);
    state.counters["unprofiled_us"] = offUs;
    state.counters["profiled_us"] = onUs;
    state.counters["measured_us"] = measuredUs;
    printf("profiler: 1,000 brackets of %lld steps a frame: %.1f us unprofiled, %.1f us profiled (x%.2f, %.0f ns a bracket); "
           "measured with its overhead taken out %.1f us (%+.1f%% of unprofiled, aim within 5%%)\n",
           static_cast<long long>(state.range(0)), offUs, onUs, onUs / offUs, (onUs - offUs), measuredUs, (measuredUs / offUs - 1.0) * 100.0);
}
BENCHMARK(BM_Frame1000Brackets)->Arg(64)->Arg(640)->Iterations(40);

// ---- the hidden overlay ------------------------------------------------------------------

// The overlay's hidden work of one frame, as the runner does it.
void OverlayHiddenWork()
{
    DebugTiming_BeginFrame();
    const char* const names[] = {"Garbage Collector", "IO&Zabro", "Update", "Draw", "Scroll", "Garbage Collector"};
    for (const char* name : names) {
        DebugTiming_Push(0xff0000ffu, name);
        DebugTiming_Pop();
    }
    DebugOverlay_Draw();
}

void BM_EmptyRoomFrameOverlayHidden(benchmark::State& state)
{
    BenchEmptyRoomRun room("BenchOverlay");
    if (!room.Start()) {
        state.SkipWithError("the room does not start");
        return;
    }
    DebugOverlayFlags = 0;
    for (int i = 0; i < 10; ++i) Run_Step();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) Run_Step();
    const auto t1 = std::chrono::steady_clock::now();
    const double frameNs = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(state.iterations());

    // The same overlay work alone, between frames (nothing else runs).
    constexpr int kRounds = 20000;
    const auto w0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) OverlayHiddenWork();
    const auto w1 = std::chrono::steady_clock::now();
    const double overlayNs = std::chrono::duration<double, std::nano>(w1 - w0).count() / kRounds;
    state.counters["frame_us"] = frameNs / 1000.0;
    state.counters["overlay_us"] = overlayNs / 1000.0;
    printf("hidden overlay: %.2f us of a %.1f us empty-room frame: %.2f%% added to the frame without it (aim under 2%%)\n",
           overlayNs / 1000.0, frameNs / 1000.0, overlayNs / (frameNs - overlayNs) * 100.0);
}
BENCHMARK(BM_EmptyRoomFrameOverlayHidden)->Iterations(300);

}  // namespace
