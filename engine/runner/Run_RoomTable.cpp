#include "runner/Run_RoomTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/AssetTable.h"
#include "data/Form.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "scene/Graphics_Camera.h"

namespace {

AssetTable<CRoom> s_rooms;
// Rooms room_assign took out of their slots. The built-in that ran the
// assigning game code (a struct argument's valueOf) may still hold one, as
// the layer built-ins hold their target room: they go at the next room start
// or with the table.
std::vector<CRoom*> s_retiredRooms;

// Offset in a room record of its instance list.
constexpr uint32_t ROOM_INSTANCE_LIST_FIELD = 48;

// A writer gives each room an instance list of its own. Rooms laid over one
// long list (a damaged file) would each copy it whole, asking for the square
// of the file's size: a non-empty list read by a second room is refused.
bool RoomRecord_ClaimInstances(std::unordered_map<uint32_t, uint32_t>& roomOfList, uint32_t record)
{
    const WadSpan file = Wad_FileSpan();
    uint32_t list = 0;
    int32_t count = 0;
    if (!file.Read(uint64_t(record) + ROOM_INSTANCE_LIST_FIELD, list) || list == 0) return true;
    if (!file.Read(list, count) || count <= 0) return true;
    const auto [owner, added] = roomOfList.emplace(list, record);
    if (added) return true;
    ErrorConsole_Output("Bad ROOM record at %u: its instance list at %u is also the list of the record at %u\n", record,
                        list, owner->second);
    return false;
}

}  // namespace

void Room_FreeRetired()
{
    for (CRoom* room : s_retiredRooms) delete room;
    s_retiredRooms.clear();
}

void Room_InitAll()
{
    Room_FreeRetired();
    s_rooms.Clear();
}

bool Room_LoadChunk(const WadChunk& chunk)
{
    // With version-2 data every view of every room definition gets a camera
    // of its own, after the default camera.
    Camera_BeginRoomLoading();
    std::unordered_map<uint32_t, uint32_t> roomOfList;
    const bool ok = s_rooms.LoadChunk(chunk, "room", "rooms", [&roomOfList](CRoom& room, uint32_t offset) {
        if (!RoomRecord_ClaimInstances(roomOfList, offset)) return false;
        if (!room.LoadFromData(offset)) return false;
        if (Camera_SystemOn())
            for (RoomView& v : room.m_views) {
                CCamera* c = g_CameraManager.CreateFromView(v.x, v.y, v.width, v.height, v.hspeed, v.vspeed, v.hborder,
                                                            v.vborder, v.followObject);
                v.cameraId = c ? c->id : -1;
            }
        return true;
    });
    Camera_EndRoomLoading();
    return ok;
}

void Room_RegisterChunkLoader() { Form_RegisterChunkLoader("ROOM", Room_LoadChunk); }

CRoom* Room_Get(int32_t index) { return s_rooms.Get(index); }
bool Room_Exists(int32_t index) { return s_rooms.Exists(index); }
int32_t Room_Count() { return s_rooms.Count(); }
int32_t Room_HighestPlacedId(int32_t floor)
{
    int32_t placed = floor;
    for (int32_t r = 0; r < Room_Count(); ++r)
        if (const CRoom* room = Room_Get(r))
            for (const RoomInstanceDef& d : room->m_definition) placed = std::max(placed, d.id);
    return placed;
}
const char* Room_GetName(int32_t index) { return s_rooms.GetName(index); }
int32_t Room_Find(const char* name) { return s_rooms.Find(name); }

