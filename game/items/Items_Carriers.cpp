// The item carriers and what they leave: the carrier that drifts across the
// stage and pays 100 and a capsule when shot or rammed, its glow, the
// armoured carrier that spins in quarter turns and takes 20 hits, and the
// clearing item it releases, which removes every enemy shot when touched.
#include "Game_AssetIds.h"
#include "helpers/Game_Pause.h"
#include "helpers/Game_ShipFlyingOut.h"
#include "items/Items_Parts.h"

namespace {

constexpr double kItemsCarrierHits = 20;

// The carrier's animation and motion stand still while paused; true while so.
bool ItemsCarrier_Paused(GameCtx& c) { return Game_Paused(c, kGameFreezeImage); }

// An alarm that turns the sprite by `turn` unless paused and always re-arms.
void ItemsCarrier_Spin(GameCtx& c, double turn, int32_t steps)
{
    if (!Global<"pause">(c)) Self<"image_angle">(c) += turn;
    Call<"alarm_set">(c, 0, steps);
}

}  // namespace

void txs_Object_obj_power_up_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"is_out">(c) = false;
    Self<"is_alive">(c) = true;
    Self<"xpos_left">(c) = Self<"x">(c) < GameValue(320);
    Call<"alarm_set">(c, 0, 1);
}

void txs_Object_obj_power_up_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    ItemsCarrier_Spin(c, -22.5, 3);
}

// Sinks to 100 pixels below the view's top, then crosses to the other side;
// lost without reward 18 pixels beyond the playfield.
void txs_Object_obj_power_up_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (ItemsCarrier_Paused(c)) return;
    Self<"y">(c) += GameValue(0.3) - Global<"view_speed">(c);
    if (Self<"y">(c) >= Global<"y_camera_begin">(c) + 100) {
        if (Self<"xpos_left">(c)) Self<"x">(c) += 0.6;
        else Self<"x">(c) -= 0.6;
    }
    if (Self<"x">(c) <= Global<"x_camera_playfield_begin">(c) - 18 ||
        Self<"x">(c) >= Global<"x_camera_playfield_end">(c) + 18) {
        Self<"is_out">(c) = true;
        Call<"instance_destroy">(c);
    }
    if (!Self<"is_alive">(c)) Call<"instance_destroy">(c);
}

// Rams the ship like an enemy body, unless the ship cannot be hurt or flies
// out of the cleared stage (a ram then cost a life and the stage won).
void txs_Object_obj_power_up_Collision_obj_player(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"respawn">(c) || Global<"invincible">(c) || Other<"is_dying">(c)) return;
    if (Game_ShipFlyingOut(c)) return;
    Call<"instance_destroy">(c);
    Other<"is_alive">(c) = false;
}

void txs_Object_obj_power_up_Collision_obj_player_shield(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"respawn">(c) || Global<"invincible">(c)) return;
    Call<"instance_destroy">(c);
    Other<"is_alive">(c) = false;
}

void txs_Object_obj_power_up_Other_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"is_out">(c) = true;
    Call<"instance_destroy">(c);
}

void txs_Object_obj_power_up_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Self<"is_out">(c)) {
        Call<"audio_play_sound">(c, snd_explosion, 10, false);
        Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c), -10, obj_explosion_big);
        Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"battlefield">(), obj_power_up_coin);
        Global<"score">(c) += 100;
    }
    Global<"is_power_up">(c) = false;
}

// The glow keeps to the carrier nearest where it was made, and goes with it.
void txs_Object_obj_power_up_effect_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"power_up">(c) = Call<"instance_nearest">(c, Self<"x">(c), Self<"y">(c), obj_power_up);
}

void txs_Object_obj_power_up_effect_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (ItemsCarrier_Paused(c)) return;
    const GameValue carrier = Self<"power_up">(c);
    if (Call<"instance_exists">(c, carrier)) {
        Self<"x">(c) = Of<"x">(c, carrier);
        Self<"y">(c) = Of<"y">(c, carrier);
    } else {
        Call<"instance_destroy">(c);
    }
}

void txs_Object_obj_power_up_bomb_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"is_alive">(c) = true;
    Self<"hit_count">(c) = 0;
    Call<"alarm_set">(c, 0, 1);
}

void txs_Object_obj_power_up_bomb_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    ItemsCarrier_Spin(c, 90, 5);
}

void txs_Object_obj_power_up_bomb_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (ItemsCarrier_Paused(c)) return;
    if (Self<"hit_count">(c) >= GameValue(kItemsCarrierHits)) Self<"is_alive">(c) = false;
    if (!Self<"is_alive">(c)) Call<"instance_destroy">(c);
}

void txs_Object_obj_power_up_bomb_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"audio_play_sound">(c, snd_explosion, 10, false);
    Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c), -10, obj_explosion_big);
    Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"battlefield">(), obj_power_up_explode);
}

void txs_Object_obj_power_up_explode_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"alarm_set">(c, 0, 1);
}

void txs_Object_obj_power_up_explode_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    ItemsCarrier_Spin(c, 45, 5);
}

void txs_Object_obj_power_up_explode_Collision_obj_player(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"audio_play_sound">(c, snd_clear_item, 10, false);
    Call<"instance_destroy">(c, obj_enemy_shot_parent);
    Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"battlefield">(), obj_flash_screen);
    Call<"instance_destroy">(c);
}

void ItemsCarriers_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_power_up_Create_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_Step_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_Collision_obj_player),
                              GAME_FUNCTION(txs_Object_obj_power_up_Collision_obj_player_shield),
                              GAME_FUNCTION(txs_Object_obj_power_up_Other_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_effect_Create_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_effect_Step_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_bomb_Create_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_bomb_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_bomb_Step_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_bomb_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_explode_Create_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_explode_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_explode_Collision_obj_player),
                          });
}
