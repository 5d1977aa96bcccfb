// The stage-2 boss: once the stage stops with it on screen it sways on a
// wave, fires a ring of 16 every 120 steps and bursts of five pairs straight
// down, and every 300 steps charges to the bottom corner away from its half,
// plays its attack animation there and flies back.
#include <algorithm>

#include "Game_AssetIds.h"
#include "bosses/Boss_Parts.h"

namespace {

constexpr BossSpread kBoss2Ring{obj_bomb_5, 0, 0, 1, 22.5, 360, -10, 2, 3, true};

void Boss2_Sway(GameCtx& c)
{
    Self<"sprite_index">(c) = spr_boss_2;
    if (Self<"going_right">(c)) {
        Self<"x">(c) += 0.5;
        Self<"y">(c) -= GameValue(1.5) * Call<"sin">(c, Self<"x">(c) * GameValue(0.14));
    } else {
        Self<"x">(c) -= 0.5;
        Self<"y">(c) += GameValue(1.5) * Call<"sin">(c, Self<"x">(c) * GameValue(0.14));
    }
    if (Self<"x">(c) > Global<"x_camera_playfield_end">(c) - 32) Self<"going_right">(c) = false;
    if (Self<"x">(c) < Global<"x_camera_playfield_begin">(c) + 32) Self<"going_right">(c) = true;
}

void Boss2_Bursts(GameCtx& c)
{
    Boss_BurstCount(c, 200, 300);
    if (Self<"is_shooting">(c) && Boss_BurstReady(c)) {
        Boss_BurstShot(c, 15);
        Boss_DownShot(c, Self<"x">(c) - GameValue(10), Self<"y">(c), obj_bomb_9, false);
        Boss_DownShot(c, Self<"x">(c) + GameValue(10), Self<"y">(c), obj_bomb_9, false);
    }
    Self<"shooting_new">(c) -= 1;
    Boss_BurstEnd(c);
}

// Heads for the corner, then plays the attack animation while sliding back
// towards the middle until its rounded last frame.
void Boss2_Charge(GameCtx& c)
{
    Boss_AttackBegin(c);
    GameValue d(0);
    if (Self<"sprite_index">(c) == GameValue(spr_boss_2)) {
        Self<"destination_y">(c) = Global<"y_camera_end">(c) - 32;
        if (!Self<"xchange">(c)) {
            Self<"xchange">(c) = true;
            Self<"xpositive">(c) = Self<"x">(c) < 320;
        }
        Self<"destination_x">(c) = Self<"xpositive">(c) ? Global<"x_camera_playfield_end">(c) - 64
                                                         : Global<"x_camera_playfield_begin">(c) + 64;
        d = Call<"point_distance">(c, Self<"x">(c), Self<"y">(c), Self<"destination_x">(c),
                                   Self<"destination_y">(c));
    }
    if (d != GameValue(0)) {
        Call<"move_towards_point">(c, Self<"destination_x">(c), Self<"destination_y">(c), std::min(d.Real(), 3.0));
        return;
    }
    Self<"speed">(c) = 0;
    if (Self<"sprite_index">(c) == GameValue(spr_boss_2)) Self<"sprite_index">(c) = spr_boss_2_attack;
    Self<"last_frame">(c) =
        Self<"image_number">(c) - Call<"sprite_get_speed">(c, Self<"sprite_index">(c)) / GameValue(60);
    if (Call<"round">(c, Self<"image_index">(c)) == Call<"round">(c, Self<"last_frame">(c)) &&
        Self<"sprite_index">(c) == GameValue(spr_boss_2_attack)) {
        Self<"sprite_index">(c) = spr_boss_2;
        Self<"is_returning">(c) = true;
    }
    if (Self<"xpositive">(c)) Self<"x">(c) -= 1;
    else Self<"x">(c) += 1;
}

}  // namespace

void txs_Object_obj_boss_2_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"is_alive">(c) = true;
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"going_right">(c) = true;
    Self<"shooting_timer">(c) = 0;
    Self<"is_shooting">(c) = false;
    Self<"shooting_count">(c) = 0;
    Self<"shooting_max">(c) = 5;
    Self<"shooting_new">(c) = 0;
    Self<"attack_timer">(c) = 300;
    Self<"xchange">(c) = false;
    Self<"is_attacking">(c) = false;
    Self<"is_returning">(c) = false;
    Self<"get_old_pos">(c) = false;
    Self<"death_timer">(c) = 250;
    Self<"explosion_timer">(c) = 0;
    Boss_CreateFlash(c);
}

void txs_Object_obj_boss_2_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Self<"is_attacking">(c) && !Global<"pause">(c) && !Global<"respawn">(c) && Boss_Engaged(c))
        Boss_FireSpread(c, kBoss2Ring);
    Call<"alarm_set">(c, 0, 120);
}

void txs_Object_obj_boss_2_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Boss_Paused(c) || !Boss_Engaged(c)) return;
    const bool dying = static_cast<bool>(Global<"boss_is_dying">(c));
    if (!Self<"is_attacking">(c) && !Self<"is_shooting">(c) && !dying) Boss2_Sway(c);
    if (!Self<"is_attacking">(c) && !Global<"boss_is_dying">(c) && !Global<"respawn">(c)) Boss2_Bursts(c);
    // The charge waits for the top of the room. Begun in a halt of the climb
    // (screen bombs in a row with the boss already in view), it stopped being
    // steered when the climb went on: the boss flew on with its speed, or
    // waited at a corner that the view then left behind, and never came back
    // into view, so the stage could not end.
    Boss_AttackStep(c, Boss2_Charge, true, Global<"y_camera_begin">(c) > 0);
    Boss_HitLimit(c, GameVar<"hit_count_boss_2">::Id(), 350, 450, false);
    if (Global<"boss_is_dying">(c)) Boss_DeathStep(c, true);
    else Self<"image_speed">(c) = Self<"cur_img_speed">(c);
    Boss_FadeFlash(c);
}

void txs_Object_obj_boss_2_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Boss_Destroy(c, -1);
}

void BossStage2_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_boss_2_Create_0),
                              GAME_FUNCTION(txs_Object_obj_boss_2_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_boss_2_Step_0),
                              GAME_FUNCTION(txs_Object_obj_boss_2_Destroy_0),
                          });
}
