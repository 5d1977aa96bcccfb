// The room asset table: the asset rooms read from "ROOM" (templates from
// which run-time rooms are built) with a parallel table of names, and the
// room-order questions over the header's room order.
#pragma once

#include <cstdint>

#include "data/Wad.h"

class CRoom;

// Deletes every asset room and empties both tables.
void Room_InitAll();
// Deletes the rooms room_assign replaced; only where no built-in runs.
void Room_FreeRetired();
// The "ROOM" reader: u32 count, then count record offsets (0 = empty slot).
bool Room_LoadChunk(const WadChunk& chunk);
void Room_RegisterChunkLoader();

CRoom* Room_Get(int32_t index);
bool Room_Exists(int32_t index);
int32_t Room_Count();
// The highest instance id the asset rooms' definitions place, or floor when
// none is above it.
int32_t Room_HighestPlacedId(int32_t floor);
// "<undefined>" for an empty slot or an index outside the table.
const char* Room_GetName(int32_t index);
// First non-empty slot with exactly that name, else -1.
int32_t Room_Find(const char* name);
// Appends an empty room named "__newroom<index>"; its index.
int32_t Room_Add();
// Appends "__newroom<index>" filled from the room's definition; -1 without one.
int32_t Room_Duplicate(int32_t index);
// The destination gets a new room filled from the source's definition;
// false unless both slots hold rooms.
bool Room_Assign(int32_t index, int32_t source);

// The room order; -1 entries when the order is empty.
int32_t Room_First();
int32_t Room_Last();
// The entry after / before the room's place in the order; -1 when there is none.
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
