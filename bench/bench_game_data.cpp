// Start-up of the packed game in this process, from reading the data file to
// its first frame (every chunk, texture pages uploaded, sounds set up) and
// shut-down; reading the same file's bytes is the baseline. Runs without a
// display on SDL's off-screen video and dummy audio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "link/Game_Link.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Main.h"
#include "runner/Run_Process.h"

namespace {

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
    Run_SetCompiledLinkSource(Game_FillCompiledLink);
    Run_SetFrameClock(&clock);
    const std::string data = OSTREL_GAME_DATA;
    const std::string exe = data.substr(0, data.find_last_of('/') + 1) + "ostrel";
    for (auto _ : state) {
        if (!Run_Begin(exe.c_str(), "-game \"" + data + "\"")) {
            state.SkipWithError("the game does not start");
            break;
        }
        Run_Step();
        state.PauseTiming();
        Run_End();
        state.ResumeTiming();
    }
    Run_SetFrameClock(nullptr);
}

}  // namespace

BENCHMARK(BM_GameDataReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameDataStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);
