// Nine-slice drawing: 2,000 draws a frame of a 48 x 48 frame with borders 16
// stretched to 96 x 64, on the stretch path (every region stretched, 54
// vertices a draw) and on the cached tiled path (every region repeated),
// against 2,000 plain draws of the same frame (nine-slice off, 6 vertices) as
// the baseline. Aim: the stretch path within 9x of a plain draw; the cached
// path no slower per vertex than the stretch path.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchGL.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

constexpr int kNineDraws = 2000;

void NineBenchRun(benchmark::State& state, bool enabled, int32_t mode)
{
    BenchScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL context");
        scene.Close();
        return;
    }
    SpriteBitmap b(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) b.At(x, y) = 0xFF000000u | uint32_t(x * 5) | uint32_t(y * 5) << 8;
    std::vector<SpriteBitmap> frames;
    frames.push_back(std::move(b));
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    Sprite_Add(sprite);
    auto nine = std::make_shared<CNineSliceData>();
    nine->left = nine->top = nine->right = nine->bottom = 16;
    for (int32_t& m : nine->tileModes) m = mode;
    nine->enabled = enabled;
    sprite->SetNineSlice(nine);
    auto frame = [&] {
        for (int i = 0; i < kNineDraws; ++i)
            sprite->Draw(0, float((i * 7) % 160), float((i * 13) % 190), 2, 64.0f / 48.0f, 0, 0xFFFFFF, 1);
        GR_Batch_Flush();
        GR_Batch_EndFrame();
        scene.context->Flush();
    };
    frame();
    for (auto _ : state) frame();
    state.SetItemsProcessed(int64_t(state.iterations()) * kNineDraws);
    Sprite_FreeAll();
    scene.Close();
}

void BM_NineSliceStretched(benchmark::State& state) { NineBenchRun(state, true, NINESLICE_STRETCH); }
BENCHMARK(BM_NineSliceStretched)->Unit(benchmark::kMicrosecond);

void BM_NineSliceCachedRepeat(benchmark::State& state) { NineBenchRun(state, true, NINESLICE_REPEAT); }
BENCHMARK(BM_NineSliceCachedRepeat)->Unit(benchmark::kMicrosecond);

void BM_PlainDrawBaseline(benchmark::State& state) { NineBenchRun(state, false, NINESLICE_STRETCH); }
BENCHMARK(BM_PlainDrawBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
