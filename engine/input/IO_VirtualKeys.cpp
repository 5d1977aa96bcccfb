// On-screen virtual keys (see IO_VirtualKeys.h).
#include "input/IO_VirtualKeys.h"

#include <cmath>
#include <cstring>

#include "core/IBuffer.h"
#include "input/IO_Mapping.h"
#include "input/IO_State.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Render_State.h"

namespace {

IOVirtualKey* s_vkSlots = nullptr;
int32_t s_vkCount = 0;
uint32_t s_vkPreviousMask = 0;

// Only 32 slots fit the touch mask; the others never respond.
constexpr int32_t IO_VIRTUAL_KEY_MASK_BITS = 32;
constexpr int32_t IO_VIRTUAL_KEY_SAVED_BYTES = 2 + 2 + 10 * 4;

// Keys that went (deleted, or the room ended) while touched: the key or
// button each drove, released at the next step as if the finger had lifted.
uint32_t s_vkGoneMask = 0;
IOVirtualKey s_vkGone[IO_VIRTUAL_KEY_MASK_BITS];

void VirtualKeys_Mark(const IOVirtualKey& k, bool touched, bool changed)
{
    uint8_t* held;
    uint8_t* pressed;
    uint8_t* released;
    int32_t at;
    IOFrameState& frame = IO_Frame();
    if (k.key != 0) {
        if (k.key < 0 || k.key >= IO_KEY_COUNT) return;
        held = frame.keyHeld, pressed = frame.keyPressed, released = frame.keyReleased;
        at = k.key;
    } else {
        if (k.button < 1 || k.button > IO_BUTTON_COUNT) return;
        held = frame.mouseHeld, pressed = frame.mousePressed, released = frame.mouseReleased;
        at = k.button - 1;
    }
    if (touched && changed) pressed[at] = 1;
    else if (touched) held[at] = 1;
    else if (changed) released[at] = 1;
}

// Whether a GUI coordinate truncates to a 32-bit integer (NaN does not).
bool VirtualKeys_InRange(float v) { return v >= -2147483648.0f && v < 2147483648.0f; }

// A slot leaving use: when a pointer was on it at the last step, what it
// drove is released at the next one, and a key added in its place starts
// untouched.
void VirtualKeys_Leave(int32_t index)
{
    IOVirtualKey& k = s_vkSlots[index];
    if (index < IO_VIRTUAL_KEY_MASK_BITS && (k.flags & IO_VIRTUAL_KEY_IN_USE) && ((s_vkPreviousMask >> index) & 1)) {
        s_vkGone[index] = k;
        s_vkGoneMask |= 1u << index;
        s_vkPreviousMask &= ~(1u << index);
    }
    k.flags = 0;
}

// Where GUI coordinates fall in the window: window = gui * scale + offset.
struct VirtualKeys_Placement {
    float scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
};

// Without a GUI size of its own (display_set_gui_size(-1, ...), or the
// maximise mode) the GUI follows the application surface or the maximise
// scales, not the back buffer: the keys are then placed by undoing the
// window-to-GUI matrix the touch test maps pointers with, so each is drawn
// over the window pixels that press it. False when a size is set in both
// directions (the keys are spread over the surface's rectangle) or the matrix
// cannot be undone.
bool VirtualKeys_PlaceThroughGUI(VirtualKeys_Placement* out)
{
    int32_t gw = 0, gh = 0;
    IO_GetGUISize(&gw, &gh);
    if (gw != -1 && gh != -1) return false;
    float m[16];
    IO_GetGUIInverse(m);
    // The touch test reads gx = x * m00 + y * m10 + m30 (and gy alike): only a
    // matrix without turn or shear gives a rectangle back.
    if (m[1] != 0.0f || m[4] != 0.0f || m[0] == 0.0f || m[5] == 0.0f) return false;
    for (const int32_t i : {0, 5, 12, 13})
        if (!std::isfinite(m[i])) return false;
    out->scaleX = 1.0f / m[0], out->scaleY = 1.0f / m[5];
    out->offsetX = -m[12] / m[0], out->offsetY = -m[13] / m[5];
    return true;
}

constexpr int32_t VK_BLEND_NORMAL = 0;

// Screen-space drawing over the window, whatever the game's drawing left on:
// the default shader, no depth test, culling, alpha test or fog, normal
// blending. The render states, matrices and the game's shader are saved and
// restored.
struct VirtualKeys_Overlay {
    float saved[3][16];
    CShader* gameShader = Shader_GetPendingBuilt();
    VirtualKeys_Overlay(int32_t w, int32_t h)
    {
        GR_Batch_Flush();
        if (gameShader) Shader_Reset();
        for (int32_t i = 0; i < 3; ++i) GR_Matrix_Get(i, saved[i]);
        RenderStateManager& states = g_RenderStateManager;
        states.PushEngineState();
        states.SetRenderState(RS_ZTEST_ENABLE, 0);
        states.SetRenderState(RS_ALPHATEST_ENABLE, 0);
        states.SetRenderState(RS_CULL_MODE, 0);
        states.SetRenderState(RS_FOG_ENABLE, 0);
        states.SetRenderState(RS_BLEND_ENABLE, 1);
        GR_SetBlendMode(VK_BLEND_NORMAL);
        float world[16], view[16], projection[16];
        Matrix_Identity(world);
        const float eye[3] = {w / 2.0f, h / 2.0f, -16000.0f};
        const float target[3] = {w / 2.0f, h / 2.0f, 0.0f};
        const float up[3] = {0.0f, 1.0f, 0.0f};
        Matrix_BuildLookAt(view, eye, target, up);
        Matrix_BuildOrtho(projection, float(w), -float(h), 1.0f, 32000.0f);
        GR_Matrix_SetViewProj(world, view, projection);
    }
    ~VirtualKeys_Overlay()
    {
        GR_Batch_Flush();
        GR_Matrix_SetViewProj(saved[MATRIX_WORLD], saved[MATRIX_VIEW], saved[MATRIX_PROJECTION]);
        g_RenderStateManager.PopEngineState(true);
        if (gameShader) {
            Shader_SetPending(gameShader);
            Shader_CommitPending();
        }
    }
};

}  // namespace

