// The view table and what is read through it.
#include "window/Graphics_ViewMapping.h"

#include <cstdint>

#include "core/VM_Trunc.h"
#include "input/IO_Mapping.h"
#include "input/IO_State.h"
#include "objects/Room.h"
#include "render/Graphics_PixelCopy.h"
#include "window/Input_WindowMapping.h"

// Keeps the table of drawn views in step with its count of visible entries, and answers pixel and
// pointer queries through it. An entry is counted only when it turns visible, so setting the same
// index twice counts it once. The pointer queries take device positions from the input frame and
// hand them to the window mapping, which reads the same table, so their answers follow the views
// set last.
void View_SetPort(int32_t index, float portX, float portY, float portW, float portH, float viewX, float viewY, float viewW,
                  float viewH, float angle, int32_t surfaceId, int32_t cameraId)
{
    if (index < 0 || index >= VIEW_TABLE_SIZE) return;
    CViewEntry& e = g_GR_Window.views.table[index];
    if (!e.visible) ++g_GR_Window.views.visibleCount;
    e = CViewEntry{true, viewX, viewY, viewW, viewH, portX, portY, portW, portH, angle, surfaceId, cameraId};
}

void View_ClearPort(int32_t index)
{
    if (index < 0 || index >= VIEW_TABLE_SIZE) return;
    // Only a visible entry is counted down, so clearing one twice leaves the count right. The
    // other fields keep their old values and mean nothing while visible is false.
    if (g_GR_Window.views.table[index].visible) --g_GR_Window.views.visibleCount;
    g_GR_Window.views.table[index].visible = false;
}

namespace {

void MappingMouseRoom(int32_t device, int32_t* rx, int32_t* ry)
{
    *rx = *ry = 0;
    if (device < 0 || device >= IO_DEVICE_COUNT) return;
    *rx = IO_Frame().deviceX[device];
    *ry = IO_Frame().deviceY[device];
    // The window position written above stands when no room is running.
    if (g_RunRoom) Input_WindowToRoom(IO_Frame().deviceX[device], IO_Frame().deviceY[device], rx, ry);
}

}  // namespace

bool View_PixelQuery(int32_t view, GR_PixelView* out)
{
    if (view < 0 || view >= VIEW_TABLE_SIZE || !g_GR_Window.views.table[view].visible) return false;
    const CViewEntry& e = g_GR_Window.views.table[view];
    // The table keeps the room's int ports as floats (INT32_MAX is held as
    // 2^31, past the int range): back in whole pixels, held at the range's ends.
    *out = GR_PixelView{e.viewX, e.viewY, e.viewW, e.viewH, e.angle, VM_TruncHeld32(e.portX), VM_TruncHeld32(e.portY),
                        VM_TruncHeld32(e.portW), VM_TruncHeld32(e.portH), false, {}};
    const ViewCameraHooks& cameras = g_ViewCameraHooks;
    // Each hook is tested before it is called. If one is unset or refuses the camera, hasMatrix
    // stays false and the rectangle and angle are what the caller has.
    if (cameras.systemOn && cameras.systemOn() && cameras.matrices &&
        cameras.matrices(e.cameraId, nullptr, out->viewProjection))
        out->hasMatrix = true;
    return true;
}

int32_t View_MouseRoomX(int32_t device)
{
    int32_t rx, ry;
    MappingMouseRoom(device, &rx, &ry);
    return rx;
}

int32_t View_MouseRoomY(int32_t device)
{
    int32_t rx, ry;
    MappingMouseRoom(device, &rx, &ry);
    return ry;
}

int32_t View_MouseViewX(int32_t view)
{
    // Preset because the mapping leaves its outputs alone for an index outside the table, a view
    // not visible or an empty port.
    int32_t rx = IO_Frame().deviceX[0], ry = IO_Frame().deviceY[0];
    Input_WindowToViewCoords(view, IO_Frame().deviceX[0], IO_Frame().deviceY[0], &rx, &ry);
    return rx;
}

int32_t View_MouseViewY(int32_t view)
{
    int32_t rx = IO_Frame().deviceX[0], ry = IO_Frame().deviceY[0];
    Input_WindowToViewCoords(view, IO_Frame().deviceX[0], IO_Frame().deviceY[0], &rx, &ry);
    return ry;
}

void View_RegisterMapping()
{
    g_IOMappingHooks.windowToRoom = Input_WindowToRoom;
    g_IOMappingHooks.windowToView = Input_WindowToViewCoords;
    g_IOMappingHooks.viewAtPoint = Input_FindViewAtPoint;
}
