// Where the application surface is shown in the game window (see AppSurface.h).
#include "window/AppSurface.h"

#include "render/Render_State.h"

void AppSurface_GetOffsets(int32_t* ox, int32_t* oy)
{
    *ox = *oy = 0;
    if (!g_Render.display.keepAspect || !g_Render.surfaces.app.inUse) return;
    const float sw = float(g_Render.surfaces.app.cachedWidth), sh = float(g_Render.surfaces.app.cachedHeight);
    const float bw = float(g_Render.display.backBufferWidth), bh = float(g_Render.display.backBufferHeight);
    if (sw <= 0 || sh <= 0) return;
    const float r = sw / sh;
    if (bh > bw / r) *oy = int32_t((bh - (sh / sw) * bw) * 0.5f);
    else *ox = int32_t((bw - r * bh) * 0.5f);
}

void AppSurface_GetPosition(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom)
{
    const int32_t bw = g_Render.display.backBufferWidth, bh = g_Render.display.backBufferHeight;
    int32_t ox = 0, oy = 0;
    AppSurface_GetOffsets(&ox, &oy);
    const float sw = float(g_Render.surfaces.app.cachedWidth), sh = float(g_Render.surfaces.app.cachedHeight);
    *x = *y = 0;
    *right = bw;
    *bottom = bh;
    if (oy > 0) {
        *y = oy;
        *bottom = int32_t(float(oy) + (sh / sw) * float(bw));
    } else if (ox > 0) {
        *x = ox;
        *right = int32_t(float(ox) + (sw / sh) * float(bh));
    }
}
