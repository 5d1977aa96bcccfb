// Stage 3: the first fixed-camera stage. Its parallax layers, the counter's
// triggers with the wall pair of obj_wall, the mini-boss, side trio and
// item-carrier alarms, and obj_boss_3 brought in at 14000.
#include <iterator>

#include "Game_AssetIds.h"
#include "stages/Stage_Desc.h"
#include "stages/Stage_Parts.h"
#include "stages/Stage_Tables.h"

namespace {

// Describes the stage as constant data that the shared controller reads each step. The counter
// rises by one per unpaused step, and the first row equal to it starts its waves, so a second row
// with the same count would never run. Rows flagged with this constant skip their challenge pair
// while paused or while a wall stands, but their waves still start.
constexpr uint32_t kStage3WallTest = kStageRowPairWallTest;

// count, primary, secondary, challenge pair, flags, set pieces
const StageRow kStage3Rows[] = {
    {300, 10, 6, -1, 0, nullptr, nullptr},
    {1800, 10, 2, -1, 0, nullptr, nullptr},
    {3200, 1, 6, -1, 0, nullptr, nullptr},
    {4200, 10, 0, obj_enemy_12, 0, StageWall_PlacePair, nullptr},
    {5700, 10, 7, -1, 0, nullptr, nullptr},
    {5900, 0, 7, -1, 0, nullptr, nullptr},
    {7100, 8, 0, obj_enemy_2, kStage3WallTest, nullptr, nullptr},
    {8100, 9, 0, -1, 0, nullptr, nullptr},
    {9100, 10, 7, -1, 0, nullptr, nullptr},
    {9500, 0, 7, -1, 0, nullptr, nullptr},
    {10600, 1, 0, obj_enemy_12, kStage3WallTest, nullptr, nullptr},
    {11000, 0, 6, -1, 0, nullptr, nullptr},
    {11600, 8, 0, obj_enemy_2, kStage3WallTest, nullptr, nullptr},
    {12600, 10, 7, -1, 0, nullptr, nullptr},
    {13000, 0, 2, -1, kStageRowLogSecondaryStart, nullptr, nullptr},
};

// pairGuard withholds a new pair while either listed enemy exists: an obj_enemy_2 still alive at
// 4200 blocks the obj_enemy_12 pair. pairDepth puts row pairs at depth -10.
const StageDesc kStage3 = {
    .stage = 3,
    .family = StageFamily::kFixed,
    .object = "obj_level_3",
    .alarms = {{.run = StageAlarm_DropInMiniBoss},
               {.run = StageAlarm_SideTrio},
               {.run = StageAlarm_Carrier}},
    .createAlarms = {1800, 900, true, true},
    .rows = kStage3Rows,
    .rowCount = std::size(kStage3Rows),
    .pairGuard = {obj_enemy_2, obj_enemy_12},
    .pairDepth = true,
    .parallax = kStageParallaxLayers,
    .parallaxCount = std::size(kStageParallaxLayers),
    .rewinds = kStageRewindsBy1000,
    .rewindCount = std::size(kStageRewindsBy1000),
    .rewindAbove = kStageRewindPastBoss,
    .bossAt = 14000,
    .bossObject = obj_boss_3,
    .bossMusic = snd_music_boss,
    .extraKinds = {2, 12},
    .censusGate = StageCensus_FixedGate,
    .wallObject = obj_wall,
};

}  // namespace

// The descriptor is a template argument, binding the events to this stage at compile time.
void Stage3_AddFunctions(std::vector<GameFunction>& out) { StageController_AddEvents<kStage3>(out); }

// Static storage keeps this reference valid after the call returns.
const StageDesc& Stage3_Desc() { return kStage3; }
