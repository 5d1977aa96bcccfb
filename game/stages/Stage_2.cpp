// Stage 2: the second climbing stage. Its waves with challenge pairs of
// obj_enemy_12 and obj_enemy_2, the mini-boss dropping in from above, the
// side trio alarm.
#include <iterator>

#include "Game_AssetIds.h"
#include "stages/Stage_Desc.h"
#include "stages/Stage_Parts.h"
#include "stages/Stage_Tables.h"

namespace {

// position, primary, secondary, challenge pair, flags, set pieces
const StageRow kStage2Rows[] = {
    {4850, 7, 0, -1, 0, nullptr, nullptr},           {4200, 8, 0, -1, 0, nullptr, nullptr},
    {3700, 9, 0, obj_enemy_12, 0, nullptr, nullptr}, {3300, 5, 1, -1, 0, nullptr, nullptr},
    {2800, 7, 4, obj_enemy_12, 0, nullptr, nullptr}, {2000, 8, 4, obj_enemy_12, 0, nullptr, nullptr},
    {1600, 5, 1, obj_enemy_12, 0, nullptr, nullptr}, {1500, 7, 1, obj_enemy_2, 0, nullptr, nullptr},
    {1000, 8, 1, obj_enemy_12, 0, nullptr, nullptr},
};

// Alarm 0: a mini-boss from above the view, always on the left, for strong players.
void Stage2_MiniBoss(GameCtx& c, const StageDesc&)
{
    if (!Global<"pause">(c) && !Global<"respawn">(c) && Global<"cur_check_point">(c) > 960 &&
        Global<"player_rank">(c) > 10)
        StageMiniBoss_DropIn(c);
    Call<"alarm_set">(c, 0, Global<"player_rank">(c) > 10 ? 1800 : 3600);
}

const StageDesc kStage2 = {
    .stage = 2,
    .family = StageFamily::kScroll,
    .object = "obj_level_2",
    .alarms = {{.run = Stage2_MiniBoss},
               {.run = StageAlarm_SideTrio},
               {}},
    .createAlarms = {2700, 5400, true, false},
    .bands = kStageBandsTo4800,
    .bandCount = std::size(kStageBandsTo4800),
    .top = 360,
    .carriers = kStageCarriersClimb,
    .carrierCount = std::size(kStageCarriersClimb),
    .startShipY = 4904,
    .rows = kStage2Rows,
    .rowCount = std::size(kStage2Rows),
    .pairGuard = {obj_enemy_2, obj_enemy_12},
    .pairDepth = true,
    .placedBoss = obj_boss_2,
    .bossMusic = snd_music_boss,
    .extraKinds = {2, 12},
};

}  // namespace

void Stage2_AddFunctions(std::vector<GameFunction>& out) { StageController_AddEvents<kStage2>(out); }

const StageDesc& Stage2_Desc() { return kStage2; }
