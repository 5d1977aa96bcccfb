// The eight legacy background slots of a run-time room, kept beside the room
// record and released with it (Room_ForgetBackgrounds).
#pragma once

#include <cstdint>

class CRoom;

struct RoomBackground {
    bool visible = false, foreground = false, htiled = true, vtiled = true;
    int32_t index = -1;
    float x = 0, y = 0, xscale = 1, yscale = 1, hspeed = 0, vspeed = 0, alpha = 1;
    uint32_t blend = 0xFFFFFF;
};
constexpr int32_t ROOM_BACKGROUND_SLOTS = 8;

// The slots of a room, made on first use.
RoomBackground* Room_GetBackgrounds(const CRoom* room);
void Room_ForgetBackgrounds(const CRoom* room);
// Once per step: every slot's position moves by its speed.
void Room_UpdateBackgroundScroll(const CRoom* room);
