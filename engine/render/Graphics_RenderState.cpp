// The render-state manager: current and applied state sets with dirty masks,
// the GPU state stack, the binding of textures to the sampler stages, and the
// 2D view, projection, display size, viewport and depth that all 2D drawing uses.
#include "render/Graphics_RenderState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Console.h"
#include "platform/Window_State.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_States.h"
#include "render/Graphics_TargetStack.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureStages.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"

// Setters change the current set and mark what differs from the applied one. FlushDirty, which the
// batch can reach through the hooks below, passes the marked states on and brings the applied set
// up to date.
RenderStateManager g_RenderStateManager;

namespace {

// States are held as 32-bit integers, so a float state travels as its bit pattern: 1.0f becomes
// 0x3F800000.
uint32_t FloatBits(float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

// Indexed by state number, so the order is fixed. Entries 6, 7, 34 and 35 hold the same 5 and 6
// that GR_SetBlendMode sets for its default mode.
const uint32_t kRenderDefaults[RS_RENDER_STATES] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, FloatBits(0.0f), FloatBits(1.0f),
    0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6};
// One stage's worth, which InitDefaults repeats for each stage. The last entry is state 9, which
// GR_Texture_StageMipMode reads.
const uint32_t kSamplerDefaults[RS_SAMPLER_STATES] = {1, 1, 1, 1, 1, FloatBits(0.0f), FloatBits(16.0f), FloatBits(0.0f), 16, 2};

bool HooksAnyPending()
{
    return g_RenderStateManager.anyDirty != 0;
}

void HooksApply()
{
    g_RenderStateManager.FlushDirty();
}

// A texture being freed leaves the manager's sets and the sampler stages.
void ReleaseFromStages(const GRTexture* texture)
{
    // Needed besides the loop, because GR_Texture_BindStage changes the device's stages but not
    // the manager's sets.
    g_RenderStateManager.ForgetTexture(texture);
    for (int32_t s = 0; s < GR_TEXTURE_STAGES; ++s) {
        if (g_Render.textures.stages[s] == texture)
            GR_Texture_BindStage(s, nullptr, false);
    }
}

// The batch binds its texture through the manager, and freed textures leave it, even
// before (and without) the manager's hooks being installed for the batch.
const bool s_stageBindingInstalled = [] {
    // The two null entries mean there is no pending test and no apply step yet;
    // GR_RenderState_InstallHooks supplies them later. Static storage keeps the struct alive after
    // the lambda returns.
    static const GR_RenderStateHooks binding = {nullptr, nullptr, GR_Texture_SetStage};
    GR_Batch_SetRenderStateHooks(&binding);
    g_GR_TextureReleaseHooks.state = ReleaseFromStages;
    return true;
}();

// While this is null, a view with a perspective projection falls back to a size of 1 x 1.
GR_RoomSizeQuery g_roomSize = nullptr;

// The view and projection matrices the frustum planes were last taken from.
float g_frustumView[16], g_frustumProjection[16];
// Keeps the zeroed arrays above from passing as matrices already seen on the first call.
bool g_frustumSourceValid = false;

}  // namespace

// ---- the manager -------------------------------------------------------------------------

void RenderStateManager::Recompute()
{
    // HooksAnyPending compares this with 0, so only whether it is zero matters, not which bits are
    // set.
    anyDirty = renderDirty | ((samplerDirty[0] | samplerDirty[1]) ? 1u : 0u);
}

void RenderStateManager::SetRenderState(int32_t index, uint32_t value)
{
    // The unsigned comparison also rejects negative indices, which turn into very large values.
    if (uint32_t(index) >= uint32_t(RS_RENDER_STATES) || current.render[index] == value)
        return;
    const uint64_t bit = uint64_t(1) << index;
    // Going back to the applied value clears the mark: with 5 applied, setting 6 and then 5 again
    // leaves nothing to send.
    if (applied.render[index] == value)
        renderDirty &= ~bit;
    else
        renderDirty |= bit;
    current.render[index] = value;
    Recompute();
}

