// The bosses, the last boss's cannons and flyers, the mid-bosses.
#pragma once

#include <vector>

struct GameFunction;

// Appends every compiled function of this part of the game with its row name.
void GameBosses_AddFunctions(std::vector<GameFunction>& out);
