/*
 * Passes the caller's one list through ten group functions in turn, so a group whose call is left
 * out here adds no rows through this function.
 */
#include "flyers/Game_Flyers.h"

#include "flyers/Flyer_Parts.h"
#include "flyers/Flyer_Pattern.h"

void GameFlyers_AddFunctions(std::vector<GameFunction>& out)
{
    FlyerShots_AddFunctions(out);
    FlyerWaves_AddFunctions(out);
    FlyerKindsDive_AddFunctions(out);
    FlyerKindsCross_AddFunctions(out);
    FlyerShotsSpecial_AddFunctions(out);
    FlyerSpawners_AddFunctions(out);
    FlyerKindsSway_AddFunctions(out);
    FlyerKindsLoop_AddFunctions(out);
    FlyerKindsVolley_AddFunctions(out);
    FlyerKindsShared_AddFunctions(out);
}