void RenderStateManager::SetSamplerState(int32_t stage, int32_t state, uint32_t value)
{
    if (uint32_t(stage) >= uint32_t(RS_SAMPLER_STAGES) || uint32_t(state) >= uint32_t(RS_SAMPLER_STATES))
        return;
    const int32_t j = stage * RS_SAMPLER_STATES + state;
    if (current.sampler[j] == value)
        return;
    // The mask is split into words of 64 bits. With 10 states a stage, stage 6 state 5 is j = 65,
    // which is bit 1 of the second word.
    const uint64_t bit = uint64_t(1) << (j & 63);
    if (applied.sampler[j] == value)
        samplerDirty[j >> 6] &= ~bit;
    else
        samplerDirty[j >> 6] |= bit;
    current.sampler[j] = value;
    Recompute();
}

uint32_t RenderStateManager::GetRenderState(int32_t index) const
{
    return uint32_t(index) < uint32_t(RS_RENDER_STATES) ? current.render[index] : 0;
}

uint32_t RenderStateManager::GetSamplerState(int32_t stage, int32_t state) const
{
    if (uint32_t(stage) >= uint32_t(RS_SAMPLER_STAGES) || uint32_t(state) >= uint32_t(RS_SAMPLER_STATES))
        return 0;
    return current.sampler[stage * RS_SAMPLER_STATES + state];
}

uint32_t RenderStateManager::GetAppliedSamplerState(int32_t stage, int32_t state) const
{
    if (uint32_t(stage) >= uint32_t(RS_SAMPLER_STAGES) || uint32_t(state) >= uint32_t(RS_SAMPLER_STATES))
        return 0;
    // What the last flush or reset left in the applied set, which differs from GetSamplerState
    // while a change is still waiting.
    return applied.sampler[stage * RS_SAMPLER_STATES + state];
}

void RenderStateManager::SetTexture(int32_t stage, GRTexture* texture)
{
    // Textures have no current copy and no dirty bit, since a stage is bound at once; this only
    // records the result for PushFrame.
    if (uint32_t(stage) < uint32_t(RS_SAMPLER_STAGES))
        applied.textures[stage] = texture;
}

void RenderStateManager::ForgetTexture(const GRTexture* texture)
{
    if (!texture)
        return;
    for (GRTexture*& t : applied.textures)
        if (t == texture)
            t = nullptr;
    // Every frame, not only those below the depth: a pop below the bottom
    // restores frame 0 at depth 0.
    for (RenderStateSet& frame : stack)
        for (GRTexture*& t : frame.textures)
            if (t == texture)
                t = nullptr;
    // The engine's own stack holds texture pointers too, and a later pop with textures would bind
    // a freed one.
    for (RenderStateSet& frame : engineStack)
        for (GRTexture*& t : frame.textures)
            if (t == texture)
                t = nullptr;
}

void RenderStateManager::FlushDirty()
{
    if (renderDirty) {
        for (int32_t i = 0; i < RS_RENDER_STATES; ++i) {
            if (renderDirty & (uint64_t(1) << i)) {
                // Float states pass through as their bits; the cast changes only the type.
                StateBlock_SetRenderState(i, int32_t(current.render[i]));
                applied.render[i] = current.render[i];
            }
        }
        renderDirty = 0;
    }
    if (samplerDirty[0] | samplerDirty[1]) {
        for (int32_t j = 0; j < RS_SAMPLER_STAGES * RS_SAMPLER_STATES; ++j) {
            if (samplerDirty[j >> 6] & (uint64_t(1) << (j & 63))) {
                StateBlock_SetSamplerState(j / RS_SAMPLER_STATES, j % RS_SAMPLER_STATES, int32_t(current.sampler[j]));
                applied.sampler[j] = current.sampler[j];
            }
        }
        samplerDirty[0] = samplerDirty[1] = 0;
    }
    // Both masks are 0 at this point, so there is nothing for Recompute to work out.
    anyDirty = 0;
}

// Sends every state again, whether or not it differs from the applied one. Needed after something
// has changed the state block without going through the manager.
void RenderStateManager::DirtyAll()
{
    renderDirty = (uint64_t(1) << RS_RENDER_STATES) - 1;
    samplerDirty[0] = ~uint64_t(0);
    // The second word covers the sampler states from 64 on. The shift is only valid while stages
    // times states is between 64 and 127.
    samplerDirty[1] = (uint64_t(1) << (RS_SAMPLER_STAGES * RS_SAMPLER_STATES - 64)) - 1;
    Recompute();
    FlushDirty();
}

