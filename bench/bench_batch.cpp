// Batching throughput: 20,000 textured quads per frame from 4 textures, drawn in
// texture order (as sprites of one texture page follow each other), into an
// off-screen target. Reports the draw calls each frame costs.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "graphics/Graphics_Batch.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Matrix.h"
#include "graphics/Graphics_RenderTarget.h"
#include "graphics/Graphics_States.h"
#include "graphics/Graphics_Texture.h"
#include "sys/gpu/GpuObjects.h"

namespace {

constexpr int kQuads = 20000;
constexpr int kTextures = 4;
constexpr int kSize = 256;

struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

struct Scene {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    GpuDevice* device = nullptr;
    GpuContext* context = nullptr;
    GRTexture* target = nullptr;
    GRTexture* textures[kTextures] = {};

    bool Open()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window = SDL_CreateWindow("bench", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window || !(gl = SDL_GL_CreateContext(window)))
            return false;
        if (Gpu_Failed(Gpu_CreateDevice(nullptr, &device, &context)))
            return false;
        GR_Device_Attach(device, context, nullptr, nullptr, kSize, kSize);
        // The state a 2D game draws with: alpha blending, no depth test, all colours.
        const int32_t states[][2] = {{1, 0}, {4, 0}, {6, 5}, {7, 6}, {34, 5}, {35, 6}, {12, 1}, {24, 15}, {8, 0}, {2, 3}};
        for (const auto& s : states)
            StateBlock_SetRenderState(s[0], s[1]);
        target = GR_Texture_CreateNative(kSize, kSize, 0, 0x2, 6);
        GR_Target_Set(0, target);
        GR_D3D_SetViewPort(0, 0, kSize, kSize);
        float view[16], projection[16];
        Matrix_Identity(view);
        view[12] = -kSize / 2.0f;
        view[13] = -kSize / 2.0f;
        Matrix_BuildOrtho(projection, kSize, -kSize, 0.0f, 1.0f);
        GR_Matrix_SetViewProj(nullptr, view, projection);
        for (int t = 0; t < kTextures; ++t) {
            textures[t] = GR_Texture_CreateNative(16, 16, 0, 0, 6);
            memset(textures[t]->pixels, 0x40 * (t + 1), 16 * 16 * 4);
        }
        return true;
    }

    void Close()
    {
        if (device) {
            GR_Target_Reset();
            for (GRTexture* t : textures)
                GR_Texture_FreeNative(t);
            GR_Texture_FreeNative(target);
            GR_Device_Detach();
            GR_Batch_FreeStaging();
            device->Release();
        }
        if (gl)
            SDL_GL_DeleteContext(gl);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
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
        vbatches = 0;
        DrawFrame(scene);
        draws += vbatches;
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
