/*
 * Builds the item code's function list by letting each item file append its own rows in turn.
 */
#include "items/Game_Items.h"

#include "items/Items_Parts.h"

void GameItems_AddFunctions(std::vector<GameFunction>& out)
{
    ItemsPickups_AddFunctions(out);
    ItemsCarriers_AddFunctions(out);
    ItemsShield_AddFunctions(out);
    ItemsBomb_AddFunctions(out);
    ItemsSecondShots_AddFunctions(out);
    ItemsHits_AddFunctions(out);
}
