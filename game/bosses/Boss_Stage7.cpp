// The last boss and its two cannons. The boss comes down, sweeps between y
// 80 and 280 at an even pace while drifting, and fires bursts of five pairs
// straight down; while a cannon stands it takes no shot damage and launches
// nothing; once both are gone, each downward sweep starts with a 200-step
// halt in which it launches four flyers. Each cannon fires an aimed shot
// every 120 steps and has its own health.
#include "Game_AssetIds.h"
#include "bosses/Boss_Parts.h"

namespace {

// Puts a cannon at dx from the boss and level with it. A destroyed cannon is skipped, because its
// stored id no longer names an instance to write to.
void Boss7_CarryCanon(GameCtx& c, const GameValue& canon, double dx)
{
    if (!Call<"instance_exists">(c, canon)) return;
    Of<"x">(c, canon) = Self<"x">(c) + GameValue(dx);
    Of<"y">(c, canon) = Self<"y">(c);
}

void Boss7_Bursts(GameCtx& c)
{
    Boss_BurstCount(c, 200, 300);
    // A launch halt or a respawn holds the pairs back. Boss_BurstReady comes last and is asked
    // only when the other tests pass.
    if (Self<"is_shooting">(c) && !Self<"is_launching">(c) && !Global<"respawn">(c) &&
        Boss_BurstReady(c)) {
        Boss_BurstShot(c, 20);
        // With the boss at x 320 and y 80 the pair starts at x 272 and 368, y 85.
        Boss_DownShot(c, Self<"x">(c) - GameValue(48), Self<"y">(c) + GameValue(5), obj_bomb_7, true);
        Boss_DownShot(c, Self<"x">(c) + GameValue(48), Self<"y">(c) + GameValue(5), obj_bomb_7, true);
    }
    Self<"shooting_new">(c) -= 1;
    Boss_BurstEnd(c);
}

// The Step calls this after Boss_Sweep. When a halt ends, the sweep gets its turn on the next step
// before y is compared with 80 again, so it can leave that height first.
void Boss7_Launches(GameCtx& c)
{
    // The comparison is exact, so the sweep has to land on 80 itself. The check names the cannon
    // object and not one id, so either cannon still standing is enough to prevent the halt.
    if (Self<"y">(c) == GameValue(80) && !Self<"is_launching">(c) && !Call<"instance_exists">(c, obj_boss_7_canon))
        Self<"is_launching">(c) = true;
    if (Self<"is_launching">(c)) {
        // Counts through a respawn or a game over as well: the halt keeps its 200 steps, and
        // launches held back for too long are lost.
        Self<"launching_time">(c) += 1;
        if (!Global<"respawn">(c) && !Global<"game_over">(c) && !Global<"boss_is_dying">(c)) {
            const GameValue ship = Boss_Ship(c);
            // The wait is set to 25 and lowered in the same step, so starting from 0 and with a
            // ship present the launches fall on steps 1, 26, 51 and 76 of the halt.
            if (ship != GameValue(kBossNoone) && Self<"launching_count">(c) < Self<"launching_max">(c) &&
                Self<"launching_new">(c) <= 0) {
                Self<"launching_count">(c) += 1;
                Self<"launching_new">(c) = 25;
                const GameValue fly = Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c) + 16,
                                                                    Str<"enemies">(), obj_boss_7_fly);
                With(c, fly, [](GameCtx& w) {
                    Self<"depth">(w) = Other<"depth">(w) - GameValue(1);
                    // 90 is straight up, so a flyer leaves within 45 degrees of it to either side.
                    Self<"direction">(w) = Call<"irandom_range">(w, 45, 135);
                    Self<"image_angle">(w) = Self<"direction">(w);
                });
            }
            Self<"launching_new">(c) -= 1;
        }
    }
    // Clearing the count along with the time allows the next halt its own four launches.
    if (Self<"launching_time">(c) >= 200) {
        Self<"launching_time">(c) = 0;
        Self<"is_launching">(c) = false;
        Self<"launching_count">(c) = 0;
    }
}

}  // namespace