void IO_CreateVirtualKeys()
{
    IO_FreeVirtualKeys();
    s_vkSlots = new IOVirtualKey[IO_VIRTUAL_KEY_SLOTS];
    s_vkCount = IO_VIRTUAL_KEY_SLOTS;
    for (int32_t i = 0; i < s_vkCount; ++i) {
        s_vkSlots[i] = IOVirtualKey{};
        s_vkSlots[i].index = static_cast<uint16_t>(i);
    }
}

void IO_FreeVirtualKeys()
{
    delete[] s_vkSlots;
    s_vkSlots = nullptr;
    s_vkCount = 0;
    s_vkPreviousMask = 0;
    s_vkGoneMask = 0;
}

int32_t IO_VirtualKeyCount() { return s_vkCount; }

IOVirtualKey* IO_GetVirtualKey(int32_t index)
{
    return s_vkSlots && index >= 0 && index < s_vkCount ? &s_vkSlots[index] : nullptr;
}

int32_t IO_FindFreeVirtualKey()
{
    for (int32_t i = 0; i < s_vkCount; ++i)
        if (s_vkSlots[i].flags == 0) return i;
    return -1;
}

void IO_DeleteVirtualKey(int32_t index)
{
    if (IO_GetVirtualKey(index)) VirtualKeys_Leave(index);
}

void IO_ResetVirtualKeys()
{
    for (int32_t i = 0; i < s_vkCount; ++i) VirtualKeys_Leave(i);
}

void IO_UpdateVirtualKeys()
{
    if (!s_vkSlots) return;
    float m[16];
    IO_GetGUIInverse(m);
    uint32_t mask = 0;
    const int32_t tested = s_vkCount < IO_VIRTUAL_KEY_MASK_BITS ? s_vkCount : IO_VIRTUAL_KEY_MASK_BITS;
    for (const IOPointerSlot& p : g_IO.pointerCopy) {
        if (p.flags >= 0) continue;
        const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
        const float fx = x * m[0] + y * m[4] + m[12], fy = x * m[1] + y * m[5] + m[13];
        // A GUI point past the integer range lies on no key (nor does it wrap onto one).
        if (!VirtualKeys_InRange(fx) || !VirtualKeys_InRange(fy)) continue;
        const int32_t gx = static_cast<int32_t>(fx), gy = static_cast<int32_t>(fy);
        for (int32_t i = 0; i < tested; ++i) {
            const IOVirtualKey& k = s_vkSlots[i];
            if ((k.flags & IO_VIRTUAL_KEY_IN_USE) && k.left <= gx && gx < k.right && k.top <= gy && gy < k.bottom)
                mask |= 1u << i;
        }
    }
    for (int32_t i = 0; i < IO_VIRTUAL_KEY_MASK_BITS; ++i)
        if ((s_vkGoneMask >> i) & 1) VirtualKeys_Mark(s_vkGone[i], false, true);
    s_vkGoneMask = 0;
    const uint32_t changed = mask ^ s_vkPreviousMask;
    for (int32_t i = 0; i < tested; ++i) {
        if (s_vkSlots[i].flags & IO_VIRTUAL_KEY_IN_USE)
            VirtualKeys_Mark(s_vkSlots[i], (mask >> i) & 1, (changed >> i) & 1);
    }
    s_vkPreviousMask = mask;
}

