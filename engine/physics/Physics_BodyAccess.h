// The instance physics body as the built-in variables reach it. The physics
// module supplies the accessors; the callers have already checked that the
// room, its world (where needed) and the body exist.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class CInstance;

struct PhysicsBodyAccess {
    // Reads the named row ("phy_rotation", ...) at the index into result;
    // false when the query finds nothing (the result is left alone).
    bool (*read)(CInstance* instance, const char* row, int32_t index, RValue* result) = nullptr;
    // Writes the named row with the value.
    bool (*write)(CInstance* instance, const char* row, double value) = nullptr;
};
inline PhysicsBodyAccess g_PhysicsBodyAccess;
