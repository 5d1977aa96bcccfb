// Test support for the renderer: an OpenGL context through SDL (offscreen driver),
// a device attached to the back-end, a small off-screen target and pixel read-back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "render/Graphics_Texture.h"
#include "sys/gpu/GpuObjects.h"

// The GL context and device, made once per test program.
struct TestGL {
    static bool Ensure();        // false when no context can be had (the test then fails)
    static GpuDevice* device;
    static GpuContext* context;
    static std::string error;
};

// A minimal stand-in for the render-state manager: states set here are pending until
// the batch hands them over.
void TestStates_Install();
void TestStates_Set(int32_t n, int32_t value);
void TestStates_SetSampler(int32_t stage, int32_t n, int32_t value);
// Sends the render-state manager's defaults straight to the state block.
void TestStates_SendDefaults();

// Captures the error console while alive.
struct ErrorCapture {
    ErrorCapture();
    ~ErrorCapture();
    std::string Text() const { return console.m_text; }
    TErrStreamConsole console;
    tagIConsole* previous;
};

class RenderTest : public ::testing::Test {
protected:
    static constexpr int W = 32, H = 32;
    void SetUp() override;
    void TearDown() override;

    // Pixels of a target as packed colours (red in bits 0-7), rows from the top.
    std::vector<uint32_t> Read(GRTexture* texture);
    uint32_t Pixel(int x, int y) { return Read(target)[size_t(y) * W + x]; }
    // Depth (0..1) and stencil of the target's depth buffer.
    std::vector<uint32_t> ReadDepthStencil(GRTexture* texture);

    // Pixel coordinates (y down) to clip space, depth passed through.
    void SetPixelProjection(int width = W, int height = H);
    void SetColourVertex(void* dst, float x, float y, float z, uint32_t colour);
    // Untextured triangle list of 16-byte vertices.
    void DrawTriangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t colour, float z = 0.5f);
    void DrawRect(float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.5f);
    void DrawTexturedRect(GRTexture* texture, float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.5f);
    GRTexture* MakeTexture(int w, int h, uint32_t rgba);

    GRTexture* target = nullptr;
    std::vector<GRTexture*> textures;
};

// Writes pixels (red in bits 0-7) as frames/<name>.png under the test's working folder
// (inside the build folder), to look at.
void SaveFramePNG(const char* name, const std::vector<uint32_t>& pixels, int32_t w, int32_t h);

constexpr uint32_t RGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}
