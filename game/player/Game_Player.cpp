/*
 * Passes one list through the ship, shots and hits in turn.
 */
#include "player/Game_Player.h"

#include "player/Player_Parts.h"

void GamePlayer_AddFunctions(std::vector<GameFunction>& out)
{
    PlayerShip_AddFunctions(out);
    PlayerShots_AddFunctions(out);
    PlayerHits_AddFunctions(out);
}
