// Batching throughput: 20,000 textured quads per frame from 4 textures, drawn in
// texture order (as sprites of one texture page follow each other), into an
// off-screen target. Reports the draw calls each frame costs.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchGL.h"
#include "render/Render_State.h"

namespace {

constexpr int kQuads = 20000;
constexpr int kTextures = 4;
constexpr int kSize = 256;

struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

struct Scene : BenchScene {
    GRTexture* textures[kTextures] = {};

    bool Open()
    {
        size = kSize;
        if (!BenchScene::Open())
            return false;
        for (int t = 0; t < kTextures; ++t) {
            textures[t] = GR_Texture_CreateNative(16, 16, 0, 0, 6);
            memset(textures[t]->pixels, 0x40 * (t + 1), 16 * 16 * 4);
        }
        return true;
    }

    void Close()
    {
        if (device)
            for (GRTexture* t : textures)
                GR_Texture_FreeNative(t);
        BenchScene::Close();
    }
};

void DrawFrame(Scene& scene)
{
    const int perTexture = kQuads / kTextures;
    for (int t = 0; t < kTextures; ++t) {
        for (int q = 0; q < perTexture; ++q) {
            Vertex* v = static_cast<Vertex*>(GR_Batch_AllocVertices(PR_TRIANGLELIST, scene.textures[t], 24, 6));
            float x = float((q * 7) % (kSize - 8)), y = float((q * 13 + t * 31) % (kSize - 8));
            v[0] = {0, 0, 0xFFFFFFFF, x, y, 0};
            v[1] = {1, 0, 0xFFFFFFFF, x + 8, y, 0};
            v[2] = {1, 1, 0xFFFFFFFF, x + 8, y + 8, 0};
            v[3] = v[2];
            v[4] = {0, 1, 0xFFFFFFFF, x, y + 8, 0};
            v[5] = v[0];
        }
    }
    GR_Batch_Flush();
    GR_Batch_EndFrame();
    scene.context->Flush();  // hand the frame to the driver, as a present would
}

void BM_BatchTexturedQuads(benchmark::State& state)
{
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL context");
        scene.Close();
        return;
    }
    DrawFrame(scene);  // the first frame grows the staging block and the ring
    scene.context->Flush();
    int64_t draws = 0, frames = 0;
    for (auto _ : state) {
        g_Render.stats.batches = 0;
        DrawFrame(scene);
        draws += g_Render.stats.batches;
        ++frames;
    }
    scene.context->Flush();
    state.counters["draws_per_frame"] = frames ? double(draws) / double(frames) : 0.0;
    state.counters["quads_per_frame"] = kQuads;
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuads);
    scene.Close();
}
BENCHMARK(BM_BatchTexturedQuads)->Unit(benchmark::kMillisecond);

}  // namespace
