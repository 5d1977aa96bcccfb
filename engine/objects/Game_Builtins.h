// The built-ins of the game area. Each module of the area hands its rows to
// the area's registrar, which enters them into the built-in table in the
// area's fixed order.
#pragma once

#include <cstdint>
#include <vector>

#include "core/FunctionTypes.h"

struct GameBuiltinRow {
    const char* name;
    TBuiltinFunction function;
    int32_t argc;
};

// Collision, placement, position, distance and point-in-shape built-ins.
void Collision_GetBuiltins(std::vector<GameBuiltinRow>& rows);
// Motion built-ins (move_*, motion_*, path_start/path_end, place_snapped...).
void Motion_GetBuiltins(std::vector<GameBuiltinRow>& rows);
// Linear and potential planners and motion-planning grids (mp_*).
void MotionPlanning_GetBuiltins(std::vector<GameBuiltinRow>& rows);
// Instance built-ins (instance_create_depth, instance_destroy, activation...);
// also installs the variable layer's instance hooks.
void Instance_GetBuiltins(std::vector<GameBuiltinRow>& rows);
