/*
 * Gathers the functions of the stage banner and of stages 1 to 7 into the caller's one list.
 */
#include "stages/Game_Stages.h"

#include "stages/Stage_Parts.h"

void GameStages_AddFunctions(std::vector<GameFunction>& out)
{
    StageBanner_AddFunctions(out);
    Stage1_AddFunctions(out);
    Stage2_AddFunctions(out);
    Stage3_AddFunctions(out);
    Stage4_AddFunctions(out);
    Stage5_AddFunctions(out);
    Stage6_AddFunctions(out);
    Stage7_AddFunctions(out);
}
