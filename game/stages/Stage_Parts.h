// What the stage files share: each file's list of functions.
#pragma once

#include <vector>

#include "helpers/Game_Function.h"

void StageBanner_AddFunctions(std::vector<GameFunction>& out);
void Stage1_AddFunctions(std::vector<GameFunction>& out);
void Stage2_AddFunctions(std::vector<GameFunction>& out);
void Stage3_AddFunctions(std::vector<GameFunction>& out);
void Stage4_AddFunctions(std::vector<GameFunction>& out);
void Stage5_AddFunctions(std::vector<GameFunction>& out);
void Stage6_AddFunctions(std::vector<GameFunction>& out);
void Stage7_AddFunctions(std::vector<GameFunction>& out);

// The descriptions of stages 2 to 7, for running a controller's blocks
// outside its events (the stage benchmark).
struct StageDesc;
const StageDesc& Stage2_Desc();
const StageDesc& Stage3_Desc();
const StageDesc& Stage4_Desc();
const StageDesc& Stage5_Desc();
const StageDesc& Stage6_Desc();
const StageDesc& Stage7_Desc();
