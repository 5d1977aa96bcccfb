// Three flying enemies of the mixed waves: obj_enemy_5 rises half seen,
// loops once and dashes off; obj_enemy_20 dives trembling to a random depth
// and turns back, firing one parting shot when killed; obj_enemy_4 drops in,
// swings on a slanted line firing fans at each bottom, then drifts away.
#include "Game_AssetIds.h"
#include "flyers/Flyer_Parts.h"
#include "flyers/Flyer_Pattern.h"

namespace {

// obj_enemy_20's death: 50 points, no coin, no wave bonus.
constexpr FlyerReward kFlyerLoopReward20{50, kFlyerNoCoin, FlyerBonus::None};
// obj_enemy_20 stops its speed and animation but restores only the animation.
constexpr GameFreeze kFlyerLoopFreezeDive{true, true, false, true};
// obj_enemy_5 the same: its dash sets the speed again on every running step.
// A pause that left the dash its speed flew it on while the game stood still,
// through a ship that could not move out of its way.
constexpr GameFreeze kFlyerLoopFreezeDash{true, true, false, true};

bool FlyerLoop_StageScrolls(GameCtx& c)
{
    return Global<"level">(c) != GameValue(3) && Global<"level">(c) != GameValue(7);
}

}  // namespace

// ---------------------------------------------------------------------------
// obj_enemy_5

void txs_Object_obj_enemy_5_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    FlyerPattern_Create(c);
    Self<"movement">(c) = 0;
    Self<"sec_move_count">(c) = 0;
    Self<"sin_count">(c) = 0;
    Self<"xpositive">(c) = FlyerPattern_LeftHalf(c);
    Self<"group_wave">(c) = 0;
}

// The line is 150 pixels below the top of the view, read on every step.
void txs_Object_obj_enemy_5_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kFlyerLoopFreezeDash)) return;
    const GameValue line = Global<"y_camera_begin">(c) + 150;
    if (Self<"movement">(c) == GameValue(0) && Self<"y">(c) > line) {
        Self<"y">(c) -= 2.5;
        Self<"image_alpha">(c) = 0.5;
    }
    if (Self<"movement">(c) == GameValue(0) && Self<"y">(c) <= line) Self<"movement">(c) = 1;
    if (Self<"movement">(c) == GameValue(1)) {
        Self<"image_alpha">(c) = 1;
        if (Self<"sec_move_count">(c) < GameValue(80)) {
            Self<"sin_count">(c) += 1.5;
            const GameValue theta = Self<"sin_count">(c) * 0.05;
            const GameValue dx = Call<"cos">(c, theta) * 5;
            if (Self<"xpositive">(c)) Self<"x">(c) += dx;
            else Self<"x">(c) -= dx;
            Self<"y">(c) -= Call<"sin">(c, theta) * 5;
        } else {
            Self<"direction">(c) = Self<"xpositive">(c) ? 45 : 225;
            Self<"speed">(c) = Global<"player_skill">(c) + 1;
        }
    }
    if (Self<"y">(c) <= line) Self<"sec_move_count">(c) += 1;
    if (Self<"y">(c) > Global<"y_camera_end">(c) || Self<"y">(c) < Global<"y_camera_begin">(c) - 40)
        FlyerPattern_Leave(c);
    if (Self<"x">(c) <= Global<"x_camera_playfield_begin">(c) - 8 ||
        Self<"x">(c) >= Global<"x_camera_playfield_end">(c) + 8)
        FlyerPattern_Leave(c);
    FlyerPattern_CheckAlive(c);
}

// ---------------------------------------------------------------------------
// obj_enemy_20

void txs_Object_obj_enemy_20_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"direction">(c) = 270;
    Self<"cur_speed">(c) = 2;
    FlyerPattern_Create(c);
    Self<"move_count">(c) = 0;
    Self<"is_returning">(c) = false;
}

// The turning depth is drawn anew on every step (250 to 340 below the top).
void txs_Object_obj_enemy_20_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kFlyerLoopFreezeDive)) return;
    Self<"x">(c) -= Call<"sin">(c, Self<"move_count">(c) * 0.04) * 1.2;
    if (FlyerLoop_StageScrolls(c)) Self<"y">(c) -= Global<"view_speed">(c);
    Self<"move_count">(c) += Call<"irandom_range">(c, 1, 5);
    if (Self<"y">(c) > Global<"y_camera_begin">(c) + Call<"irandom_range">(c, 250, 340)) Self<"is_returning">(c) = true;
    const GameValue pick = Call<"choose">(c, 3, 4);
    const GameValue d = Call<"min">(c, Self<"cur_speed">(c) + 0.01, pick);
    if (Self<"is_returning">(c)) Self<"y">(c) -= d;
    else Self<"y">(c) += d;
    if (Self<"y">(c) > Global<"y_camera_end">(c) + 8) FlyerPattern_Leave(c);
    FlyerPattern_CheckAlive(c);
}

