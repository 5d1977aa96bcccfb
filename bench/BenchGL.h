// The GL scene the drawing benchmarks share: a hidden window with an OpenGL
// 3.3 context (SDL's offscreen driver), the device attached to the back-end,
// 2D drawing state (alpha blending, no depth test), an off-screen target of
// size x size and a pixel projection.
#pragma once

#include <SDL.h>

#include <cstdlib>

#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_DeviceLife.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_States.h"
#include "render/Graphics_Texture.h"
#include "sys/gpu/GpuObjects.h"

struct BenchScene {
    int size = 256;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    GpuDevice* device = nullptr;
    GpuContext* context = nullptr;
    GRTexture* target = nullptr;

    bool Open()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window = SDL_CreateWindow("bench", 0, 0, size, size, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window || !(gl = SDL_GL_CreateContext(window))) return false;
        if (Gpu_Failed(Gpu_CreateDevice(nullptr, &device, &context))) return false;
        GR_Device_Attach(device, context, nullptr, nullptr, size, size);
        // The state a 2D game draws with: alpha blending, no depth test, all colours.
        const int32_t states[][2] = {{1, 0},  {4, 0},  {6, 5},   {7, 6}, {34, 5},
                                     {35, 6}, {12, 1}, {24, 15}, {8, 0}, {2, 3}};
        for (const auto& s : states) StateBlock_SetRenderState(s[0], s[1]);
        target = GR_Texture_CreateNative(size, size, 0, 0x2, 6);
        GR_Target_Set(0, target);
        GR_D3D_SetViewPort(0, 0, size, size);
        float view[16], projection[16];
        Matrix_Identity(view);
        view[12] = -size / 2.0f;
        view[13] = -size / 2.0f;
        Matrix_BuildOrtho(projection, float(size), -float(size), 0.0f, 1.0f);
        GR_Matrix_SetViewProj(nullptr, view, projection);
        return true;
    }

    // The scene's own objects go first (the caller frees its textures before).
    void Close()
    {
        if (device) {
            GR_Target_Reset();
            GR_Texture_FreeNative(target);
            GR_Device_Detach();
            GR_Batch_FreeStaging();
            device->Release();
        }
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};