// Fills both sets with the defaults and marks all states, but sends nothing itself; the next flush
// does.
void RenderStateManager::InitDefaults()
{
    renderDirty = (uint64_t(1) << RS_RENDER_STATES) - 1;
    samplerDirty[0] = ~uint64_t(0);
    samplerDirty[1] = (uint64_t(1) << (RS_SAMPLER_STAGES * RS_SAMPLER_STATES - 64)) - 1;
    for (int32_t i = 1; i < RS_RENDER_STATES; ++i)
        applied.render[i] = kRenderDefaults[i];
    for (int32_t s = 0; s < RS_SAMPLER_STAGES; ++s)
        for (int32_t n = 0; n < RS_SAMPLER_STATES; ++n)
            applied.sampler[s * RS_SAMPLER_STATES + n] = kSamplerDefaults[n];
    for (GRTexture*& t : applied.textures)
        t = nullptr;
    // The sets are now equal, yet the marks made above stay, which is what makes the next flush
    // send all the defaults.
    memcpy(current.render, applied.render, sizeof current.render);
    memcpy(current.sampler, applied.sampler, sizeof current.sampler);
    Recompute();
}

void RenderStateManager::PushFrame(RenderStateSet* frames, int32_t size, int32_t& depth)
{
    // A full stack keeps its depth and replaces its top set, so that the next pop
    // restores the set pushed last.
    const bool full = depth >= size - 1;
    // With a size of 4, three pushes fill frames 0 to 2 and bring the depth to 3. A fourth writes
    // frame 2 again and leaves the depth at 3.
    RenderStateSet& frame = frames[full ? depth - 1 : depth];
    memcpy(frame.render, current.render, sizeof frame.render);
    memcpy(frame.sampler, current.sampler, sizeof frame.sampler);
    // Taken from the applied set, the only one that SetTexture keeps up to date.
    memcpy(frame.textures, applied.textures, sizeof frame.textures);
    if (full)
        ErrorConsole_Output("GPU state stack has run out of space\n");
    else
        ++depth;
}

void RenderStateManager::PopFrame(const RenderStateSet* frames, int32_t& depth, bool restoreTextures)
{
    if (depth < 1)
        ErrorConsole_Output("Attempting to drop below bottom of GPU state stack\n");
    else
        --depth;
    // The depth after the step down is the index of the set pushed last. When the stack was
    // already empty, this is frame 0 again.
    const RenderStateSet& frame = frames[depth];
    for (int32_t i = 0; i < RS_RENDER_STATES; ++i)
        SetRenderState(i, frame.render[i]);
    for (int32_t j = 0; j < RS_SAMPLER_STAGES * RS_SAMPLER_STATES; ++j)
        SetSamplerState(j / RS_SAMPLER_STATES, j % RS_SAMPLER_STATES, frame.sampler[j]);
    if (restoreTextures) {
        // GR_Texture_SetStage binds immediately, so what is queued has to be drawn before its
        // textures are replaced.
        GR_Batch_Flush();
        GRTexture* textures[RS_SAMPLER_STAGES];
        memcpy(textures, frame.textures, sizeof textures);
        for (int32_t s = 0; s < RS_SAMPLER_STAGES; ++s)
            GR_Texture_SetStage(s, textures[s]);
    }
}

void RenderStateManager::PushState() { PushFrame(stack, RS_STACK_SIZE, stackDepth); }

void RenderStateManager::PopState(bool restoreTextures) { PopFrame(stack, stackDepth, restoreTextures); }

void RenderStateManager::PushEngineState() { PushFrame(engineStack, RS_ENGINE_STACK_SIZE, engineDepth); }

void RenderStateManager::PopEngineState(bool restoreTextures)
{
    PopFrame(engineStack, engineDepth, restoreTextures);
}

