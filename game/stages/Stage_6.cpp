// Stage 6: built as stage 4, with its own waves and pairs of obj_enemy_22
// (the side pair alarm and the extra enemies), and the F3 key.
#include <iterator>

#include "Game_AssetIds.h"
#include "stages/Stage_Desc.h"
#include "stages/Stage_Parts.h"
#include "stages/Stage_Tables.h"

namespace {

constexpr uint32_t kStage6Rank = kStageRowRankEnemy;

// position, primary, secondary, challenge pair, flags, set pieces
const StageRow kStage6Rows[] = {
    {4850, 12, 9, -1, 0, nullptr, nullptr},          {4400, 1, 9, -1, 0, nullptr, nullptr},
    {3300, 1, 5, -1, kStage6Rank, nullptr, nullptr}, {2800, 12, 5, -1, 0, nullptr, nullptr},
    {2200, 6, 10, -1, kStage6Rank, nullptr, nullptr}, {1600, 6, 0, -1, 0, nullptr, nullptr},
    {1100, 12, 9, -1, kStage6Rank, nullptr, nullptr}, {700, 0, 7, -1, 0, nullptr, nullptr},
    {600, 0, 7, -1, 0, nullptr, nullptr},
};

// Alarm 1: two obj_enemy_22 at fixed x, whether or not some are about.
void Stage6_SidePair(GameCtx& c, const StageDesc& d) { StageAlarm_SidePair(c, obj_enemy_22, d.pairX[0], d.pairX[1]); }

const StageDesc kStage6 = {
    .stage = 6,
    .family = StageFamily::kScroll,
    .object = "obj_level_6",
    .f3Key = true,
    .alarms = {{.run = StageAlarm_GrowInMiniBoss},
               {.run = Stage6_SidePair},
               {}},
    .createAlarms = {2700, 5400, false, false},
    .bands = kStageBandsTo4860,
    .bandCount = std::size(kStageBandsTo4860),
    .top = 360,
    .carriers = kStageCarriersClimb,
    .carrierCount = std::size(kStageCarriersClimb),
    .startShipY = 4904,
    .rows = kStage6Rows,
    .rowCount = std::size(kStage6Rows),
    .secondaryLog = StageSecondaryLog::kSuffixed,
    .rankEnemy = obj_enemy_17,
    .placedBoss = obj_boss_6,
    .bossMusic = snd_music_boss,
    .pairX = {192, 448},
    .pairLayer = &Str<"enemiesover">,
    .extraPair = obj_enemy_22,
};

}  // namespace

void Stage6_AddFunctions(std::vector<GameFunction>& out) { StageController_AddEvents<kStage6>(out); }

const StageDesc& Stage6_Desc() { return kStage6; }
