// The flying enemies, their shots, the wave scripts and spawners, the wave bonus.
#pragma once

#include <vector>

struct GameFunction;

// Appends every compiled function of this part of the game with its row name.
void GameFlyers_AddFunctions(std::vector<GameFunction>& out);