void IO_DrawVirtualKeys()
{
    int32_t shown = 0;
    for (int32_t i = 0; i < s_vkCount; ++i)
        if (s_vkSlots[i].flags & IO_VIRTUAL_KEY_SHOWN) ++shown;
    if (shown == 0) return;
    const int32_t bw = g_Render.display.backBufferWidth, bh = g_Render.display.backBufferHeight;
    VirtualKeys_Overlay overlay(bw, bh);
    int32_t gw = 0, gh = 0, ax = 0, ay = 0, ar = 0, ab = 0;
    IO_GetGUISize(&gw, &gh);
    if (gw == -1) gw = bw;
    if (gh == -1) gh = bh;
    if (gw == 0 || gh == 0) return;
    IO_GetAppSurfaceRect(&ax, &ay, &ar, &ab);
    VirtualKeys_Placement place;
    if (!VirtualKeys_PlaceThroughGUI(&place)) {
        place.scaleX = float(bw - 2 * ax) / float(gw), place.scaleY = float(bh - 2 * ay) / float(gh);
        place.offsetX = float(ax), place.offsetY = float(ay);
    }
    GR_TexturedVertex* v = GR_Batch_AllocTextured(PR_TRIANGLELIST, nullptr, shown * 6);
    if (v == nullptr) return;
    for (int32_t i = 0; i < s_vkCount; ++i) {
        const IOVirtualKey& k = s_vkSlots[i];
        if (!(k.flags & IO_VIRTUAL_KEY_SHOWN)) continue;
        const float x0 = float(k.left) * place.scaleX + place.offsetX, x1 = float(k.right) * place.scaleX + place.offsetX;
        const float y0 = float(k.top) * place.scaleY + place.offsetY, y1 = float(k.bottom) * place.scaleY + place.offsetY;
        const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
        for (const auto& c : corners) *v++ = GR_TexturedVertex{0.0f, 0.0f, 0xFFFFFFFFu, c[0], c[1], 0.5f};
    }
}

void IO_SaveVirtualKeys(IBuffer* buffer)
{
    if (!buffer) return;
    const int32_t head[2] = {IO_VIRTUAL_KEY_SAVE_TAG, s_vkCount};
    buffer->WriteData(head, 2, 4);
    for (int32_t i = 0; i < s_vkCount; ++i) {
        const IOVirtualKey& k = s_vkSlots[i];
        const int16_t shorts[2] = {static_cast<int16_t>(k.flags), static_cast<int16_t>(k.index)};
        const int32_t ints[10] = {k.left, k.top, k.right, k.bottom, k.width, k.height,
                                  k.reserved[0], k.reserved[1], k.key, k.button};
        buffer->WriteData(shorts, 2, 2);
        buffer->WriteData(ints, 10, 4);
    }
}

bool IO_LoadVirtualKeys(IBuffer* buffer)
{
    if (!buffer || !s_vkSlots) return false;
    const int32_t start = buffer->Position();
    const int32_t available = buffer->UsedSize() - start;
    int32_t head[2] = {};
    if (available < 8) return false;
    buffer->ReadData(head, 2, 4);
    const int32_t count = head[1];
    if (head[0] != IO_VIRTUAL_KEY_SAVE_TAG || count < 0 || count > IO_VIRTUAL_KEY_SLOTS ||
        static_cast<int64_t>(count) * IO_VIRTUAL_KEY_SAVED_BYTES > available - 8) {
        buffer->Seek(0, start);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        int16_t shorts[2];
        int32_t ints[10];
        buffer->ReadData(shorts, 2, 2);
        buffer->ReadData(ints, 10, 4);
        IOVirtualKey& k = s_vkSlots[i];
        k.flags = static_cast<uint16_t>(shorts[0]);
        k.index = static_cast<uint16_t>(shorts[1]);
        k.left = ints[0], k.top = ints[1], k.right = ints[2], k.bottom = ints[3];
        k.width = ints[4], k.height = ints[5], k.reserved[0] = ints[6], k.reserved[1] = ints[7];
        k.key = ints[8], k.button = ints[9];
    }
    s_vkCount = count;
    // The loaded keys start untouched, as the loaded game starts with no input
    // held over: a finger resting on one presses it afresh at the next step,
    // and a loaded key in a slot touched before is not released for it.
    s_vkPreviousMask = 0;
    s_vkGoneMask = 0;
    return true;
}
