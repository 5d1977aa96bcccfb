// The game area's built-ins kept by objects. Each module attaches the bodies
// of its functions to their names; the area's order is in core/Builtin_Names.h.
#pragma once

// Collision, placement, position, distance and point-in-shape built-ins.
void Collision_RegisterBuiltins();
// Motion built-ins (move_*, motion_*, path_start/path_end, place_snapped...).
void Motion_RegisterBuiltins();
// Linear and potential planners and motion-planning grids (mp_*).
void MotionPlanning_RegisterBuiltins();
// Instance built-ins (instance_create_depth, instance_destroy, activation...);
// also installs the variable layer's instance hooks.
void Instance_RegisterBuiltins();
