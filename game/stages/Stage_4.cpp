// Stage 4: a climbing stage with primary and secondary waves side by side
// (both logged), the rank enemy obj_enemy_17 and the side pair of
// obj_enemy_18.
#include <iterator>

#include "Game_AssetIds.h"
#include "stages/Stage_Desc.h"
#include "stages/Stage_Parts.h"
#include "stages/Stage_Tables.h"

namespace {

constexpr uint32_t kStage4Rank = kStageRowRankEnemy;

// position, primary, secondary, challenge pair, flags, set pieces
const StageRow kStage4Rows[] = {
    {4850, 8, 7, -1, 0, nullptr, nullptr},           {4300, 9, 7, -1, 0, nullptr, nullptr},
    {3800, 8, 7, -1, 0, nullptr, nullptr},           {3300, 9, 5, -1, kStage4Rank, nullptr, nullptr},
    {2800, 10, 5, -1, 0, nullptr, nullptr},          {2200, 7, 6, -1, kStage4Rank, nullptr, nullptr},
    {1600, 9, 0, -1, 0, nullptr, nullptr},           {1100, 10, 6, -1, kStage4Rank, nullptr, nullptr},
    {700, 0, 7, -1, 0, nullptr, nullptr},            {600, 0, 7, -1, 0, nullptr, nullptr},
};

const StageDesc kStage4 = {
    .stage = 4,
    .family = StageFamily::kScroll,
    .object = "obj_level_4",
    .alarms = {{.run = StageAlarm_GrowInMiniBoss},
               {.run = StageAlarm_InnerSidePair},
               {}},
    .createAlarms = {2700, 5400, false, false},
    .bands = kStageBandsTo4860,
    .bandCount = std::size(kStageBandsTo4860),
    .top = 360,
    .carriers = kStageCarriersClimb,
    .carrierCount = std::size(kStageCarriersClimb),
    .startShipY = 4904,
    .rows = kStage4Rows,
    .rowCount = std::size(kStage4Rows),
    .secondaryLog = StageSecondaryLog::kSuffixed,
    .rankEnemy = obj_enemy_17,
    .placedBoss = obj_boss_4,
    .bossMusic = snd_music_boss,
    .extraSingle = obj_enemy_17,
};

}  // namespace

void Stage4_AddFunctions(std::vector<GameFunction>& out) { StageController_AddEvents<kStage4>(out); }

const StageDesc& Stage4_Desc() { return kStage4; }
