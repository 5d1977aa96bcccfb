#include "items/Game_Items.h"

#include "helpers/Game_Function.h"

void GameItems_AddFunctions(std::vector<GameFunction>& out)
{
    (void)out;
}
