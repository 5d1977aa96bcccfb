// Window points to room and view coordinates (see Input_WindowMapping.h).
#include "window/Input_WindowMapping.h"

#include <cmath>
#include <cstdint>

#include "objects/Room.h"
#include "platform/Window_State.h"
#include "render/Render_State.h"
#include "window/AppSurface.h"

// Turns window points into room coordinates in stages: the application surface's offset comes off,
// the rest is scaled to surface pixels, the view's port is subtracted, and the remainder goes
// through the camera's inverse matrix or the view's rectangle and angle. Both searches walk the
// view table from the highest index down and stop at the first view that contains the point.
ViewCameraHooks g_ViewCameraHooks;

namespace {

bool MappingCamerasOn() { return g_ViewCameraHooks.systemOn && g_ViewCameraHooks.systemOn(); }

bool MappingCameraMatrices(int32_t camera, float* invViewProj, float* viewProj)
{
    return g_ViewCameraHooks.matrices && g_ViewCameraHooks.matrices(camera, invViewProj, viewProj);
}

// Float to int32 toward zero, clamped (a degenerate window gives huge values).
int32_t MappingToInt(double v)
{
    // NaN is the one value unequal to itself. The range tests below are false for it, and the cast
    // would then be undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

// A window coordinate less the surface's offset, in 64 bits: a recorded run
// may restore a device position at the end of the range.
float MappingFromOffset(int32_t v, int32_t offset) { return float(int64_t(v) - offset); }

// size / extent; without a window (or one of no size) it maps one to one.
float MappingRatio(float size, int32_t extent)
{
    return g_WindowState.created && extent > 0 ? size / float(extent) : 1.0f;
}

// The surface position of a window point (float arithmetic, truncated), before
// the port is subtracted.
void MappingSurfacePos(int32_t wx, int32_t wy, float* sx, float* sy)
{
    int32_t ox = 0, oy = 0;
    AppSurface_GetOffsets(&ox, &oy);
    const float sw = float(g_Render.surfaces.app.cachedWidth), sh = float(g_Render.surfaces.app.cachedHeight);
    // The offset is taken off both sides. A client 1000 wide with offset 100 leaves 800, so a
    // surface 400 wide gives 0.5 at port scale 1, and x 300 lands on (300 - 100) * 0.5 = 100.
    const float kx = MappingRatio(sw, g_SharedRunnerBlock.clientWidth - 2 * ox) / g_GR_Window.views.portScaleX;
    const float ky = MappingRatio(sh, g_SharedRunnerBlock.clientHeight - 2 * oy) / g_GR_Window.views.portScaleY;
    *sx = float(MappingToInt(MappingFromOffset(wx, ox) * kx));
    *sy = float(MappingToInt(MappingFromOffset(wy, oy) * ky));
}

bool MappingQualifies(int32_t i)
{
    const CRoom* room = g_RunRoom;
    // The searches start at 31, so the limit of 8 must be tested before the room's views are
    // indexed.
    return room && i < 8 && g_GR_Window.views.table[i].visible && room->m_views[i].visible &&
           room->m_views[i].surfaceId == -1;
}

// Whether the point lies in view n (the containment test of the search).
bool MappingContains(int32_t n, int32_t wx, int32_t wy, int32_t rx, int32_t ry)
{
    const CViewEntry& e = g_GR_Window.views.table[n];
    if (MappingCamerasOn()) {
        float sx = 0, sy = 0;
        MappingSurfacePos(wx, wy, &sx, &sy);
        // With cameras the point is tested on the surface against the port. Left and top edges
        // count as inside, right and bottom do not, so ports that share an edge do not both claim
        // it.
        return e.portX <= sx && sx < e.portX + e.portW && e.portY <= sy && sy < e.portY + e.portH;
    }
    return e.viewX <= float(rx) && float(rx) < e.viewX + e.viewW && e.viewY <= float(ry) && float(ry) < e.viewY + e.viewH;
}

}  // namespace

void Input_WindowToViewCoords(int32_t v, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry)
{
    if (v < 0 || v >= VIEW_TABLE_SIZE) return;
    const CViewEntry& e = g_GR_Window.views.table[v];
    // An empty port would divide by zero below.
    if (!e.visible || e.portW == 0 || e.portH == 0) return;
    float sx = 0, sy = 0;
    MappingSurfacePos(wx, wy, &sx, &sy);
    sx -= std::trunc(e.portX);
    sy -= std::trunc(e.portY);
    if (MappingCamerasOn()) {
        float m[16];
        if (!MappingCameraMatrices(e.cameraId, m, nullptr)) {
            *rx = MappingToInt(sx);
            *ry = MappingToInt(sy);
            return;
        }
        // Port position to the range -1 to 1: in a port 400 wide, 100 gives -0.5. The 0.5 added
        // below makes the truncation round, 10.6 giving 11.
        const float nx = sx / e.portW * 2.0f - 1.0f, ny = sy / e.portH * 2.0f - 1.0f;
        *rx = MappingToInt(m[0] * nx + m[4] * ny + m[12] + 0.5f);
        *ry = MappingToInt(m[1] * nx + m[5] * ny + m[13] + 0.5f);
        return;
    }
    const float u = sx * e.viewW / e.portW, w = sy * e.viewH / e.portH;
    if (std::fabs(e.angle) < 0.0001f) {
        *rx = MappingToInt(std::nearbyint(e.viewX + u));
        *ry = MappingToInt(std::nearbyint(e.viewY + w));
        return;
    }
    const double a = double(-e.angle * 3.14159265f / 180.0f);
    // The turn is about the view's centre, so offsets are taken from there. At angle 90, a point
    // 10 right of the centre lands 10 below it.
    const double f = double(u) - double(e.viewW) / 2, g = double(w) - double(e.viewH) / 2;
    const double cx = double(e.viewX) + double(e.viewW) / 2, cy = double(e.viewY) + double(e.viewH) / 2;
    *rx = MappingToInt(std::nearbyint(cx + std::cos(a) * f + std::sin(a) * g));
    *ry = MappingToInt(std::nearbyint(cy - std::sin(a) * f + std::cos(a) * g));
}

void Input_WindowToRoom(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry)
{
    int32_t ox = 0, oy = 0;
    AppSurface_GetOffsets(&ox, &oy);
    const CRoom* room = g_RunRoom;
    bool any = false;
    for (int32_t n = VIEW_TABLE_SIZE - 1; n >= 0; --n) {
        if (!MappingQualifies(n)) continue;
        any = true;
        Input_WindowToViewCoords(n, wx, wy, rx, ry);
        if (MappingContains(n, wx, wy, *rx, *ry)) return;
    }
    // No view held the point, so the outputs keep the last mapping made, that of the lowest
    // qualifying index with a port.
    if (any) return;
    float kx = 1, ky = 1;
    if (room) {
        // With no qualifying view the whole room is stretched over the shown area: a room 800 wide
        // across 400 pixels gives 2.
        kx = MappingRatio(float(room->m_width), g_SharedRunnerBlock.clientWidth - 2 * ox);
        ky = MappingRatio(float(room->m_height), g_SharedRunnerBlock.clientHeight - 2 * oy);
    }
    *rx = MappingToInt(MappingFromOffset(wx, ox) * kx);
    *ry = MappingToInt(MappingFromOffset(wy, oy) * ky);
}

int32_t Input_FindViewAtPoint(int32_t wx, int32_t wy)
{
    for (int32_t n = VIEW_TABLE_SIZE - 1; n >= 0; --n) {
        if (!MappingQualifies(n)) continue;
        int32_t rx = wx, ry = wy;
        Input_WindowToViewCoords(n, wx, wy, &rx, &ry);
        if (MappingContains(n, wx, wy, rx, ry)) return n;
    }
    return -1;
}
