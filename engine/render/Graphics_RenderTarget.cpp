// The render-target stack and clears. A clear of the whole target goes to the device;
// a clear of part of it (the viewport) draws a quad through the batch per target.
#include "render/Graphics_RenderTarget.h"

#include <cstring>

#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_States.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureStages.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"

namespace {

// A texture being freed leaves every entry of the stack.
const bool s_targetReleaseHookInstalled = [] {
    g_GR_TextureReleaseHooks.target = GR_Target_Forget;
    return true;
}();

}  // namespace

// Duplicates the top entry, so the bound targets stay as they are and neither a flush nor
// GR_Target_Apply is needed. A full stack returns false and leaves the depth alone, so a caller
// that gets false must not pop.
bool GR_Target_Push()
{
    if (g_Render.targets.depth >= GR_TARGET_STACK - 1)
        return false;
    ++g_Render.targets.depth;
    g_Render.targets.stack[g_Render.targets.depth] = g_Render.targets.stack[g_Render.targets.depth - 1];
    return true;
}

// Popping at depth 0 keeps the base entry, binds it again and still returns true. The flush comes
// first because the queued vertices belong to the targets being left.
bool GR_Target_Pop()
{
    GR_Batch_Flush();
    if (g_Render.targets.depth > 0)
        --g_Render.targets.depth;
    GR_Target_Apply();
    return true;
}

// Slot 0 also supplies the depth texture, so a null there clears both. Slots 1 to 3 leave the
// depth alone. The entry is changed in place: a caller that wants the old targets back pushes
// first.
bool GR_Target_Set(int32_t slot, GRTexture* texture)
{
    GR_Batch_Flush();
    if (slot < 0 || slot > 3)
        return false;
    if (slot > 0 && texture)
        GR_Frame_BeforeExtraTarget();
    GR_TargetEntry& e = g_Render.targets.stack[g_Render.targets.depth];
    e.colour[slot] = texture;
    if (slot == 0)
        e.depth = texture;
    GR_Target_Apply();
    return true;
}

// Only the record is cleared. The device keeps its bound targets until the next GR_Target_Apply,
// which reads an all-null entry as the back buffer.
void GR_Target_Reset()
{
    memset(g_Render.targets.stack, 0, sizeof g_Render.targets.stack);
    g_Render.targets.depth = 0;
}

// Walks the whole array, including entries above the current depth, and does not rebind anything
// on the device.
void GR_Target_Forget(GRTexture* texture)
{
    for (auto& e : g_Render.targets.stack) {
        for (auto& c : e.colour)
            if (c == texture)
                c = nullptr;
        if (e.depth == texture)
            e.depth = nullptr;
    }
}

// Turns the top entry into device views. A texture whose GPU side cannot be made leaves its slot
// null, without stopping the other slots from being bound.
void GR_Target_Apply()
{
    if (g_Render.targets.depth < 0 || !g_Render.device.gpu)
        return;
    GR_TargetEntry& e = g_Render.targets.stack[g_Render.targets.depth];
    GpuRenderTargetView* views[4] = {};
    GpuDepthStencilView* depthView = nullptr;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        GRTexture* t = e.colour[i];
        if (!t || !GR_Texture_EnsureGPU(t, false, -1))
            continue;
        views[i] = t->gpu->target;
        any |= views[i] != nullptr;
        // Direct3D does not let a resource be a shader input and an output at once, so each stage
        // still holding this texture is emptied before the targets are bound.
        for (int32_t s = 0; s < GR_TEXTURE_STAGES; ++s)
            if (GR_Texture_GetStage(s) == t)
                GR_Texture_BindStage(s, nullptr, true);
    }
    if (e.depth && GR_Texture_EnsureGPU(e.depth, false, -1))
        depthView = e.depth->gpu->depthView;
    // The back buffer stands in only when neither a colour nor a depth view was found. An entry
    // with just a depth view stays a depth-only pass.
    if (!any && !depthView) {
        views[0] = g_Render.device.info.backBufferView;
        depthView = g_Render.device.info.backBufferDepthView;
    }
    g_Render.device.context->OMSetRenderTargets(4, views, depthView);
}

