#include "bosses/Game_Bosses.h"

#include "helpers/Game_Function.h"

void GameBosses_AddFunctions(std::vector<GameFunction>& out)
{
    (void)out;
}
