// The object asset built-ins (object_get_*, object_set_*, object_add,
// object_set_parent, ...) and the marking of instances whose sprite changed.
#pragma once

#include <cstdint>

// Every instance of the running room (active, then inactive) showing that
// sprite or taking it as its mask gets its bounding box recomputed and its
// place in the collision tree renewed. Nothing happens without a running room.
void Run_MarkSpriteUsersDirty(int32_t sprite);

void ObjectAssets_RegisterBuiltins();
