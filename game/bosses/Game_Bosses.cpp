/*
 * Collects the functions of all the bosses in one list: each part appends its own to the same
 * vector in turn.
 */
#include "bosses/Game_Bosses.h"

#include "bosses/Boss_Parts.h"

void GameBosses_AddFunctions(std::vector<GameFunction>& out)
{
    BossFrame_AddFunctions(out);
    BossStage1_AddFunctions(out);
    BossStage2_AddFunctions(out);
    BossSweeper_AddFunctions(out);
    BossStage4_AddFunctions(out);
    BossStage5_AddFunctions(out);
    BossStage7_AddFunctions(out);
    BossFly_AddFunctions(out);
    BossMini_AddFunctions(out);
}
