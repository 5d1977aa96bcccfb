// The object asset built-ins (object_get_*, object_set_*, object_add,
// object_set_parent, ...) and the marking of instances whose sprite changed.
#pragma once

#include <cstdint>

struct RValue;

// Every instance of the running room (active, then inactive) showing that
// sprite or taking it as its mask gets its bounding box recomputed and its
// place in the collision tree renewed. Nothing happens without a running room.
void Run_MarkSpriteUsersDirty(int32_t sprite);

// An object, sprite or mask index argument that is stored, not looked up: a
// number past the int32 range is held at its end, and NaN is none (-1), so
// neither names index 0.
int32_t ObjAsset_StoredIndexArg(RValue* args, int32_t i);

void ObjectAssets_RegisterBuiltins();
