#include "debug/Debug_OverlayBackend.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "debug/Debug_OverlayFlags.h"
#include "input/IO_State.h"
#include "platform/LoadSave.h"
#include "platform/Timing.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_Texture.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics_Window.h"

namespace {

// Triangle vertices the batch is asked for at once.
constexpr int32_t kOverlayChunkVertices = 3 * 2048;

class BatchSink final : public OverlayRenderSink {
public:
    void Scissor(int32_t x, int32_t y, int32_t w, int32_t h) override { GR_SetScissor(x, y, w, h); }
    void Triangles(GRTexture* texture, const GR_TexturedVertex* vertices, int32_t count) override
    {
        while (count > 0) {
            const int32_t n = std::min(count, kOverlayChunkVertices);
            GR_TexturedVertex* out = GR_Batch_AllocTextured(PR_TRIANGLELIST, texture, n);
            if (!out) return;
            std::copy(vertices, vertices + n, out);
            vertices += n;
            count -= n;
        }
    }
};

struct OverlayLibrary {
    bool initialised = false;
    bool framePending = false;
    bool shown = false;  // the overlay was drawn at the last frame end
    std::string settingsFile;  // the widget library's settings, in the save area
};
OverlayLibrary s_OverlayLibrary;

BatchSink s_OverlayBatchSink;
OverlayRenderSink* s_OverlaySink = nullptr;
GRTexture* s_OverlayFontTexture = nullptr;
int64_t s_OverlayLastTime = 0;
std::string s_OverlayClipboard;  // the text last handed to the widget library

// The widget library's clipboard is the system's, as clipboard_get_text and
// clipboard_set_text see it: the log's "Copy" and the text fields' copy and
// paste reach other programs (the library alone keeps a copy of its own).
void Overlay_SetClipboardText(void*, const char* text) { SysWindow_SetClipboardText(text); }
const char* Overlay_GetClipboardText(void*)
{
    s_OverlayClipboard = SysWindow_GetClipboardText();
    return s_OverlayClipboard.c_str();
}

struct VirtualKeyRow {
    int32_t vk;
    ImGuiKey key;
};
const VirtualKeyRow kOverlayKeys[] = {
    {0x09, ImGuiKey_Tab},       {0x25, ImGuiKey_LeftArrow}, {0x27, ImGuiKey_RightArrow}, {0x26, ImGuiKey_UpArrow},
    {0x28, ImGuiKey_DownArrow}, {0x21, ImGuiKey_PageUp},    {0x22, ImGuiKey_PageDown},   {0x24, ImGuiKey_Home},
    {0x23, ImGuiKey_End},       {0x2D, ImGuiKey_Insert},    {0x2E, ImGuiKey_Delete},     {0x08, ImGuiKey_Backspace},
    {0x20, ImGuiKey_Space},     {0x0D, ImGuiKey_Enter},     {0x1B, ImGuiKey_Escape},     {0x41, ImGuiKey_A},
    {0x43, ImGuiKey_C},         {0x56, ImGuiKey_V},         {0x58, ImGuiKey_X},          {0x59, ImGuiKey_Y},
    {0x5A, ImGuiKey_Z},
};

// Sets the back-end records on the current widget context and makes the font texture.
void Overlay_InitBackend()
{
    ImGuiIO& io = ImGui::GetIO();
    io.BackendPlatformName = "imgui_impl_TX";
    io.BackendRendererName = "imgui_impl_tx_gfx";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    for (const VirtualKeyRow& row : kOverlayKeys) io.KeyMap[row.key] = row.vk;
    io.SetClipboardTextFn = Overlay_SetClipboardText;
    io.GetClipboardTextFn = Overlay_GetClipboardText;
    io.ClipboardUserData = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    s_OverlayFontTexture = GR_Texture_CreateFromPixels(pixels, static_cast<size_t>(width) * height * 4, width, height, 6);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(s_OverlayFontTexture));
    s_OverlayLastTime = 0;
}

void Overlay_ShutdownBackend()
{
    if (s_OverlayFontTexture) GR_Texture_FreeNative(s_OverlayFontTexture);
    s_OverlayFontTexture = nullptr;
}

}  // namespace

int32_t DebugOverlay_KeyFromVirtualKey(int32_t vk)
{
    for (const VirtualKeyRow& row : kOverlayKeys) {
        if (row.vk == vk) return row.key;
    }
    return -1;
}

void DebugOverlay_Init()
{
    OverlayLibrary& l = s_OverlayLibrary;
    if (l.initialised) return;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    char path[1024];
    l.settingsFile.clear();
    if (LoadSave_SavePath(path, sizeof path, "imgui.ini") == 0 && path[0]) l.settingsFile = path;
    ImGui::GetIO().IniFilename = l.settingsFile.empty() ? nullptr : l.settingsFile.c_str();
    Overlay_InitBackend();
    l.initialised = true;
    l.framePending = false;
    l.shown = false;
}

bool DebugOverlay_IsInitialised() { return s_OverlayLibrary.initialised; }

