// Graphics on the game window: its start, its display changes and its end.
#include "window/Graphics.h"

#include <algorithm>
#include <cstring>

#include "data/Header.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Window_State.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Splash.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_VertexBuffer.h"
#include "render/Render_State.h"
#include "window/Graphics_Display.h"

void (*g_pDisplayKeepWindowOnScreen)() = nullptr;

namespace {

// ---- splash renderer ---------------------------------------------------------------------------

// Decoded now, not when first drawn: an image whose data is cut off would
// have a texture, and be drawn as a white rectangle instead of not at all.
void* SplashCreateTexture(const uint8_t* data, size_t size, int32_t* width, int32_t* height)
{
    int32_t w = -1, h = -1;
    uint32_t format = 6;
    bool owned = false;
    uint8_t* pixels = GR_Texture_DecodeBlob(data, size, true, &w, &h, &format, &owned);
    if (!pixels || w <= 0 || h <= 0) {
        if (pixels && owned)
            MEM_FREE(pixels);
        ErrorConsole_Output("%s cannot be decoded; no splash is shown\n", SPLASH_FILE_NAME);
        return nullptr;
    }
    GRTexture* texture =
        GR_Texture_CreateFromPixels(pixels, size_t(w) * size_t(h) * GR_Texture_BytesPerPixel(format), w, h, format);
    if (owned)
        MEM_FREE(pixels);
    *width = w;
    *height = h;
    return texture;
}

void SplashFreeTexture(void* texture)
{
    GR_Batch_Flush();
    GR_Texture_FreeNative(static_cast<GRTexture*>(texture));
}

void SplashDraw(void* texture, const SplashVertex vertices[4], int32_t windowWidth, int32_t windowHeight)
{
    // The fan is in window-centred coordinates: no view or world transform.
    float identity[16], projection[16];
    Matrix_Identity(identity);
    Matrix_BuildOrtho(projection, float(windowWidth), -float(windowHeight), 1.0f, 32000.0f);
    GR_Matrix_SetViewProj(identity, identity, projection);
    static_assert(sizeof(SplashVertex) == sizeof(GR_TexturedVertex));
    GR_TexturedVertex* v = GR_Batch_AllocTextured(PR_TRIANGLEFAN, static_cast<GRTexture*>(texture), 4);
    if (v)
        memcpy(v, vertices, sizeof(SplashVertex) * 4);
}

const SplashRenderer kSplashRenderer = {SplashCreateTexture, SplashFreeTexture, SplashDraw};

}  // namespace

bool Graphics_Init(void* window, int32_t width, int32_t height, uint32_t flags)
{
    if (!window) {
        ErrorConsole_Output("Graphics_Init :: there is no window to draw into\n");
        return false;
    }
    width = std::min(width, g_SharedRunnerBlock.clientWidth);
    height = std::min(height, g_SharedRunnerBlock.clientHeight);
    g_Render.view.displayWidth = width;
    g_Render.view.displayHeight = height;
    g_Render.display.windowNotShown = true;
    GR_ResetPacing();
    GR_RenderState_InstallHooks();
    GR_Texture_RegisterChunkReaders();
    if (!GR_D3D_CreateDeviceAndSwapChain(window, width, height, flags))
        return false;
    float identity[16];
    Matrix_Identity(identity);
    GR_Matrix_Set(MATRIX_WORLD, identity);
    GR_Texture_ClearTable();
    g_RenderStateManager.InitDefaults();
    GR_ResetRenderState();
    GR_Clear(0, 1.0f, 1 | 2);
    GR_Batch_Flush();
    const GR_DisplayState& d = g_Render.display;
    GR_SetViewport(0, 0, d.backBufferWidth, d.backBufferHeight);
    GR_SetView2D(0, 0, float(d.backBufferWidth), float(d.backBufferHeight), 0);
    GR_Texture_CreateWhitePage();
    Splash_SetRenderer(&kSplashRenderer);
    return true;
}

bool Graphics_ApplyDisplayChange()
{
    GR_Display_ApplyWindowChange();
    if (!g_SharedRunnerBlock.fullscreenWanted && g_pDisplayKeepWindowOnScreen)
        g_pDisplayKeepWindowOnScreen();
    GR_Clear(0, 1.0f, 1 | 2);
    // Version-2 games keep the render states their code set (blending off,
    // filtering on...): they go to the device again as they are.
    if (g_GameHeader.version2) {
        GR_Batch_Flush();
        g_RenderStateManager.DirtyAll();
    } else {
        GR_ResetRenderState();
    }
    return true;
}

void Graphics_End()
{
    // The GPU state stack goes with the pass: the next game start pushes its
    // bottom set on an empty stack, however many passes one process runs.
    g_RenderStateManager.stackDepth = 0;
    g_RenderStateManager.engineDepth = 0;
    // Frozen vertex buffers keep their flag; their GPU copies go with the device.
    VertexBuffer_ReleaseAllGPU();
    GR_Texture_FreeWhitePage();
    GR_ReleaseDeviceObjects();
    Splash_SetRenderer(nullptr);
    GR_Batch_SetRenderStateHooks(nullptr);
}