void txs_Object_obj_boss_7_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"is_alive">(c) = true;
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    // A lower depth is drawn in front, so the cannons appear over the boss.
    const GameValue depth = Self<"depth">(c) - GameValue(1);
    // The ids are kept for Boss7_CarryCanon. The offsets of 70 match those in the Step; with
    // different ones the cannons would jump on the first step.
    Self<"canon_left">(c) =
        Call<"instance_create_depth">(c, Self<"x">(c) - GameValue(70), Self<"y">(c), depth, obj_boss_7_canon);
    Self<"canon_right">(c) =
        Call<"instance_create_depth">(c, Self<"x">(c) + GameValue(70), Self<"y">(c), depth, obj_boss_7_canon);
    Self<"shooting_timer">(c) = 0;
    Self<"is_shooting">(c) = false;
    Self<"shooting_count">(c) = 0;
    Self<"shooting_max">(c) = 5;
    Self<"shooting_new">(c) = 0;
    Self<"is_launching">(c) = false;
    Self<"launching_time">(c) = 0;
    Self<"launching_count">(c) = 0;
    Self<"launching_max">(c) = 4;
    Self<"launching_new">(c) = 0;
    Self<"death_timer">(c) = 250;
    Self<"explosion_timer">(c) = 0;
    Boss_CreateSweep(c, 280, 400);
    Self<"flash_alpha">(c) = 0;
    Self<"flash_color">(c) = kBossWhite;
}

void txs_Object_obj_boss_7_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Boss_Paused(c)) return;
    Self<"image_speed">(c) = Self<"cur_img_speed">(c);
    // The cannons are placed before the boss moves, so a move made further down reaches them one
    // step later.
    Boss7_CarryCanon(c, Self<"canon_left">(c), -70);
    Boss7_CarryCanon(c, Self<"canon_right">(c), 70);
    Boss_ComeDown(c);
    // Skipping the sweep while is_launching is set is what makes the halt.
    if (Self<"movement">(c) == GameValue(1) && !Global<"boss_is_dying">(c) && !Self<"is_launching">(c))
        Boss_Sweep(c, 280, 360, 200, 1);
    Boss7_Bursts(c);
    Boss7_Launches(c);
    // The last argument makes the hit limit also reset image_blend, as resetBlend does for the
    // sweepers.
    Boss_HitLimit(c, GameVar<"hit_count_boss_7">::Id(), 500, 600, true);
    Boss_DeathStep(c, true);
    Boss_FadeFlash(c);
}

void txs_Object_obj_boss_7_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Boss_Destroy(c, -1);
}

void txs_Object_obj_boss_7_canon_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"is_alive">(c) = true;
    Self<"hit_count">(c) = 0;
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"flash_alpha">(c) = 0;
    Self<"flash_color">(c) = kBossWhite;
    // The first shot is tried one step after creation; from then on the alarm sets itself to 120.
    Call<"alarm_set">(c, 0, 1);
}

void txs_Object_obj_boss_7_canon_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c) && !Global<"respawn">(c) && !Global<"game_over">(c) && !Global<"boss_is_dying">(c)) {
        const GameValue ship = Boss_Ship(c);
        if (ship != GameValue(kBossNoone)) {
            const GameValue shot =
                Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c) + 16, Str<"enemies">(), obj_bomb_12);
            With(c, shot, [&](GameCtx& w) {
                Self<"depth">(w) = -10;
                // The angle is taken from the shot's own place, 16 below the cannon, so its path
                // leads through the point where the ship is now.
                const GameValue aim =
                    Call<"point_direction">(w, Self<"x">(w), Self<"y">(w), Of<"x">(w, ship), Of<"y">(w, ship));
                Self<"direction">(w) = aim;
                Self<"image_angle">(w) = aim;
                Self<"_tmp_speed">(w) = Boss_ByRank(w, 2.5, 3.5);
                Self<"speed">(w) = Self<"_tmp_speed">(w);
                Self<"cur_speed">(w) = Self<"speed">(w);
            });
        }
    }
    // Set again whether or not a shot was made, so a pause or a missing ship costs one shot and
    // not the whole cycle.
    Call<"alarm_set">(c, 0, 120);
}

void txs_Object_obj_boss_7_canon_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Boss_Paused(c)) return;
    Self<"image_speed">(c) = Self<"cur_img_speed">(c);
    // Reaching the limit exactly is enough. The limit is asked for anew on each step, and once
    // lowered here the flag is not raised again by this step.
    if (Self<"hit_count">(c) >= Boss_ByRank(c, 250, 300)) Self<"is_alive">(c) = false;
    Boss_FadeFlash(c);
}

void txs_Object_obj_boss_7_canon_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"audio_play_sound">(c, snd_explosion_big, 10, false);
    Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c), -10, obj_explosion_big);
    // Added without a test of how the cannon went, so each run of this event is worth 1500. With
    // the last cannon gone, Boss7_Launches can begin its halts.
    Global<"score">(c) += 1500;
}

void BossStage7_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_boss_7_Create_0),
                              GAME_FUNCTION(txs_Object_obj_boss_7_Step_0),
                              GAME_FUNCTION(txs_Object_obj_boss_7_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_boss_7_canon_Create_0),
                              GAME_FUNCTION(txs_Object_obj_boss_7_canon_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_boss_7_canon_Step_0),
                              GAME_FUNCTION(txs_Object_obj_boss_7_canon_Destroy_0),
                          });
}
