// Where the application surface is shown in the game window (see AppSurface.h).
#include "window/AppSurface.h"

#include "render/Render_State.h"

namespace {

// Which bars the letterbox has: none, above and below, or left and right.
enum class AppSurfaceBars { None, AboveBelow, LeftRight };

// The letterbox's bars and offsets. The bars are there whenever the aspect is
// kept and differs, also when they are less than a pixel (the offset 0).
AppSurfaceBars AppSurfaceLetterbox(int32_t* ox, int32_t* oy)
{
    *ox = *oy = 0;
    if (!g_Render.display.keepAspect || !g_Render.surfaces.app.inUse) return AppSurfaceBars::None;
    const float sw = float(g_Render.surfaces.app.cachedWidth), sh = float(g_Render.surfaces.app.cachedHeight);
    const float bw = float(g_Render.display.backBufferWidth), bh = float(g_Render.display.backBufferHeight);
    if (sw <= 0 || sh <= 0) return AppSurfaceBars::None;
    const float r = sw / sh;
    if (bh > bw / r) {
        *oy = int32_t((bh - (sh / sw) * bw) * 0.5f);
        return AppSurfaceBars::AboveBelow;
    }
    *ox = int32_t((bw - r * bh) * 0.5f);
    return AppSurfaceBars::LeftRight;
}

}  // namespace

void AppSurface_GetOffsets(int32_t* ox, int32_t* oy) { AppSurfaceLetterbox(ox, oy); }

void AppSurface_GetPosition(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom)
{
    const int32_t bw = g_Render.display.backBufferWidth, bh = g_Render.display.backBufferHeight;
    int32_t ox = 0, oy = 0;
    const AppSurfaceBars bars = AppSurfaceLetterbox(&ox, &oy);
    // The surface's side across the window, truncated, in whole numbers: in
    // floats a surface of the window's own shape could end a pixel short.
    const int64_t sw = g_Render.surfaces.app.cachedWidth, sh = g_Render.surfaces.app.cachedHeight;
    *x = *y = 0;
    *right = bw;
    *bottom = bh;
    if (bars == AppSurfaceBars::AboveBelow) {
        *y = oy;
        *bottom = int32_t(oy + sh * bw / sw);
    } else if (bars == AppSurfaceBars::LeftRight) {
        *x = ox;
        *right = int32_t(ox + sw * bh / sh);
    }
}
