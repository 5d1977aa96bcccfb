// The mouse position in room coordinates through the views in use (device 0),
// as the window built-ins give it.
#include "graphics/Function_WindowViews.h"

#include "core/Code_Function.h"
#include "core/RValue.h"
#include "input/IO_Mapping.h"

namespace {

void F_WindowViewsMouseGetX(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, Input_GetMouseRoomX(0));
}

void F_WindowViewsMouseGetY(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, Input_GetMouseRoomY(0));
}

const BuiltinFunctionRow kWindowViewsFunctions[] = {
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
};

}  // namespace

void WindowViews_RegisterBuiltins() { Function_Attach(kWindowViewsFunctions); }
