// The eight legacy background slots of a room (read from its definition,
// copied into the rooms made from it), kept beside the room record and
// released with it (Room_ForgetBackgrounds).
#pragma once

#include <cstdint>

#include "objects/Room.h"

struct RoomBackground {
    bool visible = false, foreground = false, htiled = true, vtiled = true;
    int32_t index = -1;
    float x = 0, y = 0, xscale = 1, yscale = 1, hspeed = 0, vspeed = 0, alpha = 1;
    uint32_t blend = 0xFFFFFF;
};

// The slots of a room, made on first use.
RoomBackground* Room_GetBackgrounds(const CRoom* room);
void Room_ForgetBackgrounds(const CRoom* room);
// Fills one slot of a room definition from its legacy background record
// (ROOM_BACKGROUND_FIELDS int32). A stretched background of a known size is
// scaled to the room's size.
void Room_LoadBackground(CRoom* room, int32_t slot, const int32_t* record);
// The room's slots become copies of the source's (defaults when the source
// has none yet).
void Room_CopyBackgrounds(CRoom* room, const CRoom* source);
// Once per step: every slot's position moves by its speed.
void Room_UpdateBackgroundScroll(const CRoom* room);
