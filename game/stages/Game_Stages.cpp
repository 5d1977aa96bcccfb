#include "stages/Game_Stages.h"

#include "helpers/Game_Function.h"

void GameStages_AddFunctions(std::vector<GameFunction>& out)
{
    (void)out;
}
