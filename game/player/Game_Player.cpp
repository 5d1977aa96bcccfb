#include "player/Game_Player.h"

#include "helpers/Game_Function.h"

void GamePlayer_AddFunctions(std::vector<GameFunction>& out)
{
    (void)out;
}
