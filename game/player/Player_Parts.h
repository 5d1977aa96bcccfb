// What the player's files share: each file's list of functions.
#pragma once

#include <vector>

#include "helpers/Game_Code.h"
#include "helpers/Game_Function.h"

void PlayerShip_AddFunctions(std::vector<GameFunction>& out);
void PlayerShots_AddFunctions(std::vector<GameFunction>& out);
void PlayerHits_AddFunctions(std::vector<GameFunction>& out);