void DebugOverlay_BeginLibraryFrame()
{
    OverlayLibrary& l = s_OverlayLibrary;
    if (!l.initialised || l.framePending) return;
    DebugOverlay_NewFrameInput(Window_GetClientWidth(), Window_GetClientHeight(), DebugOverlayScale);
    ImGui::NewFrame();
    l.framePending = true;
}

bool DebugOverlay_LibraryFramePending() { return s_OverlayLibrary.framePending; }

const ImDrawData* DebugOverlay_RenderLibraryFrame()
{
    ImGui::Render();
    s_OverlayLibrary.framePending = false;
    s_OverlayLibrary.shown = true;
    return ImGui::GetDrawData();
}

void DebugOverlay_ShutdownLibrary()
{
    OverlayLibrary& l = s_OverlayLibrary;
    if (!l.initialised) return;
    if (l.framePending) ImGui::EndFrame();
    Overlay_ShutdownBackend();
    ImGui::DestroyContext();
    l.initialised = false;
    l.framePending = false;
    l.shown = false;
}

void DebugOverlay_NewFrameInput(int32_t windowWidth, int32_t windowHeight, float scale)
{
    ImGuiIO& io = ImGui::GetIO();
    if (!(scale > 0.0f)) scale = 1.0f;
    io.DisplaySize = ImVec2(std::max(1.0f, static_cast<float>(windowWidth) / scale),
                            std::max(1.0f, static_cast<float>(windowHeight) / scale));
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    const int64_t now = Timing_Time();
    io.DeltaTime = s_OverlayLastTime > 0 && now > s_OverlayLastTime ? static_cast<float>(now - s_OverlayLastTime) / 1e6f
                                                                      : 1.0f / 60.0f;
    s_OverlayLastTime = now;

    const IORawState& raw = IO_Raw();
    for (const VirtualKeyRow& row : kOverlayKeys) io.KeysDown[row.vk] = raw.keyHeld[row.vk] != 0;
    io.KeyCtrl = raw.keyHeld[0x11] != 0;
    io.KeyShift = raw.keyHeld[0x10] != 0;
    io.KeyAlt = raw.keyHeld[0x12] != 0;
    io.KeySuper = false;
    io.MousePos = ImVec2(static_cast<float>(raw.mouseX) / scale, static_cast<float>(raw.mouseY) / scale);
    io.MouseDown[0] = raw.mouseHeld[0] != 0;  // left
    io.MouseDown[1] = raw.mouseHeld[1] != 0;  // right
    io.MouseDown[2] = raw.mouseHeld[2] != 0;  // middle
    io.MouseWheel = static_cast<float>(raw.wheelUp) - static_cast<float>(raw.wheelDown);
}

void DebugOverlay_AddInputChar(uint32_t c)
{
    if (ImGui::GetCurrentContext() && c != 0) ImGui::GetIO().AddInputCharacter(c);
}

void DebugOverlay_DropTypedChars()
{
    s_OverlayLibrary.shown = false;
    if (ImGui::GetCurrentContext()) ImGui::GetIO().ClearInputCharacters();
}

void DebugOverlay_DropCharsTypedWhileHidden()
{
    if (!s_OverlayLibrary.shown) DebugOverlay_DropTypedChars();
}

void DebugOverlay_SetRenderSink(OverlayRenderSink* sink) { s_OverlaySink = sink; }
OverlayRenderSink* DebugOverlay_GetRenderSink() { return s_OverlaySink; }

void DebugOverlay_RenderDrawData(const ImDrawData* data, OverlayRenderSink* sink)
{
    if (!data || !data->Valid) return;
    if (!sink) sink = &s_OverlayBatchSink;
    const ImVec2 scale = data->FramebufferScale;
    const float fbWidth = data->DisplaySize.x * scale.x, fbHeight = data->DisplaySize.y * scale.y;
    std::vector<GR_TexturedVertex> triangles;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            // The clip rectangle in window pixels, inside the window.
            const float x0 = std::max(0.0f, (cmd.ClipRect.x - data->DisplayPos.x) * scale.x);
            const float y0 = std::max(0.0f, (cmd.ClipRect.y - data->DisplayPos.y) * scale.y);
            const float x1 = std::min(fbWidth, (cmd.ClipRect.z - data->DisplayPos.x) * scale.x);
            const float y1 = std::min(fbHeight, (cmd.ClipRect.w - data->DisplayPos.y) * scale.y);
            if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) continue;
            const auto ix = static_cast<int32_t>(x0), iy = static_cast<int32_t>(y0);
            sink->Scissor(ix, iy, static_cast<int32_t>(std::ceil(x1)) - ix, static_cast<int32_t>(std::ceil(y1)) - iy);
            triangles.resize(cmd.ElemCount);
            for (unsigned int i = 0; i < cmd.ElemCount; ++i) {
                const ImDrawVert& v = vertices[cmd.VtxOffset + indices[cmd.IdxOffset + i]];
                triangles[i] = GR_TexturedVertex{v.uv.x, v.uv.y, v.col, (v.pos.x - data->DisplayPos.x) * scale.x,
                                                 (v.pos.y - data->DisplayPos.y) * scale.y, 0.0f};
            }
            sink->Triangles(static_cast<GRTexture*>(cmd.TextureId), triangles.data(),
                            static_cast<int32_t>(triangles.size()));
        }
    }
}