// Reads the set on top without popping it. It looks at the ordinary stack only, not at the
// engine's.
uint32_t RenderStateManager::PeekPrevState(int32_t index) const
{
    if (stackDepth < 1) {
        ErrorConsole_Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    return uint32_t(index) < uint32_t(RS_RENDER_STATES) ? stack[stackDepth - 1].render[index] : 0;
}

void GR_RenderState_InstallHooks()
{
    // Takes the place of the set installed at static initialisation and adds the pending test and
    // the apply step, so the batch can flush the manager's states.
    static const GR_RenderStateHooks hooks = {HooksAnyPending, HooksApply, GR_Texture_SetStage};
    GR_Batch_SetRenderStateHooks(&hooks);
}

// ---- sampler stages ------------------------------------------------------------------------

void GR_Texture_SetStage(int32_t stage, GRTexture* texture)
{
    GR_Texture_BindStage(stage, texture, false);
    // Reads the stage back instead of recording the argument, because the bind may have been
    // refused or have failed.
    g_RenderStateManager.SetTexture(stage, GR_Texture_GetStage(stage));
}

// Puts a texture, or the white one for null, on a stage. `force` skips both the test for an
// unchanged texture and the tests against bound targets.
void GR_Texture_BindStage(int32_t stage, GRTexture* texture, bool force)
{
    if (stage < 0 || stage >= GR_TEXTURE_STAGES)
        return;
    GRTexture** stages = g_Render.textures.stages;
    if (!force) {
        // A stale stage is bound again even with the same texture. Null never returns here, so the
        // white texture is bound anew each time.
        if (texture && stages[stage] == texture && !GR_Texture_StageIsStale(stage))
            return;
        // A texture cannot be sampled while it is also being drawn into, so the stage keeps what
        // it had.
        if (texture && g_Render.targets.depth > 0) {
            if (GR_Target_IsBoundAbove(texture, true)) {
                ErrorConsole_Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
                return;
            }
            if (GR_Target_IsBoundAbove(texture, false)) {
                ErrorConsole_Output("Trying to set texture that is also bound as surface - bailing...\n");
                return;
            }
        }
    }
    if (!g_Render.device.gpu)
        return;
    if (stages[stage] || !texture) {
        stages[stage] = texture;
        if (!texture) {
            GR_Texture_BindWhite(stage);
            GR_Texture_SetStageCurrent(stage);
            ++g_Render.stats.textureSwaps;
            return;
        }
    } else {
        stages[stage] = texture;
        // Only a stage going from empty to textured marks its sampler as pending; replacing one
        // texture by another does not.
        StateManager::pending |= SM_SAMPLER0 << stage;
    }
    if (GR_Texture_EnsureGPU(texture, true, GR_Texture_StageMipMode(stage)) && texture->gpu->view) {
        g_Render.device.context->PSSetShaderResources(uint32_t(stage), 1, &texture->gpu->view);
    } else {
        GR_Texture_BindWhite(stage);
        // An empty entry keeps the unchanged test above from matching, so the next bind of this
        // texture tries again.
        stages[stage] = nullptr;
    }
    GR_Texture_SetStageCurrent(stage);
    ++g_Render.stats.textureSwaps;
}

// Empties the device's stages only: the manager's record of textures is left alone and the batch
// is not flushed.
void GR_Texture_BindWhiteToAll()
{
    if (!g_Render.device.gpu)
        return;
    for (int32_t s = 0; s < GR_TEXTURE_STAGES; ++s) {
        g_Render.textures.stages[s] = nullptr;
        GR_Texture_BindWhite(s);
        GR_Texture_SetStageCurrent(s);
        ++g_Render.stats.textureSwaps;
    }
}

int32_t GR_Texture_StageMipMode(int32_t stage)
{
    if (stage < 0 || stage >= GR_TEXTURE_STAGES)
        return 0;
    // Reads the applied value, so a mip setting that still waits for a flush has no effect here
    // yet.
    return int32_t(g_RenderStateManager.GetAppliedSamplerState(stage, 9));
}

void GR_Texture_Prefetch(GRTexture* texture)
{
    // The texture is on no particular stage yet, so stage 0 stands in for the one it will use.
    GR_Texture_EnsureGPU(texture, true, GR_Texture_StageMipMode(0));
}

// ---- state shortcuts -----------------------------------------------------------------------

void GR_SetBlendMode(int32_t mode)
{
    // Mode 1 gives the pair 5 and 2, mode 2 gives 5 and 4, mode 3 gives 1 and 4; other values keep
    // 5 and 6.
    uint32_t src = 5, dest = 6;
    switch (mode) {
    case 1: dest = 2; break;
    case 2: dest = 4; break;
    case 3: src = 1; dest = 4; break;
    default: break;
    }
    RenderStateManager& m = g_RenderStateManager;
    m.SetRenderState(6, src);
    m.SetRenderState(7, dest);
    // States 34 and 35 form a second pair that always gets the same values as 6 and 7 here, so the
    // two must be changed together.
    m.SetRenderState(34, src);
    m.SetRenderState(35, dest);
}

void GR_SetLighting(bool on)
{
    g_RenderStateManager.SetRenderState(21, on ? 1 : 0);
}

bool GR_GetLighting()
{
    return g_RenderStateManager.GetRenderState(21) != 0;
}

void GR_Sampler_SetInterpolationAll(bool on)
{
    for (int32_t s = 0; s < RS_SAMPLER_STAGES; ++s) {
        g_RenderStateManager.SetSamplerState(s, 0, on ? 1 : 0);
        g_RenderStateManager.SetSamplerState(s, 1, on ? 1 : 0);
    }
}

bool GR_Sampler_GetInterpolation()
{
    // One stage and one state are enough to answer for all, as long as they are set through
    // GR_Sampler_SetInterpolationAll.
    return g_RenderStateManager.GetSamplerState(0, 0) == 1;
}

// Returns to the defaults of the state block, then lays the manager's states over them. Does
// nothing without a device.
void GR_ResetRenderState()
{
    if (!g_Render.device.gpu)
        return;
    StateBlock_SetDefaults();
    StateManager::pending = SM_ALL;
    g_RenderStateManager.SetRenderState(12, 1);
    GR_Texture_SetStage(0, nullptr);
    GR_Sampler_SetInterpolationAll(g_Render.view.interpolate);
    GR_Batch_Flush();
    // The defaults were set behind the manager's back, so its applied set no longer describes the
    // state block. Marking only the differences would leave states unsent.
    g_RenderStateManager.DirtyAll();
}

// ---- display size, viewport and 2D view ----------------------------------------------------

void GR_SetDisplaySize(int32_t width, int32_t height)
{
    // The size asked for is cut to the window's client area, so the stored size can be smaller
    // than the argument.
    width = std::min(width, g_SharedRunnerBlock.clientWidth);
    height = std::min(height, g_SharedRunnerBlock.clientHeight);
    // An unchanged size leaves the viewport and view as they are, including any set by other calls
    // since.
    if (width == g_Render.view.displayWidth && height == g_Render.view.displayHeight)
        return;
    g_Render.view.displayWidth = width;
    g_Render.view.displayHeight = height;
    if (g_Render.device.gpu) {
        GR_Batch_Flush();
        GR_SetViewport(0, 0, width, height);
    }
    // Done without a device as well, so the view always fits the new size.
    GR_SetView2D(0, 0, float(width), float(height), 0);
}

void GR_GetDisplaySize(int32_t* width, int32_t* height)
{
    if (width)
        *width = g_Render.view.displayWidth;
    if (height)
        *height = g_Render.view.displayHeight;
}

void GR_D3D_SetViewPort(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!g_Render.device.gpu)
        return;
    // Queued vertices belong to the old viewport and must be drawn before it changes.
    GR_Batch_Flush();
    g_Render.device.info.viewportX = x;
    g_Render.device.info.viewportY = y;
    g_Render.device.info.viewportW = w;
    g_Render.device.info.viewportH = h;
    GpuViewport vp{float(x), float(y), float(w), float(h), 0.0f, 1.0f};
    // The rectangle takes right and bottom edges, not a size: x 10 with w 100 ends at 110. This
    // also replaces any narrower scissor set before.
    GpuRect scissor{x, y, x + w, y + h};
    g_Render.device.context->RSSetViewports(1, &vp);
    g_Render.device.context->RSSetScissorRects(1, &scissor);
}

