/*
 * Brings up one OpenGL 3.3 core context and GPU device for the whole process and gives each
 * RenderTest a freshly attached back-end with its own small target. SetUp attaches the device,
 * sends default states and binds the target; draw helpers then write vertices into the batch, and
 * Read flushes it before copying pixels back through a staging texture. States set through
 * TestStates_Set wait in a shared list until the batch asks for them through the installed hooks.
 * TearDown undoes the attachment, while the context and device stay for the next test.
 */
#include "GraphicsTestEnv.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstring>

#include "GLDriver.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_DeviceLife.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_States.h"
#include "render/Graphics_VertexFormat.h"
#include "render/PNG_Write.h"
#include "render/Render_State.h"

GpuDevice* TestGL::device = nullptr;
GpuContext* TestGL::context = nullptr;
// Also marks a failed start: once it holds text, Ensure gives up at once instead of trying SDL
// again for each test.
std::string TestGL::error;

namespace {

SDL_Window* g_window = nullptr;
SDL_GLContext g_gl = nullptr;

// The context, window and device stay alive until the process ends: tearing the
// driver down at exit only adds work (and the driver's own leftovers) to the exit.

bool MakeCurrent(void*)
{
    // SDL returns 0 on success, so the result is turned into the bool the provider expects.
    return SDL_GL_MakeCurrent(g_window, g_gl) == 0;
}

// The render-state stand-in: pending (state, value) pairs and sampler triples.
struct PendingState {
    int32_t stage, n, value;  // stage -1: render state
};
// Kept in the order of the calls, so when one state is set twice before a draw, the later value is
// sent last and wins.
std::vector<PendingState> g_pending;

bool AnyPending()
{
    return !g_pending.empty();
}

// Negative stages go to the render states, others to that stage's sampler. The list is emptied
// afterwards, so AnyPending answers false until the next set.
void ApplyPending()
{
    for (const auto& p : g_pending) {
        if (p.stage < 0)
            StateBlock_SetRenderState(p.n, p.value);
        else
            StateBlock_SetSamplerState(p.stage, p.n, p.value);
    }
    g_pending.clear();
}

// The state block takes integers, so float states travel as their bit pattern: 1.0f becomes
// 0x3F800000, not 1.
int32_t FloatBits(float f)
{
    int32_t v;
    memcpy(&v, &f, 4);
    return v;
}

}  // namespace

