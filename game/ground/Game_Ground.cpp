#include "ground/Game_Ground.h"

#include "helpers/Game_Function.h"

void GameGround_AddFunctions(std::vector<GameFunction>& out)
{
    (void)out;
}
