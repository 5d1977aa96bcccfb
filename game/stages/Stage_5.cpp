// Stage 5: a fixed-camera stage without parallax. The counter's triggers with
// rank enemies and the platform, its segment rewinds, the mini-boss, side
// pair and item-carrier alarms, and obj_boss_5 brought in at 14000.
#include <iterator>

#include "Game_AssetIds.h"
#include "stages/Stage_Desc.h"
#include "stages/Stage_Parts.h"

namespace {

constexpr uint32_t kStage5Rank = kStageRowRankEnemy;

// The platform drifts down with its cannons. The counter only reaches 7900
// on a step that is not paused; on the paused steps that follow it the row
// matches again and must not add another platform.
void Stage5_Platform(GameCtx& c, const StageDesc&)
{
    if (!Global<"pause">(c)) Call<"instance_create_layer">(c, 185, -220, Str<"enemiesunder">(), obj_platform_1);
}

// count, primary, secondary, challenge pair, flags, set pieces
const StageRow kStage5Rows[] = {
    {300, 0, 8, -1, kStage5Rank, nullptr, nullptr},
    {1100, 12, 0, -1, 0, nullptr, nullptr},
    {2500, 13, 8, -1, 0, nullptr, nullptr},
    {3100, 11, 0, -1, kStage5Rank, nullptr, nullptr},
    {4100, 12, 6, -1, 0, nullptr, nullptr},
    {5600, 13, 6, -1, 0, nullptr, nullptr},
    {6100, 11, 8, -1, kStage5Rank, nullptr, nullptr},
    {7100, 13, 0, -1, 0, nullptr, nullptr},
    {7600, 12, 6, -1, 0, nullptr, nullptr},
    {7900, 0, 0, -1, 0, nullptr, Stage5_Platform},
    {8500, 11, 8, -1, 0, nullptr, nullptr},
    {9700, 12, 0, -1, kStage5Rank, nullptr, nullptr},
    {10100, 0, 8, -1, 0, nullptr, nullptr},
    {11500, 13, 0, -1, kStage5Rank, nullptr, nullptr},
    {12200, 12, 8, -1, 0, nullptr, nullptr},
    {12800, 0, 6, -1, kStageRowLogSecondaryStart, nullptr, nullptr},
};

// Segments of 1000 to 1500 steps; a new ship resumes one step past the
// segment's lower limit.
const StageRewind kStage5Rewinds[] = {
    {1500, 0},     {2500, 1501},  {4000, 2501},   {5500, 4001},   {7000, 5501},
    {8500, 7001},  {10000, 8501}, {11500, 10001}, {13000, 11501}, {14500, 13001},
};
// Past the last segment (a ship lost late in the boss fight) the stage goes
// back to its last segment too, so that the boss, gone with the old room,
// comes back at 14000.
constexpr int32_t kStage5RewindPastBoss = 13001;

const StageDesc kStage5 = {
    .stage = 5,
    .family = StageFamily::kFixed,
    .object = "obj_level_5",
    .f3Key = true,
    .alarms = {{.run = StageAlarm_DropInMiniBoss},
               {.run = StageAlarm_InnerSidePair},
               {.run = StageAlarm_Carrier}},
    .createAlarms = {1800, 900, false, true},
    .rows = kStage5Rows,
    .rowCount = std::size(kStage5Rows),
    .rankEnemy = obj_enemy_17,
    .rewinds = kStage5Rewinds,
    .rewindCount = std::size(kStage5Rewinds),
    .rewindAbove = kStage5RewindPastBoss,
    .bossAt = 14000,
    .bossObject = obj_boss_5,
    .bossMusic = snd_music_boss,
    .extraSingle = obj_enemy_17,
    .censusGate = StageCensus_FixedGate,
};

}  // namespace

void Stage5_AddFunctions(std::vector<GameFunction>& out) { StageController_AddEvents<kStage5>(out); }

const StageDesc& Stage5_Desc() { return kStage5; }
