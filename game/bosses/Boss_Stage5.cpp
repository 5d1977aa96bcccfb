// The stage-5 boss: it comes down, bobs between y 80 and 130 on an eased
// curve while swaying, fires an aimed spread of three every 120 steps,
// bursts of ten rotating crosses, and every 300 steps dives at the ship and
// flies back.
#include <algorithm>

#include "Game_AssetIds.h"
#include "bosses/Boss_Parts.h"

namespace {

// The arms of a cross, in creation order, from cur_dir.
constexpr double kBoss5CrossArms[] = {0, -180, -90, -270};

// Boss5_Bursts keeps turning cur_dir between calls, so the crosses of one burst come out rotated
// against each other.
void Boss5_Cross(GameCtx& c)
{
    Self<"sprite_index">(c) = spr_boss_5_fire;
    Boss_BurstShot(c, 10);
    // Taken once with the boss as Self, so the four arms of a cross fly at the same speed.
    const double speed = Boss_ByRank(c, 1.2, 2.2);
    for (double arm : kBoss5CrossArms) {
        With(c, Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c), 0, obj_bomb_2), [&](GameCtx& w) {
            // Inside With the new shot is Self and the boss is Other. With cur_dir 30 the arms
            // head 30, -150, -60 and -240, which makes a right-angled cross.
            Self<"direction">(w) = Other<"cur_dir">(w) + GameValue(arm);
            Self<"speed">(w) = speed;
            Self<"cur_speed">(w) = 1;
        });
    }
}

void Boss5_Bursts(GameCtx& c)
{
    Self<"check_timer">(c) = Boss_ByRank(c, 200, 300);
    // A full timer stays full until the burst ends, so the else branch runs on every call of the
    // burst and which_shoot flips each time. Crosses can therefore come on every second step at
    // most.
    if (Self<"shooting_timer">(c) < Self<"check_timer">(c)) {
        Self<"shooting_timer">(c) += 1;
    } else {
        Self<"is_shooting">(c) = true;
        Self<"which_shoot">(c) = !Self<"which_shoot">(c);
    }
    if (Self<"is_shooting">(c) && !Global<"boss_is_dying">(c) && !Self<"which_shoot">(c) && Boss_BurstReady(c))
        Boss5_Cross(c);
    else Self<"sprite_index">(c) = spr_boss_5_burst;
    Self<"shooting_new">(c) -= 1;
    // The burst ends on a which_shoot step, when no cross is fired, and the count has to equal
    // shooting_max exactly. Clearing the timer starts the next wait.
    if (Self<"which_shoot">(c) && Self<"shooting_count">(c) == Self<"shooting_max">(c)) {
        Self<"is_shooting">(c) = false;
        Self<"shooting_count">(c) = 0;
        Self<"shooting_timer">(c) = 0;
    }
    Self<"cur_dir">(c) += Self<"rotate_speed">(c);
    // Growing by 2 from 0, the angle still keeps 360 for one step; 362 goes back to 0.
    if (Self<"cur_dir">(c) > 360) Self<"cur_dir">(c) = 0;
}

void Boss5_Dive(GameCtx& c)
{
    Boss_AttackBegin(c);
    const GameValue ship = Boss_Ship(c);
    // Tested before the ship's x and y are read, since kBossNoone stands for no ship.
    if (ship == GameValue(kBossNoone)) {
        // Between lives the dive waits for the next ship where it is.
        Self<"speed">(c) = 0;
        return;
    }
    Self<"destination_x">(c) = Of<"x">(c, ship);
    Self<"destination_y">(c) = Of<"y">(c, ship);
    // With the ship at y 400 the dive goes on at speed 3 while the boss is above 384. From 384
    // down it returns, and so it does when the ship is higher than the boss.
    if (Self<"y">(c) < Of<"y">(c, ship) - GameValue(16)) {
        const GameValue d = Call<"point_distance">(c, Self<"x">(c), Self<"y">(c), Self<"destination_x">(c),
                                                   Self<"destination_y">(c));
        Call<"move_towards_point">(c, Self<"destination_x">(c), Self<"destination_y">(c), std::min(d.Real(), 3.0));
    } else {
        Self<"is_returning">(c) = true;
    }
}

}  // namespace

void txs_Object_obj_boss_5_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Boss_CreateBursts(c, 10);
    Self<"which_shoot">(c) = false;
    Self<"cur_dir">(c) = 0;
    Self<"rotate_speed">(c) = 2;
    Self<"check_timer">(c) = Boss_ByRank(c, 200, 300);
    Self<"death_timer">(c) = 250;
    Self<"explosion_timer">(c) = 0;
    Boss_CreateSweep(c, 130, 300);
    Self<"attack_timer">(c) = 300;
    Self<"is_attacking">(c) = false;
    Self<"is_returning">(c) = false;
    Self<"get_old_pos">(c) = false;
    Boss_CreateFlash(c);
}

void txs_Object_obj_boss_5_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c) && !Global<"respawn">(c) && !Global<"game_over">(c) && !Global<"boss_is_dying">(c))
        Boss_AimedVolley(c, obj_bomb_4, 0);
    // Set again outside the test, so a skipped volley does not end the cycle; the next chance
    // comes 120 steps later.
    Call<"alarm_set">(c, 0, 120);
}

void txs_Object_obj_boss_5_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Boss_Paused(c)) return;
    Self<"image_speed">(c) = Self<"cur_img_speed">(c);
    const bool attacking = static_cast<bool>(Self<"is_attacking">(c));
    // A burst holds the boss in place as a dive does: neither the come-down nor the sweep runs
    // until is_shooting is cleared.
    if (!attacking && !Self<"is_shooting">(c)) {
        Boss_ComeDown(c);
        if (Self<"movement">(c) == GameValue(1) && !Global<"boss_is_dying">(c)) Boss_Sweep(c, 220, 420, 100, 2);
    }
    // During a dive shooting_timer and cur_dir are not advanced here, so the wait and the turning
    // stop with the bursts.
    if (!attacking) Boss5_Bursts(c);
    Boss_AttackStep(c, Boss5_Dive, false);
    Boss_HitLimit(c, GameVar<"hit_count_boss_5">::Id(), 400, 500, false);
    Boss_DeathStep(c, true);
    Boss_FadeFlash(c);
}

void txs_Object_obj_boss_5_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Boss_Destroy(c, -1);
}

void BossStage5_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_boss_5_Create_0),
                              GAME_FUNCTION(txs_Object_obj_boss_5_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_boss_5_Step_0),
                              GAME_FUNCTION(txs_Object_obj_boss_5_Destroy_0),
                          });
}
