// Ground enemies and obstacles: asteroids, organisms, tanks, walls, cannons and their wrecks.
#pragma once

#include <vector>

struct GameFunction;

// Appends every compiled function of this part of the game with its row name.
void GameGround_AddFunctions(std::vector<GameFunction>& out);
