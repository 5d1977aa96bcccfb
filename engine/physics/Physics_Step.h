// The world's frame step and the room hooks of the objects layer.
#pragma once

#include <cstdint>

class CRoom;

// The frame step in place of the instances' motion, in a room with a world
// (the runner's motion calls it): paths (anyPathActive: an instance had one at
// the frame start), sub-steps, write-back, events.
void PhysicsWorldUpdate(CRoom* room, int32_t framesPerSecond, bool anyPathActive);

// The sub-steps of a frame at a positive update speed and frame rate: `whole`
// steps of 1 / updateSpeed seconds, then one of `last` (0 to 1) times that.
struct PhysicsFrameSteps {
    int64_t whole = 0;
    float last = 0;
};
PhysicsFrameSteps Physics_FrameSteps(int32_t updateSpeed, int32_t framesPerSecond);

// Fills the objects layer's room hooks: worlds made, copied and destroyed with
// rooms, instance bodies.
void PhysicsWorld_InstallHooks();
