// What the item files share: each file's list of functions.
#pragma once

#include <vector>

#include "helpers/Game_Code.h"
#include "helpers/Game_Function.h"

void ItemsPickups_AddFunctions(std::vector<GameFunction>& out);
void ItemsCarriers_AddFunctions(std::vector<GameFunction>& out);
void ItemsShield_AddFunctions(std::vector<GameFunction>& out);
void ItemsBomb_AddFunctions(std::vector<GameFunction>& out);
void ItemsSecondShots_AddFunctions(std::vector<GameFunction>& out);
void ItemsHits_AddFunctions(std::vector<GameFunction>& out);