void GR_Clear(uint32_t colour, float depth, int32_t flags)
{
    if (!g_Render.device.gpu || flags == 0)
        return;
    GR_TargetEntry& e = g_Render.targets.stack[g_Render.targets.depth];
    GRTexture* targets[4];
    GpuRenderTargetView* views[4];
    int count = 0;
    int32_t width = 0, height = 0;
    // Usable targets are packed together: with slots 0 and 2 filled, count is 2 and slot 2's
    // texture lands in targets[1]. The first one found gives the size that the viewport is
    // compared with.
    for (GRTexture* t : e.colour) {
        if (!t)
            continue;
        GR_Texture_EnsureGPU(t, false, -1);
        if (t->gpu && t->gpu->target) {
            if (count == 0) {
                width = t->width;
                height = t->height;
            }
            targets[count] = t;
            views[count++] = t->gpu->target;
        }
    }
    GpuDepthStencilView* depthView = nullptr;
    if (e.depth) {
        GR_Texture_EnsureGPU(e.depth, false, -1);
        if (e.depth->gpu)
            depthView = e.depth->gpu->depthView;
    }
    if (count == 0) {
        views[0] = g_Render.device.info.backBufferView;
        depthView = g_Render.device.info.backBufferDepthView;
        width = g_Render.device.info.backBufferWidth;
        height = g_Render.device.info.backBufferHeight;
    }
    const GR_DeviceInfo& info = g_Render.device.info;
    // A device clear ignores the viewport, so it is right only when the viewport covers the whole
    // target. For a 640 x 480 target, a 320 x 480 viewport goes on to the quad below.
    if (info.viewportX == 0 && info.viewportY == 0 && info.viewportW == width && info.viewportH == height) {
        StateBlock_Save();
        StateBlock_SetRenderState(24, 15);
        if (flags & 1) {
            // Red is the lowest byte: 0x80ff0000 becomes red 0, green 0, blue 1 and alpha about
            // 0.5.
            float c[4] = {float(colour & 0xff) / 255.0f, float((colour >> 8) & 0xff) / 255.0f, float((colour >> 16) & 0xff) / 255.0f,
                          float(colour >> 24) / 255.0f};
            int n = count ? count : (views[0] ? 1 : 0);
            for (int i = 0; i < n; ++i)
                g_Render.device.context->ClearRenderTargetView(views[i], c);
            GR_Batch_NoteTargetsDrawn();
        }
        if ((flags & 2) && depthView)
            g_Render.device.context->ClearDepthStencilView(depthView, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
        else if (flags & 2)
            GR_Frame_NoteDepthClear();
        StateBlock_Restore();
        return;
    }

    // Only the viewport's area: a quad at the clear depth over the whole viewport.
    float saved[3][16];
    float identity[16];
    Matrix_Identity(identity);
    const int order[3] = {MATRIX_WORLD, MATRIX_VIEW, MATRIX_PROJECTION};
    // With all three matrices at identity, the corners from -1 to 1 are already clip coordinates
    // and span exactly the current viewport.
    for (int i = 0; i < 3; ++i) {
        GR_Matrix_Get(order[i], saved[i]);
        GR_Matrix_Set(order[i], identity);
    }
    StateBlock_Save();
    StateBlock_SetRenderState(RS_CULL_MODE, 0);
    StateBlock_SetRenderState(RS_ALPHATEST_ENABLE, 0);
    StateBlock_SetRenderState(RS_BLEND_ENABLE, 0);
    StateBlock_SetRenderState(RS_COLOUR_WRITE, (flags & 1) ? 15 : 0);
    // The quad goes through the built-in shaders, which fog what they draw: a
    // clear leaves the colour it is given, as the direct clear does.
    StateBlock_SetRenderState(RS_FOG_ENABLE, 0);
    // Direct3D writes depth only while the depth test is enabled, so a depth clear turns the test
    // on as well. Without bit 1 it is off, and stored depth can neither reject the quad nor be
    // changed by it.
    if (flags & 2) {
        StateBlock_SetRenderState(RS_ZTEST_ENABLE, 1);
        StateBlock_SetRenderState(RS_ZFUNC, 8);
        StateBlock_SetRenderState(RS_ZWRITE_ENABLE, 1);
    } else {
        StateBlock_SetRenderState(RS_ZTEST_ENABLE, 0);
    }
    // With several targets each is bound as target 0 in turn; the entry is put back
    // afterwards. It is kept here rather than pushed: at a full stack a push
    // fails, and the entry game code bound would be left changed.
    const GR_TargetEntry savedEntry = e;
    const GR_UserShader* shader = g_Render.shaders.current;
    GR_Batch_SetShader(nullptr);
    int passes = count ? count : 1;
    for (int i = 0; i < passes; ++i) {
        if (count > 1)
            GR_Target_Set(0, targets[i]);
        struct Vertex {
            float x, y, z;
            uint32_t colour;
        };
        Vertex* v = static_cast<Vertex*>(GR_Batch_AllocVertices(5, nullptr, 16, 4));
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int k = 0; k < 4; ++k)
            v[k] = {corners[k][0], corners[k][1], depth, colour};
        // Each quad must be drawn before the next pass changes target 0, and the last one before
        // the matrices, states and shader are put back.
        GR_Batch_Flush();
    }
    if (count > 1) {
        GR_Batch_Flush();
        // e refers to the stack entry itself, so this assignment undoes what GR_Target_Set did to
        // slot 0 and the depth texture.
        e = savedEntry;
        GR_Target_Apply();
    }
    for (int i = 0; i < 3; ++i)
        GR_Matrix_Set(order[i], saved[i]);
    StateBlock_Restore();
    GR_Batch_SetShader(shader);
}
