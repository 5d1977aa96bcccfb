#include "debug/Debug_Overlay.h"

#include <imgui.h>

#include <cstdio>
#include <string>

#include "data/Header.h"
#include "debug/Debug_OverlayBackend.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_OverlaySync.h"
#include "debug/Debug_OverlayWindows.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Text.h"
#include "debug/Debug_Views.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Render_State.h"
#include "render/Texture_GroupStatus.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "window/Graphics_Window.h"

namespace {

int32_t s_OverlayDrawnFrames = 0;  // frames that reached DebugOverlay_Draw

struct OverlayChoice {
    const char* label;
    float value;
};

// A menu setting one value: the item of the current value is ticked, the 0.5
// item also for any value below it. The item after a clicked one shows
// unticked in that frame.
template <size_t N>
void Overlay_ChoiceMenu(const char* name, const OverlayChoice (&choices)[N], float& setting)
{
    if (!ImGui::BeginMenu(name)) return;
    bool clicked = false;
    for (const OverlayChoice& c : choices) {
        const bool ticked = !clicked && (c.value == 0.5f ? setting <= 0.5f : setting == c.value);
        clicked = ImGui::MenuItem(c.label, nullptr, ticked);
        if (clicked) setting = c.value;
    }
    ImGui::EndMenu();
}

void Overlay_MenuBar()
{
    if (!ImGui::BeginMainMenuBar()) return;
    if (ImGui::BeginMenu("Debug")) {
        for (TXDebugWindowBase* w = DebugOverlay_Windows(); w; w = w->next) {
            if (ImGui::MenuItem(w->name, nullptr, w->open)) w->open = !w->open;
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Views")) {
        for (DBGView* v : DebugView_List()) {
            ImGui::PushID(v->id);  // views may share a name, or have none
            if (ImGui::MenuItem(v->label.c_str(), nullptr, v->visible)) v->visible = !v->visible;
            ImGui::PopID();
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("System")) {
        static const OverlayChoice kScales[] = {{"x0.5", 0.5f}, {"x1", 1.0f}, {"x2", 2.0f}, {"x3", 3.0f}, {"x4", 4.0f}};
        static const OverlayChoice kAlphas[] = {{"0.5", 0.5f}, {"0.8", 0.8f}, {"1.0", 1.0f}};
        Overlay_ChoiceMenu("Scale", kScales, DebugOverlayScale);
        Overlay_ChoiceMenu("Alpha", kAlphas, DebugOverlayAlpha);
        ImGui::EndMenu();
    }
    ImGui::SameLine(ImGui::GetWindowWidth() - 400.0f);
    ImGui::Text("Tessel v%d.%d.%d.%d", 2023, 8, 2, 152);
    const std::string game = DebugOverlay_GameVersionText();
    if (!game.empty()) {
        ImGui::SameLine();
        ImGui::TextUnformatted(game.c_str());
    }
    ImGui::EndMainMenuBar();
}

// The screen-space displays (texture groups, sync group) in the debug font,
// outlined in black.
void Overlay_OutlinedText(float x, float y, const char* text, uint32_t outline, uint32_t fill, void*)
{
    DebugText_DrawOutlined(x, y, outline, fill, "%s", text);
}

float Overlay_TextWidth(const char* text, void*) { return static_cast<float>(DebugText_Width(text, -1)); }

class OverlayDebugTextDraw final : public OverlayScreenDraw {
public:
    void Text(float x, float y, const char* text, uint32_t colour) override
    {
        DebugText_DrawOutlined(x, y, 0xFF000000u, colour, "%s", text);
    }
    void Rect(float x0, float y0, float x1, float y1, uint32_t colour) override
    {
        DebugDraw_FilledRect(x0, y0, x1 - x0, y1 - y0, colour);
    }
};

// Window-pixel drawing over the finished frame: identity world, a view and
// projection of the window's size, no depth test, culling or fog, blending on.
// Ending it flushes the batch and restores the viewport, matrices, states and
// the game's shader.
class OverlayScreenPass {
public:
    OverlayScreenPass();
    ~OverlayScreenPass();
    OverlayScreenPass(const OverlayScreenPass&) = delete;
    OverlayScreenPass& operator=(const OverlayScreenPass&) = delete;

private:
    GR_ViewState m_saved = g_Render.view;
    float m_world[16], m_view[16], m_projection[16];
    CShader* m_shader = Shader_GetPendingBuilt();
};

OverlayScreenPass::OverlayScreenPass()
{
    // The game's world transform and shader stay set from frame to frame:
    // left in place, they would move the overlay off the pixels its input is
    // read at, or paint it over.
    if (m_shader) Shader_Reset();
    GR_Matrix_Get(MATRIX_WORLD, m_world);
    GR_Matrix_Get(MATRIX_VIEW, m_view);
    GR_Matrix_Get(MATRIX_PROJECTION, m_projection);
    float identity[16];
    Matrix_Identity(identity);
    GR_Matrix_Set(MATRIX_WORLD, identity);
    const int32_t w = Window_GetClientWidth(), h = Window_GetClientHeight();
    RenderStateManager& m = g_RenderStateManager;
    m.PushEngineState();
    m.SetRenderState(1, 0);   // depth test
    m.SetRenderState(8, 0);   // no culling
    m.SetRenderState(13, 0);  // fog
    m.SetRenderState(5, 0);   // alpha test
    m.SetRenderState(12, 1);  // blending
    GR_SetBlendMode(0);
    GR_SetViewport(0, 0, w, h);
    GR_SetViewProjection2D(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
}

OverlayScreenPass::~OverlayScreenPass()
{
    GR_Batch_Flush();
    GR_SetViewport(m_saved.viewportX, m_saved.viewportY, m_saved.viewportW, m_saved.viewportH);
    GR_Matrix_Set(MATRIX_WORLD, m_world);
    GR_Matrix_Set(MATRIX_VIEW, m_view);
    GR_Matrix_Set(MATRIX_PROJECTION, m_projection);
    g_RenderStateManager.PopEngineState(true);
    if (m_shader) {
        Shader_SetPending(m_shader);
        Shader_CommitPending();
    }
}

// The texture-group list and the sync-group display, over the overlay.
void Overlay_DrawScreenDisplays()
{
    if (!g_Render.device.gpu || !(DebugOverlayFlags & (DEBUG_OVERLAY_SYNC_GROUP | DEBUG_OVERLAY_TEXTURE_GROUPS))) return;
    OverlayScreenPass pass;
    const auto lineHeight = static_cast<float>(DebugFont_LineHeight());
    if (DebugOverlayFlags & DEBUG_OVERLAY_SYNC_GROUP) {
        OverlayDebugTextDraw out;
        DebugOverlay_DrawSyncGroupDisplay(out, lineHeight);
    }
    if (DebugOverlayFlags & DEBUG_OVERLAY_TEXTURE_GROUPS) {
        TextureGroupDebugText out;
        out.draw = Overlay_OutlinedText;
        out.width = Overlay_TextWidth;
        out.lineHeight = lineHeight;
        TextureGroup_DrawDebugInfo(out);
    }
}

}  // namespace

void DebugOverlay_Shutdown()
{
    // The views and references end with the pass: their targets go with the collector.
    DebugView_Reset();
    Ref_Reset();
    DebugOverlay_RestartFpsWindow();
    DebugOverlay_RestartLogWindow();
    DebugOverlay_RestartAudioWindow();
    if (!DebugOverlay_IsInitialised()) return;
    DebugOverlay_ShutdownLibrary();
    DebugFont_Free();
}

std::string DebugOverlay_GameVersionText()
{
    if (!g_GameHeader.present) return "";
    const GameOptions& o = g_GameOptions;
    char text[512];
    snprintf(text, sizeof text, " - v%d.%d.%d.%d %s", o.versionMajor, o.versionMinor, o.versionRevision,
             o.versionBuild, g_GameHeader.projectName ? g_GameHeader.projectName->c_str() : "");
    return text;
}

void DebugOverlay_Draw()
{
    // The rate is stored after the windows are drawn: the FPS window's title
    // shows the previous frame's.
    const float rate = DebugTiming_CloseFrame();
    ++s_OverlayDrawnFrames;

    if (DebugOverlay_IsInitialised() && DebugOverlayFlags != 0 && DebugOverlay_LibraryFramePending()) {
        DebugOverlay_DropCharsTypedWhileHidden();
        for (TXDebugWindowBase* w = DebugOverlay_Windows(); w; w = w->next) w->SyncFromFlags();
        Overlay_MenuBar();
        for (TXDebugWindowBase* w = DebugOverlay_Windows(); w; w = w->next) {
            if (!w->open) continue;
            w->PreDraw();
            w->Draw();
            w->PostDraw();
        }
        const ImDrawData* drawData = DebugOverlay_RenderLibraryFrame();
        OverlayRenderSink* sink = DebugOverlay_GetRenderSink();
        if (sink) {
            DebugOverlay_RenderDrawData(drawData, sink);
        } else if (g_Render.device.gpu) {
            OverlayScreenPass pass;
            DebugOverlay_RenderDrawData(drawData, nullptr);
        }
        for (TXDebugWindowBase* w = DebugOverlay_Windows(); w; w = w->next) w->SyncToFlags();
    } else {
        // What was typed while the overlay is hidden was typed into the game:
        // kept, it would go into the text field that had the keyboard when
        // the overlay closed (the console's line, a view's field and so its
        // variable) once the overlay shows again.
        DebugOverlay_DropTypedChars();
    }
    Overlay_DrawScreenDisplays();
    DebugTiming_EndFrame(rate);
}

int32_t DebugOverlay_DrawnFrames() { return s_OverlayDrawnFrames; }
