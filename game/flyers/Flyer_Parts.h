// What the flying-enemy files share beyond the pattern: each file's list of
// functions, handed to the folder's list in Game_Flyers.cpp.
#pragma once

#include <vector>

#include "helpers/Game_Code.h"
#include "helpers/Game_Function.h"

void FlyerShotsSpecial_AddFunctions(std::vector<GameFunction>& out);
void FlyerSpawners_AddFunctions(std::vector<GameFunction>& out);
void FlyerKindsSway_AddFunctions(std::vector<GameFunction>& out);
void FlyerKindsLoop_AddFunctions(std::vector<GameFunction>& out);
void FlyerKindsVolley_AddFunctions(std::vector<GameFunction>& out);
// The contacts, End Step and Destroy events of every flying enemy kind.
void FlyerKindsShared_AddFunctions(std::vector<GameFunction>& out);
