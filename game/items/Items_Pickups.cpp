// What the ship picks up: the item capsule, whose sprite is its kind (chosen
// once from the ship's power, else drawn at random) and gives its gift on
// contact, and the score coin, which homes on the ship.
#include "Game_AssetIds.h"
#include "helpers/Game_Pause.h"
#include "items/Items_Parts.h"

namespace {

constexpr int32_t kItemsPickupNoone = -4;
// Both the gift and the test for offering it: the capsule is chosen this way only while max_speed
// is below 2.7, so taking one ends that offer. The fire hold of 8 works alike from the other side,
// being offered only above 8.
constexpr double kItemsPickupSpeedCap = 2.7;
constexpr double kItemsPickupFireHold = 8;
constexpr double kItemsPickupMargin = 32;

// The random kinds, by the draw 0 to 4.
constexpr int32_t kItemsPickupRandomKinds[5] = {spr_capsule_shot1, spr_capsule_shot2, spr_capsule_shot3,
                                                spr_capsule_bomb, spr_capsule_stealth};

// The ship's second shot becomes `kind`; the running shots of the other kinds go.
void ItemsPickup_SecondShot(GameCtx& c, int32_t kind, bool dropPiercing, bool dropOrbiting)
{
    Other<"invisible_timer">(c) = 0;
    // Given an object rather than an instance, this removes every running shot of that object.
    // Kind 2 leaves obj_bullet_5 alone, kind 3 leaves obj_bullet_6, and kind 1 clears both.
    if (dropPiercing) Call<"instance_destroy">(c, obj_bullet_5);
    if (dropOrbiting) Call<"instance_destroy">(c, obj_bullet_6);
    Other<"second_bullet">(c) = kind;
}

void ItemsPickup_Stealth(GameCtx& c)
{
    Other<"invisible_timer">(c) = 0;
    // While this is set, the carriers in Items_Carriers.cpp neither ram the ship nor break its
    // shield.
    Global<"invincible">(c) = true;
    Other<"sprite_index">(c) = spr_player_stealth;
    const GameValue shadow = Call<"instance_find">(c, obj_player_shadow, 0);
    // instance_find gives noone when there is no shadow, and then there is no instance to write
    // to.
    if (shadow != GameValue(kItemsPickupNoone)) Of<"visible">(c, shadow) = false;
}

// The gift of the capsule's kind; a sprite of no kind gives nothing.
void ItemsPickup_Give(GameCtx& c)
{
    // Self is the capsule and Other the ship. The sprite is the only record of the kind, so
    // changing it changes the gift.
    const GameValue kind = Self<"sprite_index">(c);
    if (kind == GameValue(spr_capsule_rate)) Global<"fire_hold">(c) = kItemsPickupFireHold;
    else if (kind == GameValue(spr_capsule_bomb)) Global<"bombs">(c) += 1;
    else if (kind == GameValue(spr_capsule_speed)) Global<"max_speed">(c) = kItemsPickupSpeedCap;
    else if (kind == GameValue(spr_capsule_stealth)) ItemsPickup_Stealth(c);
    else if (kind == GameValue(spr_capsule_shot1)) ItemsPickup_SecondShot(c, 1, true, true);
    else if (kind == GameValue(spr_capsule_shot2)) ItemsPickup_SecondShot(c, 2, false, true);
    else if (kind == GameValue(spr_capsule_shot3)) ItemsPickup_SecondShot(c, 3, true, false);
}

}  // namespace

