/*
 * Passes the caller's list through eight groups in turn; the asteroid and cannon groups insert at
 * its end, keeping earlier rows.
 */
#include "ground/Game_Ground.h"

#include "ground/Ground_Parts.h"

void GameGround_AddFunctions(std::vector<GameFunction>& out)
{
    GroundContacts_AddFunctions(out);
    GroundAsteroid_AddFunctions(out);
    GroundOrganisms_AddFunctions(out);
    GroundTanks_AddFunctions(out);
    GroundCannons_AddFunctions(out);
    GroundWrecks_AddFunctions(out);
    GroundWalls_AddFunctions(out);
    GroundSideArm_AddFunctions(out);
}