// Records the rectangle as the view's viewport and then sets it on the device; calling
// GR_D3D_SetViewPort directly leaves the view's record unchanged.
void GR_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!g_Render.device.gpu)
        return;
    // GR_D3D_SetViewPort flushes the batch before the viewport changes.
    g_Render.view.viewportX = x;
    g_Render.view.viewportY = y;
    g_Render.view.viewportW = w;
    g_Render.view.viewportH = h;
    GR_D3D_SetViewPort(x, y, w, h);
}

void GR_ComputeViewBounds(float x, float y, float w, float h, float angle)
{
    float* bounds = g_Render.view.bounds;
    // An unturned view gets a margin of just under one unit on each side; a turned one gets the
    // box around its rotated corners.
    if (std::fabs(angle) < 0.001f) {
        bounds[0] = x - 0.999f;
        bounds[1] = y - 0.999f;
        bounds[2] = x + w + 0.999f;
        bounds[3] = y + h + 0.999f;
        return;
    }
    const float a = angle * 0.017453292f;
    const float s = std::fabs(std::sin(a)), c = std::fabs(std::cos(a));
    // Size of the upright box around the turned rectangle. 100 x 50 at (0, 0) turned by 90 degrees
    // gives rw 50 and rh 100, so the bounds run from (25, -25) to (75, 75).
    const float rw = c * w + s * h, rh = s * w + c * h;
    bounds[0] = x + (w - rw) / 2;
    bounds[1] = y + (h - rh) / 2;
    bounds[2] = x + (w + rw) / 2;
    bounds[3] = y + (h + rh) / 2;
}

