// The room asset built-ins (room_exists, room_set_*, room_add,
// room_duplicate, room_instance_add, the view and camera slots, ...).
#pragma once

void RoomAssets_RegisterBuiltins();
