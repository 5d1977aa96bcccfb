#include "runner/Function_Room.h"

#include <cstring>
#include <iterator>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/VM_Trunc.h"
#include "objects/Command_Instance.h"
#include "objects/Function_ObjectAssets.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "scene/Graphics_Camera.h"

namespace {

// Checked against the table's count only: an empty slot of the table (a
// gap the data left) is a missing room, which each built-in answers as its
// own (nothing done, -1, five zeros), not an invalid reference.
int32_t RoomFn_Arg(RValue* args, int32_t i, bool quiet = false)
{
    return ZBGetRef(args, i, REFTYPE_ROOM, Room_Count(), nullptr, quiet);
}

// Reading an argument after the room's runs game code (a struct's valueOf)
// that may replace the room (room_assign): the setters read their values
// first and then take the room of that index again.

// The view slot (0..7, compared unsigned) of the room of that index, else null.
RoomView* RoomFn_ViewOf(int32_t index, uint32_t slot)
{
    CRoom* room = Room_Get(index);
    return (room == nullptr || slot >= 8) ? nullptr : &room->m_views[slot];
}

// The room of argument 0 and the view slot of argument 1.
struct RoomFn_ViewArg {
    int32_t index;
    uint32_t slot;
};

// A slot that no int32 holds (NaN, 2^32) names no view, not view 0.
constexpr int32_t ROOMFN_NO_VIEW = -1;
constexpr int32_t ROOMFN_NO_CAMERA = -1;

RoomFn_ViewArg RoomFn_ReadView(RValue* args)
{
    const int32_t index = RoomFn_Arg(args, 0);
    return {index, static_cast<uint32_t>(ZBGetIdHeld(args, 1, ROOMFN_NO_VIEW))};
}

void F_RoomExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, Room_Exists(RoomFn_Arg(args, 0, true)) ? 1 : 0);
}

void F_RoomGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetString(&result, Room_GetName(RoomFn_Arg(args, 0, true)));
}

void F_RoomSetWidth(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = RoomFn_Arg(args, 0);
    if (Room_Get(index) == nullptr) return;
    const auto v = ZBGetInt32(args, 1);
    if (CRoom* r = Room_Get(index)) r->m_width = v;
}

void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = RoomFn_Arg(args, 0);
    if (Room_Get(index) == nullptr) return;
    const auto v = ZBGetInt32(args, 1);
    if (CRoom* r = Room_Get(index)) r->m_height = v;
}

void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (CRoom* r = Room_Get(RoomFn_Arg(args, 0))) r->m_persistent = ZBGetBool(args, 1);
}

void F_RoomSetCaption(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = RoomFn_Arg(args, 0);
    if (Room_Get(index) == nullptr) return;
    const char* text = ZBGetString(args, 1);
    CRoom* r = Room_Get(index);
    if (r == nullptr) return;
    MEM_FREE(r->m_caption);
    r->m_caption = String_Duplicate(text);
}

void F_RoomSetBackgroundColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = RoomFn_Arg(args, 0);
    if (Room_Get(index) == nullptr) return;
    const auto colour = static_cast<uint32_t>(ZBGetInt32(args, 1));
    CRoom* r = Room_Get(index);
    if (r == nullptr) return;
    r->m_backgroundColour = colour;
    r->m_showBackgroundColour = ZBGetBool(args, 2);
}

void F_RoomSetViewEnabled(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (CRoom* r = Room_Get(RoomFn_Arg(args, 0))) r->m_viewsEnabled = ZBGetBool(args, 1);
}

void F_RoomSetViewport(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const RoomFn_ViewArg at = RoomFn_ReadView(args);
    if (RoomFn_ViewOf(at.index, at.slot) == nullptr) return;
    const bool visible = ZBGetBool(args, 2);
    const int32_t x = ZBGetInt32(args, 3), y = ZBGetInt32(args, 4);
    const int32_t width = ZBGetInt32(args, 5), height = ZBGetInt32(args, 6);
    RoomView* v = RoomFn_ViewOf(at.index, at.slot);
    if (v == nullptr) return;
    v->visible = visible;
    v->portX = x;
    v->portY = y;
    v->portWidth = width;
    v->portHeight = height;
}

void F_RoomGetViewport(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const RoomFn_ViewArg at = RoomFn_ReadView(args);
    const RoomView* v = RoomFn_ViewOf(at.index, at.slot);
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    Array_Resize(a, 5);
    if (v == nullptr) return;
    const double values[5] = {v->visible ? 1.0 : 0.0, double(v->portX), double(v->portY), double(v->portWidth),
                              double(v->portHeight)};
    for (int32_t i = 0; i < 5; ++i) RValue_SetReal(Array_ItemPtr(a, i), values[i]);
}

