// What the second set of flying-enemy files shares: each file's list of functions.
#pragma once

#include <vector>

#include "helpers/Game_Code.h"
#include "helpers/Game_Function.h"

void FlyerShots2_AddFunctions(std::vector<GameFunction>& out);
void FlyerSpawners2_AddFunctions(std::vector<GameFunction>& out);
void FlyerKinds2Sway_AddFunctions(std::vector<GameFunction>& out);
void FlyerKinds2Loop_AddFunctions(std::vector<GameFunction>& out);
void FlyerKinds2Volley_AddFunctions(std::vector<GameFunction>& out);