namespace {

// Stores the rectangle and its bounds together, so the two cannot drift apart.
void SetViewRect(float x, float y, float w, float h, float angle)
{
    g_Render.view.x = x;
    g_Render.view.y = y;
    g_Render.view.w = w;
    g_Render.view.h = h;
    g_Render.view.angle = angle;
    GR_ComputeViewBounds(x, y, w, h, angle);
}

// Records the view in g_Render but only hands back the matrices; the caller has to set them.
void BuildView2D(float x, float y, float w, float h, float angle, float* view, float* projection)
{
    SetViewRect(x, y, w, h, angle);
    g_Render.view.cameraIs2D = true;
    const float a = -angle * 0.017453292f;
    // The eye looks from -16000 towards depth 0, which puts depth 0 in the middle of the range
    // from 1 to 32000 used by the projection.
    const float eye[3] = {x + w / 2, y + h / 2, -16000.0f};
    const float target[3] = {x + w / 2, y + h / 2, 0.0f};
    // The view turns by tilting the up vector; at angle 0 it is (0, 1, 0).
    const float up[3] = {std::sin(a), std::cos(a), 0.0f};
    Matrix_BuildLookAt(view, eye, target, up);
    GR_ProjectionState& p = g_Render.projection;
    p.kind = 1;
    p.zNear = 1;
    p.zFar = 32000.0f;
    // With a positive flipY the height goes in negative, which mirrors y.
    Matrix_BuildOrtho(projection, w, float(p.flipY) * -h, 1.0f, 32000.0f);
    p.frustumDirty = true;
}

}  // namespace

void GR_SetView2D(float x, float y, float w, float h, float angle)
{
    float view[16], projection[16];
    BuildView2D(x, y, w, h, angle, view, projection);
    GR_Matrix_SetViewProj(nullptr, view, projection);
}

void GR_SetViewProjection2D(float x, float y, float w, float h, float angle)
{
    float view[16], projection[16];
    BuildView2D(x, y, w, h, angle, view, projection);
    GR_Matrix_Set(MATRIX_VIEW, view);
    GR_Matrix_Set(MATRIX_PROJECTION, projection);
    // The second difference from GR_SetView2D, besides setting the two matrices one by one: that
    // function leaves this flag as it was.
    g_Render.projection.frustumCullOff = true;
}

void GR_SetRoomSizeQuery(GR_RoomSizeQuery query)
{
    g_roomSize = query;
}

