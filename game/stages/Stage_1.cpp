// Stage 1: the first climbing stage. Its ladder, carriers and waves; the
// mini-boss alarm; the secondary waves of the boss fight.
#include <iterator>

#include "Game_AssetIds.h"
#include "stages/Stage_Desc.h"
#include "stages/Stage_Parts.h"
#include "stages/Stage_Tables.h"

namespace {

constexpr int32_t kStage1BossWavePeriod = 800;

const StageCarrier kStage1Carriers[] = {
    {4744, 224, false}, {3944, 416, false}, {3304, 224, false}, {2568, 416, false},
    {1928, 224, false}, {1224, 416, false}, {552, 320, false},
};

// position, primary, secondary, challenge pair, flags, set pieces
const StageRow kStage1Rows[] = {
    {4800, 1, 0, -1, 0, nullptr, nullptr},          {4300, 3, 0, -1, 0, nullptr, nullptr},
    {3900, 4, 0, obj_enemy_2, 0, nullptr, nullptr}, {3300, 5, 1, -1, 0, nullptr, nullptr},
    {3200, 1, 0, obj_enemy_6, 0, nullptr, nullptr}, {2900, 6, 2, -1, 0, nullptr, nullptr},
    {2700, 6, 0, obj_enemy_2, 0, nullptr, nullptr}, {2500, 6, 0, -1, 0, nullptr, nullptr},
    {2300, 4, 2, obj_enemy_6, 0, nullptr, nullptr}, {1600, 6, 0, obj_enemy_6, 0, nullptr, nullptr},
    {1500, 3, 1, obj_enemy_2, 0, nullptr, nullptr}, {1000, 3, 1, obj_enemy_6, 0, nullptr, nullptr},
    {700, 6, 1, obj_enemy_2, 0, nullptr, nullptr},
};

void Stage1_Create(GameCtx& c, const StageDesc&)
{
    Call<"alarm_set">(c, 0, Global<"room_speed">(c) * 60);
    Self<"enemy_4_timer">(c) = 0;
}

// Every 800 steps; during the boss fight a secondary wave 3 when the
// secondary spawner is idle. The wait stands still while the game is paused:
// the spawner does too, so an expiry counted through a pause would find the
// wave it started still running, set wave 0 on it and leave the spawner busy
// with nothing for the rest of the fight.
void Stage1_BossWaves(GameCtx& c, const StageDesc&)
{
    if (Global<"pause">(c)) return;
    if (Self<"enemy_4_timer">(c) <= 0) {
        Self<"enemy_4_timer">(c) = kStage1BossWavePeriod;
        if (Global<"boss_is_alive">(c)) {
            if (Global<"boss_is_dying">(c) || Global<"boss_is_destroyed">(c) || Global<"respawn">(c) ||
                Global<"game_over">(c) || Global<"is_check_point_secondary">(c)) {
                Global<"secondary_wave">(c) = 0;
            } else {
                Global<"secondary_wave">(c) = 3;
                Global<"is_check_point_secondary">(c) = true;
            }
        }
    }
    Self<"enemy_4_timer">(c) -= 1;
}

// Alarm 0: a mini-boss from below, alternating sides, for strong players.
void Stage1_MiniBoss(GameCtx& c, const StageDesc&)
{
    if (!Global<"pause">(c) && !Global<"respawn">(c) && Global<"cur_check_point">(c) > 960 &&
        Global<"player_rank">(c) > 10)
        StageMiniBoss_GrowIn(c);
    Call<"alarm_set">(c, 0, Global<"player_rank">(c) > 10 ? 1800 : 3600);
}

const StageDesc kStage1 = {
    .stage = 1,
    .family = StageFamily::kScroll,
    .object = "obj_level_1",
    .alarms = {{.run = Stage1_MiniBoss}, {}, {}},
    .onCreate = Stage1_Create,
    .bands = kStageBandsTo4800,
    .bandCount = std::size(kStageBandsTo4800),
    .top = 360,
    .carriers = kStage1Carriers,
    .carrierCount = std::size(kStage1Carriers),
    .startShipY = 4904,
    .rows = kStage1Rows,
    .rowCount = std::size(kStage1Rows),
    .secondaryLog = StageSecondaryLog::kNone,
    .pairGuard = {obj_enemy_2, obj_enemy_6},
    .pairDepth = false,
    .rankEnemy = -1,
    .parallax = nullptr,
    .parallaxCount = 0,
    .rewinds = nullptr,
    .rewindCount = 0,
    .rewindAbove = 0,
    .bossAt = 0,
    .bossObject = -1,
    .placedBoss = obj_boss_1,
    .bossMusic = snd_music_boss,
    .bossTimers = Stage1_BossWaves,
    .extraKinds = {2, 6},
    .extraSingle = -1,
    .censusGate = nullptr,
    .faderDepth = -30,
};

}  // namespace

void Stage1_AddFunctions(std::vector<GameFunction>& out) { StageController_AddEvents<kStage1>(out); }
