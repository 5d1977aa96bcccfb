// The world's frame step and the room hooks of the objects layer.
#pragma once

#include <cstdint>

class CRoom;

// The frame step (the room's hook): paths, sub-steps, write-back, events.
void PhysicsWorldUpdate(CRoom* room, int32_t framesPerSecond, bool anyPathActive);

// Fills the objects layer's room hooks: worlds made, copied and destroyed with
// rooms, instance bodies, the frame step.
void PhysicsWorld_InstallHooks();