// 50 points and a parting shot at the ship; no coin, no wave bonus.
void txs_Object_obj_enemy_20_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!FlyerPattern_Destroy(c, kFlyerLoopReward20)) return;
    const GameValue ship = FlyerPattern_Ship(c);
    if (ship == GameValue(kFlyerNoone) || Global<"respawn">(c)) return;
    FlyerPattern_Fire(
        c, FlyerShotSpot{obj_bomb_2, Self<"x">(c), Self<"y">(c)},
        [&](GameCtx& w) { return FlyerPattern_AimAt(w, ship); },
        [](GameCtx& w) { return FlyerPattern_RankSpeed(w, 1.5, 2.5); });
}

// ---------------------------------------------------------------------------
// obj_enemy_4

void txs_Object_obj_enemy_4_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"movement">(c) = 0;
    Self<"life_time">(c) = 0;
    Self<"xpositive">(c) = FlyerPattern_LeftHalf(c);
    Self<"angle">(c) = 0;
    Self<"is_out">(c) = false;
    Self<"is_alive">(c) = true;
    Self<"can_shoot">(c) = false;
}

namespace {

// Sideways by `side` (towards larger x when xpositive), the height on the swing's line.
void FlyerSwingLoop_Move(GameCtx& c, const GameValue& side)
{
    if (Self<"xpositive">(c)) Self<"x">(c) += side;
    else Self<"x">(c) -= side;
    Self<"y">(c) = Global<"y_camera_begin">(c) + 100 + Call<"sin">(c, Self<"angle">(c)) * 70;
    Self<"angle">(c) += 0.04;
}

// Three shots down-left, down and down-right; the creator's i is each shot's direction.
void FlyerSwingLoop_Fan(GameCtx& c)
{
    for (Self<"i">(c) = 230; Self<"i">(c) < GameValue(321); Self<"i">(c) += 45)
        FlyerPattern_Fire(
            c, FlyerShotSpot{obj_bomb_1, Self<"x">(c), Self<"y">(c)}, [](GameCtx& w) { return Other<"i">(w).Get(); },
            [](GameCtx& w) { return FlyerPattern_RankSpeed(w, 1.5, 2.5); });
}

}  // namespace

void txs_Object_obj_enemy_4_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeImage)) return;
    const GameValue hold = Global<"y_camera_begin">(c) + 100;
    if (Self<"movement">(c) == GameValue(0) && Self<"y">(c) < hold) Self<"y">(c) += 2.5;
    if (Self<"movement">(c) == GameValue(0) && Self<"y">(c) >= hold) Self<"movement">(c) = 1;
    if (Self<"life_time">(c) < GameValue(500)) {
        Self<"life_time">(c) += 1;
        if (Self<"movement">(c) == GameValue(1)) {
            FlyerSwingLoop_Move(c, Call<"cos">(c, Self<"angle">(c)) * 1.5);
            if (Self<"y">(c) >= Global<"y_camera_begin">(c) + 169.98 && !Self<"can_shoot">(c))
                Self<"can_shoot">(c) = true;
        }
        if (Self<"can_shoot">(c) && !Global<"respawn">(c)) {
            Self<"can_shoot">(c) = false;
            if (FlyerPattern_Ship(c) != GameValue(kFlyerNoone)) FlyerSwingLoop_Fan(c);
        }
    } else {
        FlyerSwingLoop_Move(c, GameValue(-1));
    }
    if (Self<"movement">(c) == GameValue(1) &&
        (Self<"x">(c) < Global<"x_camera_playfield_begin">(c) - Self<"sprite_width">(c) ||
         Self<"x">(c) > Global<"x_camera_playfield_end">(c) + Self<"sprite_width">(c)))
        FlyerPattern_Leave(c);
    FlyerPattern_CheckAlive(c);
}

void FlyerKindsLoop_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_enemy_5_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_5_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_20_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_20_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_20_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_4_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_4_Step_0),
                          });
}
