#include "rooms/Room_Backgrounds.h"

#include <array>
#include <unordered_map>

#include "rooms/Layer.h"

namespace {
std::unordered_map<const CRoom*, std::array<RoomBackground, ROOM_BACKGROUND_SLOTS>> s_roomBackgrounds;
}  // namespace

RoomBackground* Room_GetBackgrounds(const CRoom* room)
{
    Room_InstallHooks();
    return s_roomBackgrounds[room].data();
}
void Room_ForgetBackgrounds(const CRoom* room) { s_roomBackgrounds.erase(room); }
