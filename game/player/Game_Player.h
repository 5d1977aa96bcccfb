// The player's ship, its main shots, the hits they deal and its explosion.
#pragma once

#include <vector>

struct GameFunction;

// Appends every compiled function of this part of the game with its row name.
void GamePlayer_AddFunctions(std::vector<GameFunction>& out);
