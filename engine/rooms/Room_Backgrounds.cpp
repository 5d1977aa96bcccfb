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

void Room_UpdateBackgroundScroll(const CRoom* room)
{
    // A room without slots yet has only still ones.
    const auto found = s_roomBackgrounds.find(room);
    if (found == s_roomBackgrounds.end()) return;
    for (RoomBackground& b : found->second) {
        b.x += b.hspeed;
        b.y += b.vspeed;
    }
}