// Can be called before every test: the first success leaves device set and later calls return at
// once.
bool TestGL::Ensure()
{
    if (device)
        return true;
    if (!error.empty())
        return false;
    GLDriver_Pin();
    // A driver chosen in the environment is kept; offscreen is used when there is none, so no
    // display is needed.
    if (!getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    g_window = SDL_CreateWindow("test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!g_window) {
        error = SDL_GetError();
        return false;
    }
    g_gl = SDL_GL_CreateContext(g_window);
    if (!g_gl) {
        error = SDL_GetError();
        return false;
    }
    GpuContextProvider provider;
    provider.makeCurrent = MakeCurrent;
    if (Gpu_Failed(Gpu_CreateDevice(&provider, &device, &context))) {
        error = "device creation failed";
        return false;
    }
    return true;
}

void TestStates_Install()
{
    // Static because the batch is given its address, which must stay valid after this function
    // returns.
    static const GR_RenderStateHooks hooks = {AnyPending, ApplyPending};
    g_pending.clear();
    GR_Batch_SetRenderStateHooks(&hooks);
}

void TestStates_Set(int32_t n, int32_t value)
{
    g_pending.push_back({-1, n, value});
}

void TestStates_SetSampler(int32_t stage, int32_t n, int32_t value)
{
    g_pending.push_back({stage, n, value});
}

void TestStates_SendDefaults()
{
    // The position in the table is the state number, so entries can't be moved or dropped. States
    // 17 and 18, for example, are floats and hold the bits of 0.0 and 1.0.
    static const int32_t defaults[36] = {0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, FloatBits(0.0f), FloatBits(1.0f),
                                         0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, -1, -1, 0, 5, 6};
    for (int32_t n = 0; n < 36; ++n)
        StateBlock_SetRenderState(n, defaults[n]);
    // The same nine values go to each of the eight stages; entries 5 to 7 are float bits.
    static const int32_t samplerDefaults[9] = {1, 1, 1, 1, 1, FloatBits(0.0f), FloatBits(16.0f), FloatBits(0.0f), 16};
    for (int32_t stage = 0; stage < 8; ++stage)
        for (int32_t n = 0; n < 9; ++n)
            StateBlock_SetSamplerState(stage, n, samplerDefaults[n]);
}

// Puts its own console in place of the global one and remembers the old one, so nested captures
// must end in reverse order.
ErrorCapture::ErrorCapture() : previous(g_pErrorConsole)
{
    g_pErrorConsole = &console;
}

ErrorCapture::~ErrorCapture()
{
    g_pErrorConsole = previous;
}

void RenderTest::SetUp()
{
    ASSERT_TRUE(TestGL::Ensure()) << "no OpenGL context: " << TestGL::error;
    // The view a room draw of an earlier test left (its depth of 2D drawing
    // among it) is not this test's: each starts from the default view.
    g_Render.view = GR_ViewState{};
    TestStates_Install();
    ASSERT_TRUE(GR_Device_Attach(TestGL::device, TestGL::context, nullptr, nullptr, W, H));
    TestStates_SendDefaults();
    target = GR_Texture_CreateNative(W, H, 0, 0x2 | 0x4, 6);
    GR_Target_Set(0, target);
    GR_D3D_SetViewPort(0, 0, W, H);
    SetPixelProjection();
    GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
    // Grow the staging block once, so that small batches are not split by its growth.
    GR_Batch_AllocVertices(4, nullptr, 16, 4096);
    // The warm-up allocation is finished and the count zeroed, so a test counts just its own
    // batches.
    GR_Batch_EndFrame();
    g_Render.stats.batches = 0;
}

void RenderTest::TearDown()
{
    // TearDown also runs after SetUp has stopped on a missing context, when there is nothing
    // attached to take down.
    if (!TestGL::device)
        return;
    GR_Batch_EndFrame();
    GR_Batch_SetShader(nullptr);
    // The target is unbound before it and the test's textures are freed.
    GR_Target_Reset();
    for (GRTexture* t : textures)
        GR_Texture_FreeNative(t);
    textures.clear();
    GR_Texture_FreeNative(target);
    target = nullptr;
    GR_Device_Detach();
    GR_Batch_SetRenderStateHooks(nullptr);
    GR_Batch_FreeStaging();
    VertexFormat_FreeAll();
}

// An empty result means the texture has no GPU side, or the staging copy could not be made or
// mapped.
std::vector<uint32_t> RenderTest::Read(GRTexture* texture)
{
    GR_Batch_Flush();
    std::vector<uint32_t> out;
    if (!texture || !texture->gpu || !texture->gpu->texture)
        return out;
    // Size and format stay those of the source, as the whole-resource copy needs; only the usage
    // and access fields change.
    GpuTexture2DDesc d = texture->gpu->desc;
    d.usage = GPU_USAGE_STAGING;
    d.bindFlags = 0;
    d.cpuAccess = GPU_CPU_ACCESS_READ;
    GpuTexture2D* staging = nullptr;
    if (Gpu_Failed(TestGL::device->CreateTexture2D(d, nullptr, &staging)))
        return out;
    TestGL::context->CopyResource(staging, texture->gpu->texture);
    GpuMapped m;
    if (!Gpu_Failed(TestGL::context->Map(staging, 0, GPU_MAP_READ, 0, &m))) {
        out.resize(size_t(d.width) * d.height);
        // Mapped rows may be padded to rowPitch, so each is copied alone into the tightly packed
        // result.
        for (uint32_t y = 0; y < d.height; ++y)
            memcpy(&out[size_t(y) * d.width], static_cast<uint8_t*>(m.data) + size_t(y) * m.rowPitch, d.width * 4);
        TestGL::context->Unmap(staging, 0);
    }
    staging->Release();
    return out;
}

// Works as Read does, but on the depth buffer attached to the texture, and returns its raw 32-bit
// words. A texture without one gives an empty result.
std::vector<uint32_t> RenderTest::ReadDepthStencil(GRTexture* texture)
{
    GR_Batch_Flush();
    std::vector<uint32_t> out;
    if (!texture || !texture->gpu || !texture->gpu->depth)
        return out;
    GpuTexture2DDesc d = texture->gpu->depth->desc;
    d.usage = GPU_USAGE_STAGING;
    d.bindFlags = 0;
    d.cpuAccess = GPU_CPU_ACCESS_READ;
    GpuTexture2D* staging = nullptr;
    if (Gpu_Failed(TestGL::device->CreateTexture2D(d, nullptr, &staging)))
        return out;
    TestGL::context->CopyResource(staging, texture->gpu->depth);
    GpuMapped m;
    if (!Gpu_Failed(TestGL::context->Map(staging, 0, GPU_MAP_READ, 0, &m))) {
        out.resize(size_t(d.width) * d.height);
        memcpy(out.data(), m.data, out.size() * 4);
        TestGL::context->Unmap(staging, 0);
    }
    staging->Release();
    return out;
}

void RenderTest::SetPixelProjection(int width, int height)
{
    float view[16], projection[16], world[16];
    Matrix_Identity(world);
    Matrix_Identity(view);
    // Moves the middle of the target to the origin; the negative height below then flips y. At 32
    // x 32, pixel (0, 0) becomes (-16, -16) and lands in the top-left corner.
    view[12] = -width / 2.0f;
    view[13] = -height / 2.0f;
    Matrix_BuildOrtho(projection, float(width), -float(height), 0.0f, 1.0f);
    GR_Matrix_SetViewProj(world, view, projection);
}

void RenderTest::SetColourVertex(void* dst, float x, float y, float z, uint32_t colour)
{
    float* f = static_cast<float*>(dst);
    f[0] = x;
    f[1] = y;
    f[2] = z;
    // The colour is copied as bits into bytes 12 to 15; assigning it to a float would convert its
    // value.
    memcpy(f + 3, &colour, 4);
}

void RenderTest::DrawTriangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t colour, float z)
{
    uint8_t* v = static_cast<uint8_t*>(GR_Batch_AllocVertices(4, nullptr, 16, 3));
    SetColourVertex(v, x0, y0, z, colour);
    SetColourVertex(v + 16, x1, y1, z, colour);
    SetColourVertex(v + 32, x2, y2, z, colour);
}

