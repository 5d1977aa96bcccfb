// window_views_mouse_get_x / _y give the mouse of device 0 in room coordinates.
#include "Builtins.h"
#include "core/Builtin_Names.h"
#include "input/IO_Mapping.h"
#include "input/IO_Main.h"

namespace {

// Plants a position for device 0 in the shared input frame, checks that both built-ins return what
// the input functions compute from it, and then puts the old position back.
TEST(WindowViews, MouseInRoomCoordinatesOfDeviceZero)
{
    if (Function_FindBuiltin("window_views_mouse_get_x") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    const int32_t savedX = g_IOFrame.deviceX[0], savedY = g_IOFrame.deviceY[0];
    g_IOFrame.deviceX[0] = 17;
    g_IOFrame.deviceY[0] = 29;
    EXPECT_EQ(CallBuiltin("window_views_mouse_get_x", {}).val, Input_GetMouseRoomX(0));
    EXPECT_EQ(CallBuiltin("window_views_mouse_get_y", {}).val, Input_GetMouseRoomY(0));
    // This needs a state without a current room, where the window position passes through
    // unscaled.
    EXPECT_EQ(CallBuiltin("window_views_mouse_get_y", {}).val, 29);
    g_IOFrame.deviceX[0] = savedX;
    g_IOFrame.deviceY[0] = savedY;
}

}  // namespace
