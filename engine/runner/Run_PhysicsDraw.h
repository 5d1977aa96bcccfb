// The drawing the physics worlds ask for, filled in from the sprite table and
// the GPU layer: sprite frames and batch room for particle quads, and the
// shapes of the debug picture.
#pragma once

void Run_InstallPhysicsDrawHooks();