namespace {

// A new room at the end of the table under its "__newroom<index>" name.
int32_t AppendRoom(CRoom* room)
{
    char name[32];
    snprintf(name, sizeof name, "__newroom%d", s_rooms.Count());
    return s_rooms.Add(room, name);
}

// The settings of a room made at run time: a room that no record filled.
constexpr int32_t ROOM_ADDED_SPEED = 30;
constexpr int32_t ROOM_ADDED_WIDTH = 640, ROOM_ADDED_HEIGHT = 480;
constexpr uint32_t ROOM_ADDED_COLOUR = 0xC0C0C0u;
constexpr int32_t ROOM_ADDED_VIEW_BORDER = 32;

void RoomTable_SetAddedDefaults(CRoom* room)
{
    room->m_speed = ROOM_ADDED_SPEED;
    room->m_width = ROOM_ADDED_WIDTH;
    room->m_height = ROOM_ADDED_HEIGHT;
    room->m_backgroundColour = ROOM_ADDED_COLOUR;
    room->m_showBackgroundColour = true;
    for (RoomView& v : room->m_views) {
        v = RoomView{};
        v.width = static_cast<float>(ROOM_ADDED_WIDTH);
        v.height = static_cast<float>(ROOM_ADDED_HEIGHT);
        v.portWidth = ROOM_ADDED_WIDTH;
        v.portHeight = ROOM_ADDED_HEIGHT;
        v.hborder = v.vborder = ROOM_ADDED_VIEW_BORDER;
        v.hspeed = v.vspeed = -1;
    }
}

// A room made from another at run time gets view cameras of its own, copies
// of the source's: sharing them, a camera set up for one room would move the
// other's view too. Like the cameras loaded with the table, they are no room's
// run-time copies, so no room end takes them.
void RoomTable_CopyViewCameras(CRoom* room)
{
    if (!Camera_SystemOn()) return;
    for (RoomView& v : room->m_views) {
        if (v.cameraId == -1) continue;
        CCamera* copy = g_CameraManager.CopyCamera(v.cameraId);
        if (copy) copy->roomCopy = false;
        v.cameraId = copy ? copy->id : -1;
    }
}

}  // namespace

int32_t Room_Add()
{
    // Sized and coloured as a new room is, not as the record class starts:
    // an added room the game only fills with instances is 640 by 480 on grey.
    CRoom* room = new CRoom();
    RoomTable_SetAddedDefaults(room);
    return AppendRoom(room);
}

int32_t Room_Duplicate(int32_t index)
{
    const CRoom* source = s_rooms.Get(index);
    if (source == nullptr) return -1;
    CRoom* room = new CRoom();
    room->InitFromDefinition(source, false, nullptr);
    RoomTable_CopyViewCameras(room);
    return AppendRoom(room);
}

bool Room_Assign(int32_t index, int32_t source)
{
    const CRoom* from = s_rooms.Get(source);
    if (from == nullptr || !s_rooms.Exists(index)) return false;
    if (index == source) return true;
    // A new room in the slot: filling the old one in place would keep what
    // the source lacks (a physics world of its own).
    CRoom* room = new CRoom();
    room->InitFromDefinition(from, false, nullptr);
    RoomTable_CopyViewCameras(room);
    s_retiredRooms.push_back(s_rooms.Exchange(index, room, nullptr));
    return true;
}

int32_t Room_First()
{
    const auto& order = g_GameHeader.roomOrder;
    return order.empty() ? -1 : static_cast<int32_t>(order.front());
}

int32_t Room_Last()
{
    const auto& order = g_GameHeader.roomOrder;
    return order.empty() ? -1 : static_cast<int32_t>(order.back());
}

int32_t Room_Next(int32_t room)
{
    const auto& order = g_GameHeader.roomOrder;
    // The last place of the room among all but the final entry.
    for (size_t i = order.size(); i-- > 1;)
        if (static_cast<int32_t>(order[i - 1]) == room) return static_cast<int32_t>(order[i]);
    return -1;
}

int32_t Room_Previous(int32_t room)
{
    const auto& order = g_GameHeader.roomOrder;
    // The first place of the room after the first entry.
    for (size_t i = 1; i < order.size(); ++i)
        if (static_cast<int32_t>(order[i]) == room) return static_cast<int32_t>(order[i - 1]);
    return -1;
}
