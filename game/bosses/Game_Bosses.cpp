#include "bosses/Game_Bosses.h"

#include "bosses/Boss_Parts.h"

void GameBosses_AddFunctions(std::vector<GameFunction>& out)
{
    BossFrame_AddFunctions(out);
    BossStage1_AddFunctions(out);
}
