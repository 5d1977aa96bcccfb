#include "flyers/Game_Flyers.h"

#include "helpers/Game_Function.h"

void GameFlyers_AddFunctions(std::vector<GameFunction>& out)
{
    (void)out;
}
