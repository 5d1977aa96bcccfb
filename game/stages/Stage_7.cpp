// Stage 7: the last stage, fixed-camera with parallax. The counter's triggers
// with two wall pairs of obj_wall_2 that hold other set pieces back, pairs of
// obj_enemy_22, the mini-boss, side trio and item-carrier alarms, and
// obj_boss_7 brought in at 14000.
#include <iterator>

#include "Game_AssetIds.h"
#include "stages/Stage_Desc.h"
#include "stages/Stage_Parts.h"
#include "stages/Stage_Tables.h"

namespace {

constexpr uint32_t kStage7WallTest = kStageRowPairWallTest;

// 9600: a wall pair alone, while no primary wave runs. The counter only
// reaches 9600 on a step that is not paused; the paused steps after it match
// the row again and must not place more walls.
void Stage7_LateWalls(GameCtx& c, const StageDesc& d)
{
    if (Global<"is_check_point">(c) || Global<"pause">(c)) return;
    StageLog_Line(c, Str<"[+] ">(), Global<"spawn_timer_level">(c));
    StageWall_PlacePair(c, d);
}

// count, primary, secondary, challenge pair, flags, set pieces
const StageRow kStage7Rows[] = {
    {300, 10, 5, -1, 0, nullptr, nullptr},
    {1800, 10, 10, -1, 0, nullptr, nullptr},
    {3200, 11, 5, -1, 0, nullptr, nullptr},
    {4200, 10, 0, obj_enemy_22, 0, StageWall_PlacePair, nullptr},
    {5700, 13, 9, -1, 0, nullptr, nullptr},
    {6600, 0, 9, -1, 0, nullptr, nullptr},
    {7100, 14, 0, obj_enemy_22, kStage7WallTest, nullptr, nullptr},
    // Starts primary wave 10, the wave its running flag stands for.
    {8100, 10, 0, -1, 0, nullptr, nullptr},
    {9100, 13, 9, -1, 0, nullptr, nullptr},
    {9600, 0, 9, -1, 0, nullptr, Stage7_LateWalls},
    {10600, 14, 0, obj_enemy_22, kStage7WallTest, nullptr, nullptr},
    {11600, 14, 0, obj_enemy_22, kStage7WallTest, nullptr, nullptr},
    {12600, 13, 10, -1, 0, nullptr, nullptr},
    {13600, 0, 10, -1, kStageRowLogSecondaryStart, nullptr, nullptr},
};

const StageDesc kStage7 = {
    .stage = 7,
    .family = StageFamily::kFixed,
    .object = "obj_level_7",
    .f3Key = true,
    .alarms = {{.run = StageAlarm_DropInMiniBoss},
               {.run = StageAlarm_SideTrio},
               {.run = StageAlarm_Carrier}},
    .createAlarms = {1800, 900, true, true},
    .rows = kStage7Rows,
    .rowCount = std::size(kStage7Rows),
    .pairGuard = {obj_enemy_22, -1},
    .parallax = kStageParallaxLayers,
    .parallaxCount = std::size(kStageParallaxLayers),
    .rewinds = kStageRewindsBy1000,
    .rewindCount = std::size(kStageRewindsBy1000),
    .rewindAbove = kStageRewindPastBoss,
    .bossAt = 14000,
    .bossObject = obj_boss_7,
    .bossMusic = snd_music_boss_7,
    .censusGate = StageCensus_FixedGate,
    .pairX = {192, 448},
    .pairLayer = &Str<"enemiesover">,
    .extraPair = obj_enemy_22,
    .wallObject = obj_wall_2,
};

}  // namespace

void Stage7_AddFunctions(std::vector<GameFunction>& out) { StageController_AddEvents<kStage7>(out); }

const StageDesc& Stage7_Desc() { return kStage7; }
