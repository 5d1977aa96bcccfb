// The second set's functions handed to the folder in one list.
#include "flyers/Flyer_Parts2.h"
#include "flyers/Game_Flyers2.h"

void GameFlyers2_AddFunctions(std::vector<GameFunction>& out)
{
    FlyerShots2_AddFunctions(out);
    FlyerKinds2Sway_AddFunctions(out);
    FlyerKinds2Loop_AddFunctions(out);
    FlyerKinds2Volley_AddFunctions(out);
}
