// The player's items and weapons: bomb, force field, carriers, capsules, coins, second shots.
#pragma once

#include <vector>

struct GameFunction;

// Appends every compiled function of this part of the game with its row name.
void GameItems_AddFunctions(std::vector<GameFunction>& out);