void txs_Object_obj_power_up_coin_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"randomize">(c);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"going_right">(c) = 1;
    Self<"hspd">(c) = 1;
    // The first test that holds decides. With max_speed at 2.7 and fire_hold at 8, both upgrade
    // tests fail, and the shield test comes before the random draw.
    if (Global<"max_speed">(c) < GameValue(kItemsPickupSpeedCap) && Call<"instance_exists">(c, obj_power_up_coin)) {
        Self<"sprite_index">(c) = spr_capsule_speed;
    } else if (Global<"fire_hold">(c) > GameValue(kItemsPickupFireHold)) {
        Self<"sprite_index">(c) = spr_capsule_rate;
    } else if (Call<"instance_exists">(c, obj_player_shield)) {
        Self<"sprite_index">(c) = spr_capsule_speed;
    } else {
        // Both ends are included, so each of the five table entries can come up; a draw of 3 gives
        // the bomb capsule.
        Self<"spr">(c) = Call<"irandom_range">(c, 0, 4);
        const GameValue draw = Self<"spr">(c);
        for (int32_t i = 0; i < 5; ++i) {
            if (draw != GameValue(i)) continue;
            Self<"sprite_index">(c) = kItemsPickupRandomKinds[i];
            break;
        }
    }
}

// Drifts down the screen while sliding between the playfield's margins.
void txs_Object_obj_power_up_coin_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeImage)) return;
    // The view's speed is taken off the drift: at view_speed 0 y grows by 0.6 a step, at 1 it
    // shrinks by 0.4.
    Self<"y">(c) += GameValue(0.6) - Global<"view_speed">(c);
    if (Self<"y">(c) > Global<"y_camera_end">(c) + 16) Call<"instance_destroy">(c);
    const GameValue x = Self<"x">(c);
    // An x that does not compare counts as left of the right margin.
    if (!(x >= Global<"x_camera_playfield_end">(c) - kItemsPickupMargin)) {
        // Between the margins neither branch writes going_right, so the capsule keeps its
        // direction until it reaches the other side. With the playfield beginning at 100, it turns
        // right at x 132 or less.
        if (x <= Global<"x_camera_playfield_begin">(c) + kItemsPickupMargin) Self<"going_right">(c) = 1;
    } else {
        Self<"going_right">(c) = -1;
    }
    Self<"hspd">(c) = Call<"sign">(c, Self<"going_right">(c));
    Self<"x">(c) += Self<"hspd">(c);
}

void txs_Object_obj_power_up_coin_Collision_obj_player(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"audio_play_sound">(c, snd_item, 10, false);
    Other<"flash_alpha">(c) = 1;
    Other<"snd_bullet_timer">(c) = 0;
    // Must run before the capsule is destroyed, as it reads the capsule's sprite. The rank rises
    // by 2 whatever the gift was.
    ItemsPickup_Give(c);
    Global<"player_rank">(c) += 2;
    Call<"instance_destroy">(c);
}

void txs_Object_obj_bullet_coin_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"pause">(c)) {
        // No speed is saved for later: the first step after the pause sets speed and direction
        // anew through move_towards_point.
        Self<"speed">(c) = 0;
        return;
    }
    const GameValue ship = Call<"instance_find">(c, obj_player, 0);
    // Aims again at the ship's present place on each running step, at 6 pixels a step. With no
    // ship, the coin keeps whatever motion it had.
    if (ship != GameValue(kItemsPickupNoone)) Call<"move_towards_point">(c, Of<"x">(c, ship), Of<"y">(c, ship), 6);
}

void txs_Object_obj_bullet_coin_Collision_obj_player(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"audio_play_sound">(c, snd_bullet_coin, 10, false);
    Other<"flash_alpha">(c) = 1;
    Global<"bullet_coins">(c) += 1;
    // Ten coins raise the rank as much as one capsule.
    Global<"player_rank">(c) += 0.2;
    Call<"instance_destroy">(c);
}

void ItemsPickups_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_power_up_coin_Create_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_coin_Step_0),
                              GAME_FUNCTION(txs_Object_obj_power_up_coin_Collision_obj_player),
                              GAME_FUNCTION(txs_Object_obj_bullet_coin_Step_0),
                              GAME_FUNCTION(txs_Object_obj_bullet_coin_Collision_obj_player),
                          });
}
