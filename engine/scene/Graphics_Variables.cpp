// The graphics values scripts read as built-in variables: the view being
// drawn and the running room's views (moving or resizing one marks the views
// changed), the application surface, the page size of fonts built at run
// time, the anti-aliasing levels and the WebGL flag.
#include "scene/Graphics_Variables.h"

#include "core/Code_Function.h"
#include "core/Variable_BuiltIn_Rows.h"
#include "objects/Room.h"
#include "render/Render_State.h"
#include "text/Font_GlyphCache.h"

namespace {

// With no room there is no view to be drawn.
bool Get_ViewCurrent(CInstance*, int32_t, RValue* r)
{
    // Without a room the stored index is not read at all, so a value left from an earlier room
    // can't reach a script.
    return BuiltIn_Real(r, g_RunRoom ? g_Render.roomViews.current : -1);
}
// Gives a pointer into the running room's own array, so a write through it changes the room
// directly. It is null when no room runs, and both generated accessors test for that.
RoomView* View(int32_t index) { return g_RunRoom ? &g_RunRoom->m_views[BuiltIn_Slot(index)] : nullptr; }

// Builds one getter and setter pair. CONVERT turns the script's value into the field's type, and
// NOROOM is what the getter gives without a room. In that case the setter drops the value but
// still returns true, and a row with MARK set raises the changed flag even then.
#define VIEW_ROW(NAME, FIELD, CONVERT, MARK, NOROOM)            \
    bool Get_View_##NAME(CInstance*, int32_t i, RValue* r)      \
    {                                                           \
        RoomView* view = View(i);                               \
        return BuiltIn_Real(r, view ? view->FIELD : NOROOM);    \
    }                                                           \
    bool Set_View_##NAME(CInstance*, int32_t i, RValue* v)      \
    {                                                           \
        if (RoomView* view = View(i)) view->FIELD = CONVERT(v); \
        if (MARK) g_Render.roomViews.changed = true;            \
        return true;                                            \
    }
// MARK is true for the rows that set a view's position, size, angle or port, and false for the
// rest. Writing 640 to view_wview[1] stores it in the width of the view at BuiltIn_Slot(1), then
// sets the changed flag. Without a room, camera reads 0 where the other rows read -1.
VIEW_ROW(visible, visible, BuiltIn_RuleB, false, -1)
VIEW_ROW(xview, x, BuiltIn_Float, true, -1)
VIEW_ROW(yview, y, BuiltIn_Float, true, -1)
VIEW_ROW(wview, width, BuiltIn_Float, true, -1)
VIEW_ROW(hview, height, BuiltIn_Float, true, -1)
VIEW_ROW(angle, angle, BuiltIn_Float, true, -1)
VIEW_ROW(xport, portX, BuiltIn_RoundInt, true, -1)
VIEW_ROW(yport, portY, BuiltIn_RoundInt, true, -1)
VIEW_ROW(wport, portWidth, BuiltIn_RoundInt, true, -1)
VIEW_ROW(hport, portHeight, BuiltIn_RoundInt, true, -1)
VIEW_ROW(hborder, hborder, BuiltIn_RoundInt, false, -1)
VIEW_ROW(vborder, vborder, BuiltIn_RoundInt, false, -1)
VIEW_ROW(hspeed, hspeed, BuiltIn_RoundInt, false, -1)
VIEW_ROW(vspeed, vspeed, BuiltIn_RoundInt, false, -1)
VIEW_ROW(object, followObject, BuiltIn_RoundInt, false, -1)
VIEW_ROW(surface_id, surfaceId, BuiltIn_RoundInt, false, -1)
VIEW_ROW(camera, cameraId, BuiltIn_RoundInt, false, 0)
#undef VIEW_ROW

bool Get_ApplicationSurface(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_Render.surfaces.appId); }
bool Get_FontTexturePageSize(CInstance*, int32_t, RValue* r)
{
    // The old contents must go first: released after the next line, it would be the new value that
    // is let go.
    RValue_Release(r);
    RValue_InitInt64(r, g_FontTexturePageSize);
    return true;
}
bool Set_FontTexturePageSize(CInstance*, int32_t, RValue* v)
{
    // Only the number is stored; this setter rebuilds nothing.
    g_FontTexturePageSize = ZBGetInt32(v, 0);
    return true;
}

bool Get_DisplayAA(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_Render.device.aaSampleSum); }
// A constant, whatever the render state.
bool Get_WebGLEnabled(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, 1); }

// Ties each script name to its accessors; a null setter marks a value with no write accessor. A
// new VIEW_ROW also needs a row here, or scripts can't reach its functions.
const BuiltinVariableRow kGraphicsVariableRows[] = {
    {"view_current", Get_ViewCurrent, nullptr},
    {"view_visible", Get_View_visible, Set_View_visible},
    {"view_xview", Get_View_xview, Set_View_xview},
    {"view_yview", Get_View_yview, Set_View_yview},
    {"view_wview", Get_View_wview, Set_View_wview},
    {"view_hview", Get_View_hview, Set_View_hview},
    {"view_xport", Get_View_xport, Set_View_xport},
    {"view_yport", Get_View_yport, Set_View_yport},
    {"view_wport", Get_View_wport, Set_View_wport},
    {"view_hport", Get_View_hport, Set_View_hport},
    {"view_angle", Get_View_angle, Set_View_angle},
    {"view_hborder", Get_View_hborder, Set_View_hborder},
    {"view_vborder", Get_View_vborder, Set_View_vborder},
    {"view_hspeed", Get_View_hspeed, Set_View_hspeed},
    {"view_vspeed", Get_View_vspeed, Set_View_vspeed},
    {"view_object", Get_View_object, Set_View_object},
    {"view_surface_id", Get_View_surface_id, Set_View_surface_id},
    {"view_camera", Get_View_camera, Set_View_camera},
    {"application_surface", Get_ApplicationSurface, nullptr},
    {"font_texture_page_size", Get_FontTexturePageSize, Set_FontTexturePageSize},
    {"display_aa", Get_DisplayAA, nullptr},
    {"webgl_enabled", Get_WebGLEnabled, nullptr},
};

}  // namespace

// Runs as the scene module's attachVariables step. The table has static storage, so pointers to
// its rows stay valid afterwards.
void Graphics_RegisterVariables() { Variable_BuiltIn_Attach(kGraphicsVariableRows); }
