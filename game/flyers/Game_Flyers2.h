// The second set of flying enemies: four enemy shots and the beam, the wave
// spawner objects, nine enemy kinds with their shared contact, death and
// destruction events, and the flame of enemy 25.
#pragma once

#include <vector>

struct GameFunction;

// Appends every compiled function of this set with its row name.
void GameFlyers2_AddFunctions(std::vector<GameFunction>& out);
