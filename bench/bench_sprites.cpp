// Sprite drawing and precise collision.
// Draw: 10,000 sprite draws a frame (mixed scale and angle, frames on two
// texture pages, in runs of 100 per page as instances of a layer come),
// through the sprite operation and, as the baseline, through the texture
// draw of the same page entries directly. Draw calls per frame are counted.
// Collision: 2,000 precise instance tests on overlapping ring masks against
// the same 2,000 pairs tested by their boxes only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchGL.h"
#include "objects/Geometry.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

constexpr int kDraws = 10000;
constexpr int kRun = 100;
constexpr int kPairs = 2000;

// Two sprites of 16 x 16 frames, one texture page each.
struct SpriteScene : BenchScene {
    CSprite* sprites[2] = {};

    bool Open()
    {
        if (!BenchScene::Open()) return false;
        for (int k = 0; k < 2; ++k) {
            std::vector<SpriteBitmap> frames;
            frames.emplace_back(16, 16, 0xFF000000u | (0x40u << (8 * k)));
            sprites[k] = new CSprite();
            sprites[k]->SetBitmapFrames(std::move(frames), 8, 8);
            Sprite_Add(sprites[k]);
        }
        return true;
    }
    void Close()
    {
        Sprite_FreeAll();
        BenchScene::Close();
    }
};

struct DrawArgs {
    float x, y, scale, angle;
};

std::vector<DrawArgs> MakeDraws(int size)
{
    std::vector<DrawArgs> d(kDraws);
    for (int i = 0; i < kDraws; ++i)
        d[i] = {float((i * 7) % size), float((i * 13) % size), 0.5f + float(i % 4) * 0.5f,
                (i % 3) == 0 ? 0.0f : float(i % 360)};
    return d;
}

template <typename DrawOne>
void RunDraws(benchmark::State& state, DrawOne draw)
{
    SpriteScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL context");
        scene.Close();
        return;
    }
    const std::vector<DrawArgs> args = MakeDraws(scene.size);
    auto frame = [&] {
        for (int i = 0; i < kDraws; ++i) draw(scene.sprites[(i / kRun) % 2], args[i]);
        GR_Batch_Flush();
        GR_Batch_EndFrame();
        scene.context->Flush();
    };
    frame();  // grows the staging block and uploads the pages
    int64_t draws = 0, frames = 0;
    for (auto _ : state) {
        g_Render.stats.batches = 0;
        frame();
        draws += g_Render.stats.batches;
        ++frames;
    }
    state.counters["draws_per_frame"] = frames ? double(draws) / double(frames) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
    scene.Close();
}

void BM_SpriteDraw(benchmark::State& state)
{
    RunDraws(state,
             [](CSprite* s, const DrawArgs& a) { s->Draw(0, a.x, a.y, a.scale, a.scale, a.angle, 0xFFFFFF, 1); });
}
BENCHMARK(BM_SpriteDraw)->Unit(benchmark::kMillisecond);

void BM_TextureDrawDirect(benchmark::State& state)
{
    RunDraws(state, [](CSprite* s, const DrawArgs& a) {
        GR_Texture_Draw(s->GetPageEntry(0), 8, 8, a.x, a.y, a.scale, a.scale, a.angle * 3.1415927f / 180.0f, 0xFFFFFF,
                        1);
    });
}
BENCHMARK(BM_TextureDrawDirect)->Unit(benchmark::kMillisecond);

// Ring masks (radius 6..14 in 32 x 32 frames) at pairs of positions whose boxes overlap.
struct CollisionScene {
    int32_t ring = -1;
    std::vector<float> boxes;  // 4 per instance, 2 instances per pair
    std::vector<int32_t> positions;

    CollisionScene()
    {
        SpriteBitmap b(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const float dx = x + 0.5f - 16, dy = y + 0.5f - 16, d = std::sqrt(dx * dx + dy * dy);
                if (d >= 6 && d <= 14) b.At(x, y) = 0xFFFFFFFFu;
            }
        std::vector<SpriteBitmap> frames;
        frames.push_back(std::move(b));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 16, 16);
        ring = Sprite_Add(s);
        for (int i = 0; i < 2 * kPairs; ++i) {
            const int32_t x = (i % 2) ? 100 + (i * 7) % 24 : 100, y = (i % 2) ? 100 + (i * 11) % 24 : 100;
            positions.push_back(x);
            positions.push_back(y);
            for (float v : {float(x - 16), float(y - 16), float(x + 16), float(y + 16)}) boxes.push_back(v);
        }
    }
    ~CollisionScene() { Sprite_FreeAll(); }
    MaskPlacement Place(int i) const
    {
        return MaskPlacement{ring, 0, &boxes[4 * size_t(i)], positions[2 * size_t(i)], positions[2 * size_t(i) + 1], 1,
                             1,    0};
    }
};

void BM_PreciseInstanceTests(benchmark::State& state)
{
    CollisionScene scene;
    CSprite* s = Sprite_Data(scene.ring);
    int64_t hits = 0;
    for (auto _ : state)
        for (int p = 0; p < kPairs; ++p) hits += s->CollisionSprite(scene.Place(2 * p), s, scene.Place(2 * p + 1));
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_PreciseInstanceTests)->Unit(benchmark::kMicrosecond);

void BM_BoxOnlyInstanceTests(benchmark::State& state)
{
    CollisionScene scene;
    int64_t hits = 0;
    for (auto _ : state)
        for (int p = 0; p < kPairs; ++p) {
            const float* a = &scene.boxes[8 * size_t(p)];
            const float* b = a + 4;
            hits += !(b[0] >= a[2] || a[0] >= b[2] || b[1] >= a[3] || a[1] >= b[3]);
            benchmark::DoNotOptimize(hits);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_BoxOnlyInstanceTests)->Unit(benchmark::kMicrosecond);

}  // namespace
