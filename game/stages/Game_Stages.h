// The stage controllers on one skeleton, the stage HUD and developer keys.
#pragma once

#include <vector>

struct GameFunction;

// Appends every compiled function of this part of the game with its row name.
void GameStages_AddFunctions(std::vector<GameFunction>& out);