namespace {

// (x, y, z, 1) times m, divided by w.
void TransformPoint(const float* m, float x, float y, float z, float out[3])
{
    // The point is a row vector, so the translation sits in elements 12 to 14.
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
    // A w of 0 is replaced by 1, which leaves the coordinates undivided instead of infinite.
    const float w = r[3] != 0.0f ? r[3] : 1.0f;
    out[0] = r[0] / w;
    out[1] = r[1] / w;
    out[2] = r[2] / w;
}

float Distance(const float a[3], const float b[3])
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void GR_SetViewFromMatrices(const float* view, const float* projection, const float* inverseView,
                            const float* inverseViewProjection)
{
    if (!view || !projection)
        return;
    // This element makes w depend on z, the mark of a perspective projection. Such a view has no
    // single rectangle in the room, so the whole room is recorded, unturned.
    if (projection[2 * 4 + 3] != 0.0f) {
        int32_t w = 1, h = 1;
        if (!g_roomSize || !g_roomSize(&w, &h)) {
            w = 1;
            h = 1;
        }
        SetViewRect(0, 0, float(w), float(h), 0);
        return;
    }
    // Copies, because Matrix_Inverse works in place and the caller's matrices are const.
    float iv[16], ivp[16];
    if (inverseView) {
        memcpy(iv, inverseView, sizeof iv);
    } else {
        memcpy(iv, view, sizeof iv);
        Matrix_Inverse(iv);
    }
    if (inverseViewProjection) {
        memcpy(ivp, inverseViewProjection, sizeof ivp);
    } else {
        Matrix_Multiply(ivp, view, projection);
        Matrix_Inverse(ivp);
    }
    float l[3], r[3], b[3], t[3];
    // Takes the middles of the four sides of clip space back into the room. The distance between
    // opposite ones is the view's width or height, whatever its turn.
    TransformPoint(ivp, -1, 0, 0, l);
    TransformPoint(ivp, 1, 0, 0, r);
    TransformPoint(ivp, 0, -1, 0, b);
    TransformPoint(ivp, 0, 1, 0, t);
    const float w = Distance(l, r), h = Distance(b, t);
    // The turn of clip-space +x in the room: an unrotated view has it along the
    // room's +x. Clip-space y would point up or down the room depending on
    // whether the projection mirrors y (cameras and matrix_set pass unmirrored
    // ones, the 2D view a mirrored one); x is the same for both.
    const float dx = r[0] - l[0], dy = r[1] - l[1];
    float angle = 0.0f;
    if (dx != 0.0f || dy != 0.0f) {
        // atan2 gives -180 to 180 degrees; adding 360 to the negative ones turns -90 into 270.
        angle = std::atan2(dy, dx) * 57.29578f;
        if (angle < 0.0f)
            angle += 360.0f;
    }
    // The inverse view holds the camera's position in elements 12 and 13, and that is the view's
    // centre. A camera at (400, 300) with a view of 800 x 600 gives a corner at (0, 0).
    SetViewRect(iv[12] - w / 2, iv[13] - h / 2, w, h, angle);
}

const float* GR_GetFrustumPlanes()
{
    // The matrix setters may change the matrices without raising the flag:
    // the planes are taken again when either source matrix differs (every
    // sprite draw asks, mostly with both unchanged).
    const float* view = g_Render.matrices.table[MATRIX_VIEW];
    const float* projection = g_Render.matrices.table[MATRIX_PROJECTION];
    GR_ProjectionState& p = g_Render.projection;
    if (p.frustumDirty || !g_frustumSourceValid || !Matrix_SameBits(view, g_frustumView) ||
        !Matrix_SameBits(projection, g_frustumProjection)) {
        float vp[16];
        Matrix_Multiply(vp, view, projection);
        Matrix_ExtractFrustumPlanes(p.frustumPlanes, vp);
        // Kept for the comparison above, so the next call with the same matrices returns the
        // planes without any calculation.
        memcpy(g_frustumView, view, sizeof g_frustumView);
        memcpy(g_frustumProjection, projection, sizeof g_frustumProjection);
        g_frustumSourceValid = true;
        p.frustumDirty = false;
    }
    // Points into g_Render, with the planes one after another; a later call may overwrite them, so
    // don't keep the pointer across a matrix change.
    return &p.frustumPlanes[0][0];
}

// A depth that is not a number is 0: clamping would keep the NaN, and every
// vertex drawn at it would be dropped.
float Depth_Clamp(float depth)
{
    // The limits match the eye distance in BuildView2D, and anything beyond them would lie outside
    // the 2D projection. A depth of 20000 becomes 16000.
    return std::isnan(depth) ? 0.0f : std::clamp(depth, -16000.0f, 16000.0f);
}

void GR_SetDepth(float depth)
{
    g_Render.view.depth = Depth_Clamp(depth);
}
