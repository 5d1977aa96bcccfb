// The room draw: views, the application surface, the GUI layer and the cursor.
#include "scene/Graphics_RoomDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/Error.h"
#include "core/VM_Trunc.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "data/Header.h"
#include "input/IO_Mapping.h"
#include "input/IO_State.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Steps.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "platform/Profiler.h"
#include "platform/Window_State.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"
#include "scene/Draw_Layers.h"
#include "scene/Graphics_Camera.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "window/AppSurface.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_ViewMapping.h"
#include "window/Graphics_Window.h"
#include "window/Graphics_WindowState.h"

bool g_InGUI = false;

namespace {

DrawRegion s_guiRegion;
// The drawing size last chosen for the window (the application surface's size
// when it is made); a room start that needs another size sets it.
int32_t s_drawSizeW = 0, s_drawSizeH = 0;

int32_t RoomDrawWidth() { return g_Render.display.backBufferWidth; }
int32_t RoomDrawHeight() { return g_Render.display.backBufferHeight; }

// The window colour, opaque.
uint32_t RoomDrawWindowColour() { return Window_GetColour() | 0xFF000000u; }

void RoomDrawClear(uint32_t colour) { GR_Clear(colour | 0xFF000000u, 1.0f, 3); }

// The farthest a view port's edge or size reaches in pixels of the target. The
// viewport adds an edge and a size (and flips y against the target's height),
// and the device holds them as floats: within 2^29 each, those sums stay in
// the int range and every value is exact, and every target lies well inside.
constexpr float kRoomDrawPortLimit = 536870912.0f;

// A view port's edge in pixels of the target: the port scaled, cut to the
// limit above (a game or a loaded save can give ports of any size).
int32_t RoomDrawPortPixels(int32_t edge, float scale)
{
    const float pixels = float(edge) * scale;
    if (pixels != pixels) return 0;  // NaN: none
    return int32_t(std::clamp(pixels, -kRoomDrawPortLimit, kRoomDrawPortLimit));
}

// The scale from the visible ports' extent to the application surface's
// side; 1 when the ports cover nothing (they draw nothing then).
float RoomDrawPortScale(int32_t side, float extent) { return extent > 0 ? float(side) / extent : 1.0f; }

// The view area of the back buffer or a room: through the default camera with
// the camera system, else the legacy view.
void RoomDrawSetArea(float x, float y, float w, float h)
{
    if (Camera_SystemOn()) Camera_SetDefaultViewArea(x, y, w, h, 0);
    else GR_SetView2D(x, y, w, h, 0);
}

// One axis of a legacy view following an instance.
float RoomDrawFollowAxis(float view, float size, int32_t border, int32_t speed, float t, int32_t roomSize)
{
    float n;
    if (size <= 2.0f * float(border)) n = t - size * 0.5f;
    else if (view > t - float(border)) n = t - float(border);
    else if (t + float(border) > view + size) n = t + float(border) - size;
    else n = view;
    n = std::max(0.0f, n);
    if (n + size > float(roomSize)) n = float(roomSize) - size;
    if (speed >= 0 && std::fabs(n - view) > float(speed)) n = n < view ? view - float(speed) : view + float(speed);
    return n;
}

void RoomDrawLegacyFollow(CRoom* room, RoomView& v)
{
    CInstance* inst = View_FindFollowTarget(v.followObject);
    if (!inst) return;
    if (inst->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(inst, true);
    const float ix = std::floor(inst->m_x), iy = std::floor(inst->m_y);
    v.x = RoomDrawFollowAxis(v.x, v.width, v.hborder, v.hspeed, ix, room->m_width);
    v.y = RoomDrawFollowAxis(v.y, v.height, v.vborder, v.vspeed, iy, room->m_height);
}

// The views of the room, drawn one after another into their ports.
void RoomDrawViews(CRoom* room)
{
    const bool cameras = Camera_SystemOn();
    if (room->m_viewClear) RoomDrawClear(RoomDrawWindowColour());
    for (int32_t i = 0; i < 8; ++i) {
        g_Render.roomViews.current = i;
        RoomView& v = room->m_views[i];
        if (!v.visible) continue;
        const float sx = g_GR_Window.views.portScaleX, sy = g_GR_Window.views.portScaleY;
        bool ownSurface = false;
        int32_t port[4];
        if (v.surfaceId != -1 && Surface_Exists(v.surfaceId)) {
            GR_Batch_Flush();
            if (cameras) g_CameraManager.SetActiveCamera(v.cameraId);
            ownSurface = Surface_SetTarget(0, v.surfaceId);
            port[0] = port[1] = 0;
            port[2] = Surface_GetWidth(v.surfaceId);
            port[3] = Surface_GetHeight(v.surfaceId);
        } else {
            port[0] = RoomDrawPortPixels(v.portX, sx);
            port[1] = RoomDrawPortPixels(v.portY, sy);
            port[2] = RoomDrawPortPixels(v.portWidth, sx);
            port[3] = RoomDrawPortPixels(v.portHeight, sy);
        }
        GR_SetViewport(port[0], port[1], port[2], port[3]);
        if (cameras) {
            g_CameraManager.SetActiveCamera(v.cameraId);
            if (CCamera* c = g_CameraManager.GetActiveCamera()) {
                // (A begin script may destroy the camera it runs for.)
                bool gone = false;
                c->RunBeginScript(&gone);
                if (!gone) c->ApplyMatrices();
            }
        } else {
            GR_SetView2D(v.x, v.y, v.width, v.height, v.angle);
        }
        DrawRegion region;
        RoomDraw_CurrentRegion(&region);
        DrawTheRoom(region);
        if (cameras) {
            g_CameraManager.SetActiveCamera(v.cameraId);
            if (CCamera* c = g_CameraManager.GetActiveCamera()) c->RunEndScript();
            g_CameraManager.SetActiveCamera(-1);
        }
        if (ownSurface) {
            Surface_ResetTarget();
            // The target's pop gives back the camera that was active when the
            // view's surface was set, the view's own: no view is drawn now.
            if (cameras) g_CameraManager.SetActiveCamera(-1);
        }
        g_GR_Window.views.portScaleX = sx;
        g_GR_Window.views.portScaleY = sy;
    }
    // Post-Draw and the GUI events run outside the view loop: they read view 0.
    g_Render.roomViews.current = 0;
    GR_Batch_Flush();
}

void RoomDrawWithoutViews(CRoom* room)
{
    g_Render.roomViews.current = 0;
    GR_Batch_Flush();
    GR_SetViewport(0, 0, g_Render.surfaces.app.cachedWidth, g_Render.surfaces.app.cachedHeight);
    const float w = float(room->m_width), h = float(room->m_height);
    if (Camera_SystemOn()) {
        Camera_SetDefaultViewArea(0, 0, w, h, 0);
        if (CCamera* c = g_CameraManager.GetActiveCamera()) {
            bool gone = false;
            c->RunBeginScript(&gone);
            if (!gone) c->ApplyMatrices();
        }
    } else {
        GR_SetView2D(0, 0, w, h, 0);
    }
    DrawRegion region;
    RoomDraw_CurrentRegion(&region);
    DrawTheRoom(region);
    if (Camera_SystemOn()) {
        CCamera* c = g_DefaultCameraId >= 0 ? g_CameraManager.GetCamera(g_DefaultCameraId) : nullptr;
        if (!c) c = g_CameraManager.GetFallbackCamera();
        if (c) c->RunEndScript();
        g_CameraManager.SetActiveCamera(-1);
    }
}

// A GUI region edge in whole units, cut to what an int holds: a GUI scale
// near 0 or an offset far out (display_set_gui_maximize takes any) puts the
// window's edges past that range; no number at all gives 0.
float RoomDrawGUIEdge(float edge) { return float(VM_TruncHeld32(edge)); }

void RoomDrawGUIRegion(float sx, float sy, float ox, float oy)
{
    const float w = float(RoomDrawWidth()), h = float(RoomDrawHeight());
    s_guiRegion.left = RoomDrawGUIEdge(std::floor((-w / 2 - ox) / sx));
    s_guiRegion.right = RoomDrawGUIEdge(std::ceil((w / 2 - ox) / sx));
    s_guiRegion.top = RoomDrawGUIEdge(std::floor((-h / 2 - oy) / sy));
    s_guiRegion.bottom = RoomDrawGUIEdge(std::ceil((h / 2 - oy) / sy));
}

// Projection and view of the GUI layer, and its region.
void RoomDrawSetGUIView()
{
    const int32_t w = RoomDrawWidth(), h = RoomDrawHeight();
    GR_SetViewport(0, 0, w, h);
    float projection[16], view[16], inverse[16], sx = 1, sy = 1, ox = 0, oy = 0;
    Matrix_BuildOrtho(projection, float(w), -(float(g_Render.projection.flipY) * float(h)), 1.0f, 32000.0f);
    GR_Matrix_Set(MATRIX_PROJECTION, projection);
    Display_ComputeGUITransform(view, inverse, &sx, &sy, &ox, &oy);
    GR_Matrix_Set(MATRIX_VIEW, view);
    g_Render.view.cameraIs2D = true;
    RoomDrawGUIRegion(sx, sy, ox, oy);
    Draw_SetCurrentRegion(s_guiRegion);
}

void RoomDrawCursor()
{
    CSprite* sprite = Sprite_Exists(g_GlobalGame.cursorSprite) ? Sprite_Data(g_GlobalGame.cursorSprite) : nullptr;
    if (!sprite) return;
    float view[16];
    Matrix_Identity(view);
    view[12] = -float(RoomDrawWidth()) / 2;
    view[13] = -float(RoomDrawHeight()) / 2;
    view[14] = 16000.0f;
    GR_Matrix_Set(MATRIX_VIEW, view);
    const bool culling = g_Render.draw.cullingDisabled;
    g_Render.draw.cullingDisabled = true;
    const IOFrameState& input = IO_Frame();
    sprite->Draw(float(g_DrawStepCounter), float(input.deviceX[0]), float(input.deviceY[0]), 1, 1, 0, 0xFFFFFF, 1);
    g_Render.draw.cullingDisabled = culling;
}

// Where a surface of sw x sh is drawn in w x h: left, top, right, bottom (with
// keep-aspect, centred between bars).
void AppSurfaceFit(float sw, float sh, int32_t w, int32_t h, bool keepAspect, float r[4])
{
    r[0] = r[1] = 0;
    r[2] = float(w);
    r[3] = float(h);
    if (!keepAspect) return;
    const float fittedH = float(w) * sh / sw;
    if (float(h) > fittedH) {
        r[1] = (float(h) - fittedH) * 0.5f;
        r[3] = r[1] + fittedH;
    } else if (fittedH > float(h)) {
        const float fittedW = float(h) * sw / sh;
        r[0] = (float(w) - fittedW) * 0.5f;
        r[2] = r[0] + fittedW;
    }
}

// Whether the application surface, drawn into the window after Post-Draw,
// replaces every pixel the window's clear would have set: it is drawn, covers
// the whole area with all colour channels written (its draw turns blending
// off), and no Post-Draw can draw beneath it.
bool AppSurfaceCoversWindow(int32_t w, int32_t h)
{
    const int32_t id = g_Render.surfaces.appId;
    if (!g_Render.surfaces.app.drawEnabled || Surface_GetTextureId(id) < 0) return false;
    const float sw = float(Surface_GetWidth(id)), sh = float(Surface_GetHeight(id));
    if (sw <= 0 || sh <= 0) return false;
    float r[4];
    AppSurfaceFit(sw, sh, w, h, g_Render.display.keepAspect, r);
    if (r[0] != 0 || r[1] != 0 || r[2] != float(w) || r[3] != float(h)) return false;
    if (g_RenderStateManager.GetRenderState(24) != 15) return false;
    return !Draw_EventMayDraw(EVENT_DRAW, DRAW_POST);
}

// The application surface at the start of the draw: made, resized or freed.
// No size yet (before the first draw): the game's window size, else w x h.
void RoomDrawDefaultAppSurfaceSize(AppSurfaceState& a, int32_t w, int32_t h)
{
    if (a.cachedWidth > 0 && a.cachedHeight > 0) return;
    a.cachedWidth = g_GameHeader.windowWidth > 0 ? int32_t(g_GameHeader.windowWidth) : w;
    a.cachedHeight = g_GameHeader.windowHeight > 0 ? int32_t(g_GameHeader.windowHeight) : h;
}

void RoomDrawPrepareAppSurface(int32_t w, int32_t h)
{
    AppSurfaceState& a = g_Render.surfaces.app;
    int32_t& id = g_Render.surfaces.appId;
    RoomDrawDefaultAppSurfaceSize(a, w, h);
    if (a.enabled) {
        if (!a.inUse) {
            a.cachedWidth = a.rememberedWidth;
            a.cachedHeight = a.rememberedHeight;
        }
        // Switched off before the first draw, it remembered no size: it comes
        // back at the game's window size.
        RoomDrawDefaultAppSurfaceSize(a, w, h);
        if (id < 0 || !Surface_Exists(id)) {
            id = Surface_Create(a.cachedWidth, a.cachedHeight, -1, 6);
            if (id >= 0) {
                // The record keeps the size it was made with.
                a.cachedWidth = Surface_Get(id)->width;
                a.cachedHeight = Surface_Get(id)->height;
                s_drawSizeW = a.cachedWidth;
                s_drawSizeH = a.cachedHeight;
                // The window returns to this size when it leaves full screen.
                g_Render.display.windowedWidth = a.cachedWidth;
                g_Render.display.windowedHeight = a.cachedHeight;
            }
        }
        if (a.resizePending && id >= 0) {
            a.resizePending = false;
            // The resize records the size the surface has (the old one when
            // it is refused, 1 x 1 when its target cannot be made).
            Surface_Resize(id, a.pendingWidth, a.pendingHeight);
        }
    } else {
        a.cachedWidth = w;
        a.cachedHeight = h;
        if (id >= 0 && Surface_Exists(id)) Surface_Free(id, true);
        id = APP_SURFACE_NONE;
    }
    a.inUse = a.enabled;
}

void RoomDrawAppSurfaceRect(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom)
{
    AppSurface_GetPosition(x, y, right, bottom);
}

// Where the application surface is shown in the window (screen saves); the
// rectangle given (the client area) stays when there is no such surface.
bool RoomDrawAppSurfacePosition(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    if (g_Render.surfaces.app.inUse && Surface_Exists(g_Render.surfaces.appId))
        AppSurface_GetPosition(left, top, right, bottom);
    return true;
}

// During the GUI events, the GUI view back (the surface stack emptied).
bool RoomDrawRestoreGUI()
{
    if (!g_InGUI) return false;
    RoomDrawSetGUIView();
    return true;
}

// Outside-view events: a view camera's corners in the room.
bool RoomDrawCameraCorners(int32_t cameraId, float corners[4][2])
{
    CCamera* c = g_CameraManager.GetCamera(cameraId);
    if (!c) return false;
    if (c->dirty) {
        c->Update();
        // Its update script may have destroyed it.
        if (g_CameraManager.GetCamera(cameraId) != c) return false;
    }
    const float clip[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const float* m = c->invViewProjMat;
    for (int k = 0; k < 4; ++k) {
        const float x = clip[k][0], y = clip[k][1];
        const float w = x * m[3] + y * m[7] + m[15];
        const float d = w != 0.0f ? w : 1.0f;
        corners[k][0] = (x * m[0] + y * m[4] + m[12]) / d;
        corners[k][1] = (x * m[1] + y * m[5] + m[13]) / d;
    }
    return true;
}

}  // namespace

bool RoomDraw_AppSurfaceSize(int32_t* width, int32_t* height)
{
    if (g_Render.surfaces.appId < 0) return false;
    *width = g_Render.surfaces.app.cachedWidth;
    *height = g_Render.surfaces.app.cachedHeight;
    return true;
}

void RoomDraw_CurrentRegion(DrawRegion* region)
{
    const float* b = g_Render.view.bounds;
    region->left = b[0];
    region->top = b[1];
    region->right = b[2];
    region->bottom = b[3];
}

void DrawRoom()
{
    PROFILER_SCOPE(DrawRoom);
    CRoom* room = g_RunRoom;
    const int32_t w = RoomDrawWidth(), h = RoomDrawHeight();
    RoomDrawPrepareAppSurface(w, h);
    const bool appSurface = g_Render.surfaces.app.inUse && g_Render.surfaces.appId >= 0;

    GR_SetViewport(0, 0, w, h);
    RoomDrawSetArea(0, 0, float(w), float(h));
    g_GR_Window.views.portScaleX = g_GR_Window.views.portScaleY = 1.0f;
    DrawRegion region;
    region.right = float(w);
    region.bottom = float(h);

    const bool clearDisplay = room ? room->m_clearDisplay : true;
    if (!clearDisplay) {  // the last frame shows through
        GR_Batch_Flush();
        GR_Frame_UseTexture();
    }
    bool deferredClear = false;
    if (!Perform_PreDrawEvent(region, EVENT_DRAW, DRAW_PRE, clearDisplay) && clearDisplay) {
        if (appSurface) deferredClear = true;
        else RoomDrawClear(RoomDrawWindowColour());
    }

    const bool appTarget = appSurface && Surface_SetTarget(0, g_Render.surfaces.appId);
    View_UpdateAll();
    if (room) {
        if (room->m_viewsEnabled) RoomDrawViews(room);
        else RoomDrawWithoutViews(room);
    }
    if (appTarget) Surface_ResetTarget();

    GR_SetViewport(0, 0, w, h);
    GR_SetView2D(0, 0, float(w), float(h), 0);
    const float savedSX = g_GR_Window.views.portScaleX, savedSY = g_GR_Window.views.portScaleY;
    g_GR_Window.views.portScaleX = g_GR_Window.views.portScaleY = 1.0f;
    // A clear the application surface wholly overdraws is left out.
    if (deferredClear && !AppSurfaceCoversWindow(w, h)) RoomDrawClear(RoomDrawWindowColour());
    Perform_DrawEvent(region, EVENT_DRAW, DRAW_POST);
    UpdateActiveLists();

    if (Surface_StackDepth() != 0) {
        Error_Report("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
        // The leftover frames are popped so that the next frame has its GUI again.
        Surface_PopAll();
        g_GR_Window.views.portScaleX = savedSX;
        g_GR_Window.views.portScaleY = savedSY;
        g_Render.roomViews.current = 0;
        return;
    }
    g_GR_Window.views.portScaleX = savedSX;
    g_GR_Window.views.portScaleY = savedSY;
    if (Camera_SystemOn()) GR_SetDepth(0);
    if (g_Render.surfaces.app.drawEnabled && appSurface)
        AppSurface_DrawToScreen(g_Render.surfaces.appId, 0, 0, w, h, g_Render.display.keepAspect, true);

    g_InGUI = true;
    RoomDrawSetGUIView();
    Perform_DrawEvent(s_guiRegion, EVENT_DRAW, DRAW_GUI_BEGIN);
    UpdateActiveLists();
    Perform_DrawEvent(s_guiRegion, EVENT_DRAW, DRAW_GUI);
    UpdateActiveLists();
    Perform_DrawEvent(s_guiRegion, EVENT_DRAW, DRAW_GUI_END);
    UpdateActiveLists();
    g_InGUI = false;

    RoomDrawCursor();
    g_Render.roomViews.current = 0;
}

void View_UpdateAll()
{
    CRoom* room = g_RunRoom;
    if (!room) return;
    if (!room->m_viewsEnabled) {
        for (int32_t i = 0; i < 8; ++i) View_ClearPort(i);
        return;
    }
    for (int32_t i = 0; i < 8; ++i) {
        RoomView& v = room->m_views[i];
        if (!v.visible) continue;
        if (Camera_SystemOn()) {
            g_Render.roomViews.current = i;
            if (v.cameraId != -1)
                if (CCamera* c = g_CameraManager.GetCamera(v.cameraId)) c->Update();
            g_Render.roomViews.current = 0;
        } else {
            RoomDrawLegacyFollow(room, v);
        }
    }
    float left = 999999, top = 999999, right = -999999, bottom = -999999;
    for (int32_t i = 0; i < 8; ++i) {
        const RoomView& v = room->m_views[i];
        View_ClearPort(i);
        if (!v.visible) continue;
        View_SetPort(i, float(v.portX), float(v.portY), float(v.portWidth), float(v.portHeight), v.x, v.y, v.width,
                     v.height, v.angle, v.surfaceId, v.cameraId);
        left = std::min(left, float(v.portX));
        top = std::min(top, float(v.portY));
        right = std::max(right, float(v.portX) + float(v.portWidth));
        bottom = std::max(bottom, float(v.portY) + float(v.portHeight));
    }
    g_GR_Window.views.portScaleX = RoomDrawPortScale(g_Render.surfaces.app.cachedWidth, right - left);
    g_GR_Window.views.portScaleY = RoomDrawPortScale(g_Render.surfaces.app.cachedHeight, bottom - top);
}

void AppSurface_UpdateSize()
{
    const CRoom* room = g_RunRoom;
    if (!room) return;
    int32_t w = 8, h = 8;
    if (room->m_viewsEnabled) {
        for (const RoomView& v : room->m_views) {
            if (!v.visible) continue;
            // Ports past the int range (a save or view_set_wport can give them) are cut to it.
            w = static_cast<int32_t>(std::clamp<int64_t>(int64_t{v.portX} + v.portWidth, w, INT32_MAX));
            h = static_cast<int32_t>(std::clamp<int64_t>(int64_t{v.portY} + v.portHeight, h, INT32_MAX));
        }
    } else {
        w = room->m_width;
        h = room->m_height;
    }
    w = std::min(w, g_SharedRunnerBlock.clientWidth);
    h = std::min(h, g_SharedRunnerBlock.clientHeight);
    // The application surface takes the ports' size (so the GUI space is the
    // ports' too); the next draw applies it, after making the surface at the
    // window size of the game's header where it does not exist yet.
    AppSurfaceState& a = g_Render.surfaces.app;
    if (w > 0 && h > 0 && (a.resizePending || w != a.cachedWidth || h != a.cachedHeight)) {
        a.resizePending = w != a.cachedWidth || h != a.cachedHeight;
        a.pendingWidth = w;
        a.pendingHeight = h;
    }
    if (w != s_drawSizeW || h != s_drawSizeH) {
        s_drawSizeW = w;
        s_drawSizeH = h;
        GR_SetDisplaySize(w, h);
    }
}

void AppSurface_DrawToScreen(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, bool keepAspect, bool setStates)
{
    GR_Batch_Flush();
    if (Surface_GetTextureId(id) < 0) return;
    const float sw = float(Surface_GetWidth(id)), sh = float(Surface_GetHeight(id));
    if (sw <= 0 || sh <= 0) return;
    RenderStateManager& rs = g_RenderStateManager;
    const GR_UserShader* shader = g_Render.shaders.current;
    if (setStates) {
        rs.PushEngineState();
        for (int32_t state : {8, 1, 21, 13, 12, 5, 25}) rs.SetRenderState(state, 0);
        GR_Batch_SetShader(nullptr);
    }
    float r[4];
    AppSurfaceFit(sw, sh, w, h, keepAspect, r);
    // Shown 1:1 at the origin with blending off and all channels written (and
    // no Post-Draw that could have narrowed the scissor), the draw is a copy
    // of the surface's pixels: copied, not drawn.
    const bool copy = setStates && x == 0 && y == 0 && float(w) == sw && float(h) == sh && r[0] == 0 && r[1] == 0 &&
                      r[2] == sw && r[3] == sh && rs.GetRenderState(24) == 15 &&
                      !Draw_EventMayDraw(EVENT_DRAW, DRAW_POST);
    if (!copy || !Surface_CopyToTarget(id))
        Surface_DrawStretched(id, float(x) + r[0], float(y) + r[1], r[2] - r[0], r[3] - r[1], 0xFFFFFF, 1.0f);
    GR_Batch_Flush();
    if (setStates) {
        rs.PopEngineState(false);
        rs.DirtyAll();
        GR_Batch_SetShader(shader);
    }
}

void Display_ComputeGUITransform(float* view, float* inverse, float* xScale, float* yScale, float* xOffset, float* yOffset)
{
    const float w = float(RoomDrawWidth()), h = float(RoomDrawHeight());
    const GUISettings& g = g_IO.gui;
    const bool app = g_Render.surfaces.appId >= 0 && g_Render.surfaces.app.inUse;
    float guiW = float(g.width >= 0 ? g.width : (app ? g_Render.surfaces.app.cachedWidth : int32_t(w)));
    float guiH = float(g.height >= 0 ? g.height : (app ? g_Render.surfaces.app.cachedHeight : int32_t(h)));
    int32_t left = 0, top = 0, right = int32_t(w), bottom = int32_t(h);
    AppSurface_GetPosition(&left, &top, &right, &bottom);
    float sx, sy, ox, oy;
    if (g.maximise) {
        // An offset of no finite number (display_set_gui_maximize takes
        // any) is none: it would make every GUI position and draw NaN.
        const auto given = [](float o) { return o != GUI_OFFSET_NOT_SET && std::isfinite(o) ? o : 0.0f; };
        ox = -std::floor(w * 0.5f) + given(g.xOffset);
        oy = -std::floor(h * 0.5f) + given(g.yOffset);
        sx = g.xScale;
        sy = g.yScale;
    } else {
        sx = guiW > 0 ? float(right - left) / guiW : 1.0f;
        sy = guiH > 0 ? float(bottom - top) / guiH : 1.0f;
        ox = -float(right - left) * 0.5f;
        oy = -float(bottom - top) * 0.5f;
    }
    // A window of no size (nothing shown yet) maps one to one, and so do
    // scales of no positive finite number (an infinite one would put every
    // GUI position at 0 and every GUI draw nowhere).
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy) || w <= 0 || h <= 0) {
        sx = sy = 1;
        ox = -w * 0.5f;
        oy = -h * 0.5f;
    }
    Matrix_Identity(view);
    view[0] = sx;
    view[5] = sy;
    view[12] = ox;
    view[13] = oy;
    view[14] = 16000.0f;
    Matrix_Identity(inverse);
    inverse[0] = 1.0f / sx;
    inverse[5] = 1.0f / sy;
    inverse[12] = -(w * 0.5f + ox) / sx;
    inverse[13] = -(h * 0.5f + oy) / sy;
    inverse[14] = -1.0f;
    *xScale = sx;
    *yScale = sy;
    *xOffset = ox;
    *yOffset = oy;
}

void Display_UpdateGUIMatrix()
{
    if (!g_InGUI) return;
    float view[16], inverse[16], sx, sy, ox, oy;
    Display_ComputeGUITransform(view, inverse, &sx, &sy, &ox, &oy);
    GR_Matrix_Set(MATRIX_VIEW, view);
    RoomDrawGUIRegion(sx, sy, ox, oy);
    Draw_SetCurrentRegion(s_guiRegion);
}

void Display_RestoreGUIView() { RoomDrawSetGUIView(); }

void Display_GetGUIInverse(float* m16)
{
    float view[16], sx, sy, ox, oy;
    Display_ComputeGUITransform(view, m16, &sx, &sy, &ox, &oy);
}

void RoomDraw_Register()
{
    g_pViewCameraCorners = RoomDrawCameraCorners;
    g_IOMappingHooks.roomX = View_MouseRoomX;
    g_IOMappingHooks.roomY = View_MouseRoomY;
    g_IOMappingHooks.appSurfaceRect = RoomDrawAppSurfaceRect;
    g_IOMappingHooks.guiInverse = Display_GetGUIInverse;
    g_SurfaceViewHooks.restoreGUI = RoomDrawRestoreGUI;
    g_pAppSurfacePosition = RoomDrawAppSurfacePosition;
    GR_SetPixelViewQuery(View_PixelQuery);
}
