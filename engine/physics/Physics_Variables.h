// The instance physics rows of the built-in variable table, and the instance
// physics body as they reach it: the physics world supplies the accessors;
// the rows have already checked that the room, its world (where needed) and
// the body exist.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

struct PhysicsBodyAccess {
    // Reads the named row ("phy_rotation", ...) at the index into result;
    // false when the query finds nothing (the result is left alone).
    bool (*read)(CInstance* instance, const char* row, int32_t index, RValue* result) = nullptr;
    // Writes the named row with the value.
    bool (*write)(CInstance* instance, const char* row, double value) = nullptr;
};
extern PhysicsBodyAccess g_PhysicsBodyAccess;

// Attaches the rows' accessors to the built-in variable names.
void Physics_RegisterVariables();
