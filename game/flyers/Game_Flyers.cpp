#include "flyers/Game_Flyers.h"

#include "flyers/Flyer_Pattern.h"
#include "flyers/Flyer_Parts.h"

void GameFlyers_AddFunctions(std::vector<GameFunction>& out)
{
    FlyerShots_AddFunctions(out);
    FlyerWaves_AddFunctions(out);
    FlyerKindsDive_AddFunctions(out);
    FlyerKindsCross_AddFunctions(out);
    FlyerKindsShared_AddFunctions(out);
}