void RenderTest::DrawRect(float x0, float y0, float x1, float y1, uint32_t colour, float z)
{
    // Both triangles share the diagonal and turn the same way, so culling treats them alike.
    DrawTriangle(x0, y0, x1, y0, x1, y1, colour, z);
    DrawTriangle(x1, y1, x0, y1, x0, y0, colour, z);
}

void RenderTest::DrawTexturedRect(GRTexture* texture, float x0, float y0, float x1, float y1, uint32_t colour, float z)
{
    GR_TexturedVertex* v = GR_Batch_AllocTextured(PR_TRIANGLELIST, texture, 6);
    v[0] = {0, 0, colour, x0, y0, z};
    v[1] = {1, 0, colour, x1, y0, z};
    v[2] = {1, 1, colour, x1, y1, z};
    v[3] = {1, 1, colour, x1, y1, z};
    v[4] = {0, 1, colour, x0, y1, z};
    v[5] = {0, 0, colour, x0, y0, z};
}

GRTexture* RenderTest::MakeTexture(int w, int h, uint32_t rgba)
{
    GRTexture* t = GR_Texture_CreateNative(w, h, 0, 0, 6);
    // Fills the CPU-side pixels before the texture is used in a draw.
    uint32_t* p = reinterpret_cast<uint32_t*>(t->pixels);
    for (int i = 0; i < w * h; ++i)
        p[i] = rgba;
    // TearDown frees what is listed here, so a test must not free the texture itself.
    textures.push_back(t);
    return t;
}

void SaveFramePNG(const char* name, const std::vector<uint32_t>& pixels, int32_t w, int32_t h)
{
    mkdir("frames", 0755);
    const std::string path = std::string("frames/") + name + ".png";
    PNG_WriteFile(path.c_str(), reinterpret_cast<const uint8_t*>(pixels.data()), w, h);
}
