// The phy_* variables on an instance's body: pixels and degrees outside,
// metres and radians in the world. The variable rows (Physics_Variables) have
// checked the room, its world and the body before they call these.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// Reads the named row ("phy_rotation", ...) at the index into result (an
// undefined value); false when the query finds nothing (result left alone).
bool PhysicsBodyAccess_Read(CInstance* instance, const char* row, int32_t index, RValue* result);
// Writes the named row with the value; true (a body gone meanwhile is skipped).
bool PhysicsBodyAccess_Write(CInstance* instance, const char* row, double value);
