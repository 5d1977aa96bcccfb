// The application-surface built-ins: switching the surface and its draw on
// and off, and where in the window it is shown.
#include "scene/Function_ApplicationSurface.h"

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/RValue.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"
#include "window/AppSurface.h"

namespace {

// application_surface_enable(on): switching it off remembers the size, which
// the next draw with it on again takes back. Only a surface that a draw has
// in use has a size of its own: switched on and off again before one, it
// would remember the window's.
void F_ApplicationSurfaceEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    AppSurfaceState& a = g_Render.surfaces.app;
    if (a.enabled && a.inUse) {
        a.rememberedWidth = a.cachedWidth;
        a.rememberedHeight = a.cachedHeight;
    }
    a.enabled = ZBGetReal(args, 0) > 0.5;
}

void F_ApplicationSurfaceIsEnabled(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, g_Render.surfaces.app.enabled ? 1 : 0);
}

void F_ApplicationSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_Render.surfaces.app.drawEnabled = ZBGetReal(args, 0) > 0.5;
}

// [left, top, right, bottom] of the window area the application surface is shown in.
void F_ApplicationGetPosition(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    int32_t r[4] = {0, 0, 0, 0};
    AppSurface_GetPosition(&r[0], &r[1], &r[2], &r[3]);
    RefArray* a = RValue_InitArray(&result);
    Array_Resize(a, 4);
    for (int32_t i = 0; i < 4; ++i) RValue_SetReal(Array_ItemPtr(a, i), r[i]);
}

const BuiltinFunctionRow kAppSurfaceRows[] = {
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1},
    {"application_get_position", F_ApplicationGetPosition, 0},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0},
};

}  // namespace

void AppSurface_RegisterBuiltins() { Function_Attach(kAppSurfaceRows); }