void F_RoomGetCamera(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const RoomFn_ViewArg at = RoomFn_ReadView(args);
    const RoomView* v = RoomFn_ViewOf(at.index, at.slot);
    RValue_SetReal(&result, v ? v->cameraId : -1);
}

void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const RoomFn_ViewArg at = RoomFn_ReadView(args);
    if (RoomFn_ViewOf(at.index, at.slot) == nullptr) return;
    // A camera id that no int32 holds (NaN, 2^32) names no camera, not camera 0.
    const int32_t camera = ZBGetIdHeld(args, 2, ROOMFN_NO_CAMERA);
    if (RoomView* v = RoomFn_ViewOf(at.index, at.slot)) v->cameraId = camera;
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = RoomFn_Arg(args, 0);
    int32_t id = -1;
    if (Room_Get(index) != nullptr) {
        RoomInstanceDef d;
        d.x = VM_Trunc32(ZBGetFloat(args, 1));
        d.y = VM_Trunc32(ZBGetFloat(args, 2));
        d.objectIndex = ObjAsset_StoredIndexArg(args, 3);
        if (CRoom* r = Room_Get(index)) {
            d.id = id = Command_NextInstanceId();
            r->m_definition.push_back(d);
        }
    }
    RValue_Release(&result);
    RValue_InitRef(&result, REFTYPE_INSTANCE, id);
}

void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (CRoom* r = Room_Get(RoomFn_Arg(args, 0))) r->m_definition.clear();
}

void F_RoomAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&result, Room_Add()); }

// The views of a room just built from another hold cameras made for it alone.
void RoomFn_MarkBuiltViewCameras(int32_t index)
{
    if (const CRoom* room = Room_Get(index))
        for (const RoomView& v : room->m_views)
            if (CCamera* c = g_CameraManager.GetCamera(v.cameraId)) c->builtRoomCopy = true;
}

bool RoomFn_ViewsName(const CRoom* room, int32_t cameraId)
{
    if (room == nullptr) return false;
    for (const RoomView& v : room->m_views)
        if (v.cameraId == cameraId) return true;
    return false;
}

// Whether a room of the table, a run-time room or the default camera id still
// names the camera: game code may have put it there (room_set_camera,
// view_set_camera, camera_set_default).
bool RoomFn_CameraInUse(int32_t cameraId)
{
    if (cameraId == g_DefaultCameraId || RoomFn_ViewsName(g_RunRoom, cameraId)) return true;
    for (int32_t k = 0; k < Room_Count(); ++k)
        if (RoomFn_ViewsName(Room_Get(k), cameraId)) return true;
    for (const CRoom* room : Run_RoomSlots())
        if (RoomFn_ViewsName(room, cameraId)) return true;
    return false;
}

void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The copy's views get cameras of their own that no room end takes.
    const int32_t index = Room_Duplicate(RoomFn_Arg(args, 0));
    RoomFn_MarkBuiltViewCameras(index);
    RValue_SetReal(&result, index);
}

void F_RoomAssign(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t destination = RoomFn_Arg(args, 0), source = RoomFn_Arg(args, 1);
    int32_t replaced[sizeof(CRoom::m_views) / sizeof(RoomView)];
    for (uint32_t v = 0; v < std::size(replaced); ++v) {
        const RoomView* view = RoomFn_ViewOf(destination, v);
        replaced[v] = view ? view->cameraId : -1;
    }
    if (!Room_Assign(destination, source)) {
        Error_Report("Error assigning a room.");
        return;
    }
    if (destination == source) return;
    RoomFn_MarkBuiltViewCameras(destination);
    // The replaced room is reachable no more: the cameras made for its views
    // (by an earlier room_assign or room_duplicate) go with it, else each
    // assignment would keep eight more for the rest of the game.
    for (const int32_t id : replaced) {
        CCamera* c = g_CameraManager.GetCamera(id);
        if (c != nullptr && c->builtRoomCopy && !RoomFn_CameraInUse(id)) g_CameraManager.DestroyCamera(id);
    }
}

const BuiltinFunctionRow kRoomAssetFunctions[] = {
    {"room_exists", F_RoomExists, 1},
    {"room_get_name", F_RoomGetName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_caption", F_RoomSetCaption, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_background_color", F_RoomSetBackgroundColour, 3},
    {"room_set_background_colour", F_RoomSetBackgroundColour, 3},
    {"room_set_viewport", F_RoomSetViewport, 7},
    {"room_get_viewport", F_RoomGetViewport, 2},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
    {"room_get_camera", F_RoomGetCamera, 2},
    {"room_set_camera", F_RoomSetCamera, 3},
};

}  // namespace

void RoomAssets_RegisterBuiltins() { Function_Attach(kRoomAssetFunctions); }
