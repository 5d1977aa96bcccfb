// What one frame draws, counted by the GPU layer: the OpenGL calls, draws,
// clears and presents of a frame, and its full-screen passes (the pixels its
// clears and draws write, over the window's area: on a software renderer the
// frame costs about the pixels it touches). Two scenes, run in this process
// with a window on SDL's off-screen driver (llvmpipe) and frames on a virtual
// clock: an empty 320x240 room built with the packer's writers, and stage 1 of
// the packed game with the ship firing among 60 targets. The stage's timing
// row gives the process CPU a frame (the rasteriser's threads included) with
// the counting off; its baseline in the same run is the same frame's work
// with drawing switched off (the step alone). The empty room is counted twice:
// with its colour changed every frame (what drawing it costs) and unchanged
// (a frame that changes no pixel).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchEmptyRoomRun.h"
#include "BenchGame.h"
#include "input/IO_Main.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Render_State.h"
#include "runner/Run_FrameClock.h"
#include "sys/gpu/Gpu.h"

namespace {

constexpr int32_t kPassStageTargets = 60;
constexpr int32_t kPassFireKey = 90;  // "Z"

double PassCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// The empty room's colour each frame, when it changes (0: it does not).
uint32_t g_passColours[2] = {0, 0};
int64_t g_passFrame = 0;

// One frame, until a pixel of it is read back (the GPU's work is inside).
void PassFrame()
{
    if (g_passColours[0] && g_RunRoom) g_RunRoom->m_backgroundColour = g_passColours[++g_passFrame % 2];
    Run_Step();
    int32_t format = 0;
    uint8_t* pixel = GR_Screen_ReadPixels(0, 0, 1, 1, &format);
    if (pixel) MEM_FREE(pixel);
}

// Counts the frames the state runs (fragments included) and reports them.
void PassCount(benchmark::State& state)
{
    for (int32_t i = 0; i < 3; ++i) PassFrame();  // textures made, buffers grown
    Gpu_CountFragments(true);
    Gpu_ResetStats();
    for (auto _ : state) PassFrame();
    const GpuStats s = Gpu_GetStats();
    Gpu_CountFragments(false);
    const double frames = double(state.iterations());
    const double area = double(g_Render.display.backBufferWidth) * double(g_Render.display.backBufferHeight);
    state.counters["gl_calls"] = double(s.glCalls) / frames;
    state.counters["draws"] = double(s.draws) / frames;
    state.counters["colour_clears"] = double(s.colourClears) / frames;
    state.counters["depth_clears"] = double(s.depthStencilClears) / frames;
    state.counters["presents"] = double(s.presents) / frames;
    state.counters["passes"] =
        double(s.clearedPixels + s.depthStencilPixels + s.fragments + s.copiedPixels) / area / frames;
    state.counters["window_w"] = g_Render.display.backBufferWidth;
    state.counters["window_h"] = g_Render.display.backBufferHeight;
    printf("frame passes: %.2f full-screen passes, %.0f GL calls, %.1f draws, %.1f colour and %.1f depth-stencil clears a frame\n",
           state.counters["passes"].value, state.counters["gl_calls"].value, state.counters["draws"].value,
           state.counters["colour_clears"].value, state.counters["depth_clears"].value);
}

// ---- the empty room -------------------------------------------------------------------

struct PassEmptyRoom : BenchEmptyRoomRun {
    PassEmptyRoom() : BenchEmptyRoomRun("BenchPasses") {}
};

// state.range(0): 1 when the room's colour changes every frame.
void BM_FramePassesEmptyRoom(benchmark::State& state)
{
    PassEmptyRoom room;
    if (!room.Start()) {
        state.SkipWithError("the room does not start");
        return;
    }
    const bool changing = state.range(0) != 0;
    if (changing && g_RunRoom) {
        g_passColours[0] = g_RunRoom->m_backgroundColour | 0xFF000000u;
        g_passColours[1] = (g_RunRoom->m_backgroundColour ^ 0x202020u) | 0xFF000000u;
    }
    printf("empty room, %s:\n", changing ? "its colour changed every frame" : "unchanged");
    PassCount(state);
    g_passColours[0] = g_passColours[1] = 0;
}

// ---- stage 1 ---------------------------------------------------------------------------

const char* const kPassKinds[] = {"obj_enemy_1", "obj_enemy_2", "obj_enemy_3", "obj_enemy_4",
                                  "obj_enemy_5", "obj_tank",    "obj_cannon_1"};

bool PassStageBegin(VirtualFrameClock& clock)
{
    if (!BenchGame_Start(Game_FillCompiledLink, clock, false)) return false;
    BenchGame_SetGlobal("checkpoint_y", 4880);
    BenchGame_SetGlobal("game_starting", 1);
    BenchGame_SetGlobal("invincible", 1);
    BenchGame_SetGlobal("bullet_coins", 300);
    BenchGame_EnterRoom("room_level_1");
    BenchGame_Create("obj_player", 320, 4800, "battlefield");
    for (int32_t i = 0; i < kPassStageTargets; ++i)
        BenchGame_Create(kPassKinds[i % 7], 200 + (i % 20) * 12, 4540 + (i / 20) * 30, "enemies");
    IO_OnKeyDown(kPassFireKey, 0, false);
    for (int32_t i = 0; i < 30; ++i) {
        BenchGame_SetGlobal("respawn", 0);
        PassFrame();
    }
    return true;
}

void BM_FramePassesStage(benchmark::State& state)
{
    VirtualFrameClock clock;
    if (!PassStageBegin(clock)) {
        state.SkipWithError("the game does not start");
        BenchGame_End();
        return;
    }
    PassCount(state);
    BenchGame_End();
}

// Process CPU a frame of the stage, drawn and presented, beside the same
// frames with drawing off, interleaved in blocks of 20 frames.
void BM_FrameCpuStage(benchmark::State& state)
{
    VirtualFrameClock clock;
    if (!PassStageBegin(clock)) {
        state.SkipWithError("the game does not start");
        BenchGame_End();
        return;
    }
    std::vector<double> drawn, stepOnly;
    for (auto _ : state) {
        for (int32_t block = 0; block < 2; ++block) {
            const bool draw = block == 0;
            g_RunState.frame.drawEnabled = draw;
            const double start = PassCpuMs();
            for (int32_t i = 0; i < 20; ++i) {
                BenchGame_SetGlobal("respawn", 0);
                PassFrame();
            }
            (draw ? drawn : stepOnly).push_back((PassCpuMs() - start) / 20);
        }
    }
    g_RunState.frame.drawEnabled = true;
    BenchGame_End();
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double d = median(drawn), s = median(stepOnly);
    state.counters["cpu_ms_per_frame"] = d;
    state.counters["step_only_cpu_ms"] = s;
    state.counters["drawing_cpu_ms"] = d - s;
    printf("stage frame: process CPU %.2f ms a frame drawn and presented, %.2f ms with drawing off (baseline); "
           "drawing %.2f ms\n",
           d, s, d - s);
}

}  // namespace

BENCHMARK(BM_FramePassesEmptyRoom)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK(BM_FramePassesStage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK(BM_FrameCpuStage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
