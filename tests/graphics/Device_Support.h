// A game window with graphics started on it the way the runner does it, for
// tests of the display: the window (offscreen driver, real GL context), the
// device, swap chain and frame texture, and read-back of GPU textures.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_VertexFormat.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics.h"
#include "window/Graphics_Display.h"
#include "window/Window_Messages.h"

// Pixels of a GPU texture as bytes in its own channel order, rows from the top.
inline std::vector<uint8_t> ReadGpuTexture(GpuTexture2D* texture)
{
    std::vector<uint8_t> out;
    if (!texture || !g_Render.device.gpu)
        return out;
    GR_Batch_Flush();
    GpuTexture2DDesc d = texture->desc;
    d.usage = GPU_USAGE_STAGING;
    d.bindFlags = 0;
    d.cpuAccess = GPU_CPU_ACCESS_READ;
    d.sampleCount = 1;
    d.mipLevels = 1;
    GpuTexture2D* staging = nullptr;
    if (Gpu_Failed(g_Render.device.gpu->CreateTexture2D(d, nullptr, &staging)))
        return out;
    g_Render.device.context->CopyResource(staging, texture);
    GpuMapped m;
    if (!Gpu_Failed(g_Render.device.context->Map(staging, 0, GPU_MAP_READ, 0, &m))) {
        const uint32_t rowBytes = d.width * Gpu_FormatBytes(d.format);
        out.resize(size_t(rowBytes) * d.height);
        for (uint32_t y = 0; y < d.height; ++y)
            memcpy(&out[size_t(y) * rowBytes], static_cast<uint8_t*>(m.data) + size_t(y) * m.rowPitch, rowBytes);
        g_Render.device.context->Unmap(staging, 0);
    }
    staging->Release();
    return out;
}

constexpr uint32_t PackRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

// A rectangle of one colour in the open batch (untextured, at depth z), as
// 2D drawing submits it.
inline void DisplayTest_DrawRect(float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.0f)
{
    struct V {
        float x, y, z;
        uint32_t colour;
    };
    V* v = static_cast<V*>(GR_Batch_AllocVertices(PR_TRIANGLELIST, nullptr, 16, 6));
    const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 6; ++i)
        v[i] = {corners[i][0], corners[i][1], z, colour};
}

class DisplayTest : public GLTest {
protected:
    static constexpr int32_t kWidth = 128, kHeight = 64;

    void SetUp() override
    {
        GLTest::SetUp();
        // Another GL context of this process (the renderer tests' one) is put back afterwards.
        m_previousWindow = SDL_GL_GetCurrentWindow();
        m_previousContext = SDL_GL_GetCurrentContext();
        ASSERT_TRUE(Window_Create(kWidth, kHeight));
        ASSERT_EQ(g_SharedRunnerBlock.clientWidth, kWidth);
        ASSERT_EQ(g_SharedRunnerBlock.clientHeight, kHeight);
        ASSERT_TRUE(Graphics_Init(SysWindow_Handle(), kWidth, kHeight, 0)) << capture.error.m_text;
    }

    void TearDown() override
    {
        Graphics_End();
        GR_Batch_FreeStaging();
        VertexFormat_FreeAll();
        Window_Destroy();
        SysWindow_ClearMessages();
        if (m_previousWindow && m_previousContext)
            SDL_GL_MakeCurrent(m_previousWindow, m_previousContext);
    }

    std::vector<uint32_t> ReadFrame()
    {
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        if (!GR_FrameTexture_Read(pixels.data(), kWidth, kHeight))
            pixels.clear();
        return pixels;
    }

    ConsoleCapture capture;

private:
    SDL_Window* m_previousWindow = nullptr;
    SDL_GLContext m_previousContext = nullptr;
};
