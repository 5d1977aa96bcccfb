// Flying enemies that come down the screen: the hovering fan enemy (6), the
// divers (8, 13, 23), the descend-and-cross kinds (9, 3) with the weaving
// wave flier (15), and the wave-group divers (21, 14). Each follows the flying-enemy pattern with its own values.
#include "Game_AssetIds.h"
#include "flyers/Flyer_Pattern.h"
#include "helpers/Game_Rows.h"

namespace {

// ---------------------------------------------------------------------------
// obj_enemy_6: drops in spinning, hovers 100 below the top with the camera,
// fires four fans of three shots on its animation's last step, climbs out.

constexpr double kFlyerFanSpeed = 1.5;
constexpr double kFlyerFanHover = 100;
constexpr double kFlyerFanArming = 50;

void FlyerFan_Fire(GameCtx& c)
{
    Self<"bomb_turn">(c) -= 1;
    Self<"can_shoot">(c) = false;
    Self<"ypositive">(c) = false;
    if (FlyerPattern_Ship(c) == GameValue(kFlyerNoone)) return;
    for (Self<"i">(c) = 230; Self<"i">(c) < 321; Self<"i">(c) += 45) {
        FlyerPattern_Fire(
            c, {obj_bomb_2, Self<"x">(c), Self<"y">(c)}, [](GameCtx& w) { return Other<"i">(w).Get(); },
            [](GameCtx& w) { return FlyerPattern_RankSpeed(w, 1.5, 2.5); });
    }
}

void FlyerFan_Move(GameCtx& c)
{
    if (Self<"movement">(c) == GameValue(0)) {
        Self<"y">(c) += Self<"ypositive">(c) ? kFlyerFanSpeed : -kFlyerFanSpeed;
        Self<"image_speed">(c) = 0;
        Self<"image_index">(c) = 0;
    }
    if (Self<"y">(c) >= Global<"y_camera_begin">(c) + kFlyerFanHover) Self<"movement">(c) = 1;
    if (Self<"movement">(c) == GameValue(1)) {
        Self<"y">(c) -= Global<"view_speed">(c);
        if (Self<"bomb_timer">(c) < kFlyerFanArming && !Self<"can_shoot">(c)) {
            Self<"bomb_timer">(c) += 1;
        } else {
            Self<"can_shoot">(c) = true;
            Self<"bomb_timer">(c) = 0;
            Self<"image_speed">(c) = 1;
        }
    }
    Self<"last_frame">(c) = FlyerPattern_LastFrame(c);
    if (Self<"image_index">(c) == Self<"last_frame">(c).Get() && Self<"can_shoot">(c) && Self<"bomb_turn">(c) > 0 &&
        !Global<"respawn">(c))
        FlyerFan_Fire(c);
    if (Self<"bomb_turn">(c) == GameValue(0)) Self<"movement">(c) = 0;
}

}  // namespace

void txs_Object_obj_enemy_6_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    FlyerPattern_Create(c);
    Self<"movement">(c) = 0;
    Self<"bomb_timer">(c) = 0;
    Self<"can_shoot">(c) = false;
    Self<"ypositive">(c) = true;
    Self<"bomb_turn">(c) = 4;
    Call<"alarm_set">(c, 0, 1);
}

void txs_Object_obj_enemy_6_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c)) {
        if (Self<"movement">(c) == GameValue(0)) Self<"image_angle">(c) += kFlyerSpinStep;
        else Self<"image_angle">(c) = 0;
    }
    Call<"alarm_set">(c, 0, 3);
}

void txs_Object_obj_enemy_6_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeImage)) return;
    if (FlyerPattern_InsideScreen(c)) FlyerFan_Move(c);
    if (Self<"y">(c) <= Global<"y_camera_begin">(c) && !Self<"ypositive">(c)) {
        FlyerPattern_Leave(c);
        return;
    }
    FlyerPattern_CheckAlive(c);
}

// ---------------------------------------------------------------------------
// obj_enemy_8, 13, 23: fall straight down at a speed drawn by rank; 13 and 23
// speed up some way down, 23 then drifts sideways and takes hits.

namespace {

struct FlyerDiver {
    const char* object;
    double fast[2];  // speed range above rank 10
    double slow[2];
    bool speedsUp;
    bool armoured;  // obj_enemy_23: hit limit, sideways drift
};
constexpr FlyerDiver kFlyerDivers[] = {
    {"obj_enemy_8", {1.5, 2.5}, {1, 1.5}, false, false},
    {"obj_enemy_13", {1, 2}, {0.5, 1.5}, true, false},
    {"obj_enemy_23", {1, 2}, {0.5, 1.5}, true, true},
};

void FlyerDiver_Create(GameCtx& c, const FlyerDiver& d)
{
    Self<"direction">(c) = 270;
    if (FlyerPattern_RankAbove(c)) Self<"speed">(c) = Call<"random_range">(c, d.fast[0], d.fast[1]);
    else Self<"speed">(c) = Call<"random_range">(c, d.slow[0], d.slow[1]);
    if (d.armoured) Self<"hit_count">(c) = 0;
    Self<"cur_speed">(c) = Self<"speed">(c);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"is_alive">(c) = true;
    Self<"is_out">(c) = false;
    if (d.armoured) Self<"xpositive">(c) = FlyerPattern_LeftHalf(c);
}

void FlyerDiver_Step(GameCtx& c, const FlyerDiver& d)
{
    if (Game_Paused(c, kGameFreezeSpeed)) return;
    if (d.speedsUp) FlyerPattern_SpeedUp(c);
    if (d.armoured && Self<"y">(c) > Global<"y_camera_begin">(c) + Call<"irandom_range">(c, 190, 250))
        Self<"x">(c) += Self<"xpositive">(c) ? 2 : -2;
    if (Self<"y">(c) > Global<"y_camera_end">(c) + 8) {
        FlyerPattern_Leave(c);
        return;
    }
    if (d.armoured && Self<"hit_count">(c) >= GameValue(FlyerPattern_RankAbove(c) ? 10 : 5))
        Self<"is_alive">(c) = false;
    FlyerPattern_CheckAlive(c);
}

}  // namespace

// ---------------------------------------------------------------------------
// obj_enemy_9: descends to 30 below the ship (or 30 above the bottom), turns
// its sprite and flies off sideways, flapping its animation.

namespace {

void FlyerCross_Turn(GameCtx& c)
{
    Self<"movement">(c) = 1;
    Self<"image_angle">(c) += Self<"xpositive">(c) ? 90 : -90;
}

void FlyerCross_Descend(GameCtx& c, const GameValue& line)
{
    if (Self<"y">(c) < line) Self<"y">(c) += Self<"vspd">(c);
    else FlyerCross_Turn(c);
}

}  // namespace

void txs_Object_obj_enemy_9_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"movement">(c) = 0;
    Self<"xpositive">(c) = FlyerPattern_LeftHalf(c);
    Self<"is_out">(c) = false;
    Self<"is_alive">(c) = true;
    Self<"image_toggle">(c) = 1;
}

void txs_Object_obj_enemy_9_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeImage)) return;
    Self<"vspd">(c) = Global<"player_rank">(c) < GameValue(10) ? 1.5 : 2.5;
    const GameValue ship = FlyerPattern_Ship(c);
    const bool found = ship != GameValue(kFlyerNoone);
    if (found && Self<"movement">(c) == GameValue(0) && Of<"y">(c, ship) + 30 < Global<"y_camera_end">(c).Get())
        FlyerCross_Descend(c, Of<"y">(c, ship) + 30);
    else if (Self<"movement">(c) == GameValue(0)) FlyerCross_Descend(c, Global<"y_camera_end">(c) - 30);
    if (Self<"movement">(c) == GameValue(1)) {
        Self<"x">(c) += Self<"xpositive">(c) ? 1.5 : -1.5;
        Self<"y">(c) -= Global<"view_speed">(c);
    }
    FlyerPattern_Flap(c);
    if (Self<"x">(c) < Global<"x_camera_playfield_begin">(c) - 12 ||
        Self<"x">(c) > Global<"x_camera_playfield_end">(c) + 12) {
        FlyerPattern_Leave(c);
        return;
    }
    FlyerPattern_CheckAlive(c);
}

// ---------------------------------------------------------------------------
// obj_enemy_3 and obj_enemy_15: descend to a line, then cross on a sine wave
// while spinning; an aimed shot every 180 steps above rank 10. Primary group
// kinds. obj_enemy_3's line follows the view and it leaves just outside the
// playfield; obj_enemy_15 keeps to room row 200 and fixed columns.

namespace {

struct FlyerWeaver {
    const char* object;
    bool followsView;  // the line lies `line` below the view's top; else at room y `line`
    double line;
    double dx;         // sideways per step
    bool byPlayfield;  // leaves `left`/`right` beyond the playfield edges; else at those columns
    double left, right;
};
constexpr FlyerWeaver kFlyerWeavers[] = {
    {"obj_enemy_3", true, 100, 1, true, -12, 12},
    {"obj_enemy_15", false, 200, 1.5, false, 173, 467},
};

void FlyerWeaver_Create(GameCtx& c, const FlyerWeaver&)
{
    Self<"movement">(c) = 0;
    Self<"xpositive">(c) = FlyerPattern_LeftHalf(c);
    Self<"angle">(c) = 0;
    Self<"is_out">(c) = false;
    Self<"is_alive">(c) = true;
    Call<"alarm_set">(c, 0, 1);
    Call<"alarm_set">(c, 1, 1);
    Self<"group_wave">(c) = 0;
}

void FlyerWeaver_Shot(GameCtx& c, const FlyerWeaver&)
{
    FlyerPattern_AimedShot(c, 2);
    Call<"alarm_set">(c, 1, 180);
}

void FlyerWeaver_Step(GameCtx& c, const FlyerWeaver& k)
{
    if (Game_Paused(c, kGameFreezeNone)) return;
    const GameValue line = k.followsView ? Global<"y_camera_begin">(c) + k.line : GameValue(k.line);
    if (Self<"movement">(c) == GameValue(0) && Self<"y">(c) < line) Self<"y">(c) += 2.5;
    if (Self<"movement">(c) == GameValue(0) && Self<"y">(c) >= line) Self<"movement">(c) = 1;
    if (Self<"movement">(c) == GameValue(1)) FlyerPattern_Weave(c, k.dx, line);
    const GameValue left = k.byPlayfield ? Global<"x_camera_playfield_begin">(c) + k.left : GameValue(k.left);
    const GameValue right = k.byPlayfield ? Global<"x_camera_playfield_end">(c) + k.right : GameValue(k.right);
    if (Self<"x">(c) <= left || Self<"x">(c) >= right) {
        FlyerPattern_Leave(c);
        return;
    }
    FlyerPattern_CheckAlive(c);
}

}  // namespace

// ---------------------------------------------------------------------------
// obj_enemy_21: slants down, drops straight for 21 steps firing one aimed fan
// on the first, slants down the other way. A primary group kind.

namespace {

void FlyerSlant_Fan(GameCtx& c, const GameValue& ship)
{
    const GameValue aim = FlyerPattern_AimAt(c, ship);
    for (Self<"i">(c) = 0; Self<"i">(c) < 45; Self<"i">(c) += 15) {
        FlyerPattern_Fire(
            c, {obj_bomb_1, Self<"x">(c), Self<"y">(c)}, [&](GameCtx& w) { return aim + Other<"i">(w).Get(); },
            [](GameCtx& w) { return FlyerPattern_RankSpeed(w, 1.5, 2.5); },
            [](GameCtx& w) { return Self<"_tmp_speed">(w) + Global<"player_skill">(w).Get(); });
        Self<"image_index">(c) = 0;
    }
}

}  // namespace

void txs_Object_obj_enemy_21_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"movement">(c) = 0;
    Self<"xpositive">(c) = FlyerPattern_LeftHalf(c);
    Self<"is_out">(c) = false;
    Self<"is_alive">(c) = true;
    Self<"is_bombing">(c) = false;
    Self<"group_wave">(c) = 0;
    Self<"shooting_timer_max">(c) = 20;
    Self<"vspd">(c) = 2.4;
}

void txs_Object_obj_enemy_21_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeNone)) return;
    const double side = Self<"xpositive">(c) ? 1 : -1;
    if (Self<"movement">(c) == GameValue(0)) {
        Self<"y">(c) += Self<"vspd">(c);
        Self<"x">(c) += side;
    }
    if (Self<"movement">(c) == GameValue(0) && Self<"y">(c) >= Global<"y_camera_begin">(c) + 130)
        Self<"movement">(c) = 1;
    if (Self<"movement">(c) == GameValue(1)) {
        Self<"y">(c) += Call<"max">(c, Self<"vspd">(c) - 0.05, 0.5);
        Self<"is_bombing">(c) = Self<"shooting_timer_max">(c) == GameValue(20);
        if (Self<"shooting_timer_max">(c) == GameValue(0)) Self<"movement">(c) = 2;
        else Self<"shooting_timer_max">(c) -= 1;
    }
    if (Self<"movement">(c) == GameValue(2)) {
        Self<"y">(c) += Self<"vspd">(c);
        Self<"x">(c) -= side;
    }
    const GameValue ship = FlyerPattern_Ship(c);
    if (ship != GameValue(kFlyerNoone) && Self<"is_bombing">(c) && !Global<"respawn">(c)) FlyerSlant_Fan(c, ship);
    if (Self<"x">(c) <= Global<"x_camera_playfield_begin">(c) - 12 ||
        Self<"x">(c) >= Global<"x_camera_playfield_end">(c) + 12) {
        FlyerPattern_Leave(c);
        return;
    }
    FlyerPattern_CheckAlive(c);
}

// Its Alarm 0 has no actions and nothing sets that alarm: the event is empty by
// design, so its row gets a function that does nothing.
void txs_Object_obj_enemy_21_Alarm_0(CInstance* self, CInstance* other) { GameFrame c(self, other, __func__); }

// ---------------------------------------------------------------------------
// obj_enemy_14: falls at a random speed; some way into the view it turns to
// the ship and speeds up while still above it. A secondary group kind.

void txs_Object_obj_enemy_14_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"direction">(c) = 270;
    if (FlyerPattern_RankAbove(c)) Self<"speed">(c) = Call<"random_range">(c, 2, 3);
    else Self<"speed">(c) = Call<"random_range">(c, 0.5, 1.5);
    Self<"cur_speed">(c) = Self<"speed">(c);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"is_alive">(c) = true;
    Self<"is_out">(c) = false;
    Self<"group_wave">(c) = 0;
}

void txs_Object_obj_enemy_14_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeSpeed)) return;
    if (Self<"y">(c) > Global<"y_camera_begin">(c) + Call<"irandom_range">(c, 50, 120)) {
        const GameValue ship = FlyerPattern_Ship(c);
        if (ship != GameValue(kFlyerNoone) && !Global<"respawn">(c) && Self<"y">(c) < Of<"y">(c, ship) - 20) {
            Self<"direction">(c) = FlyerPattern_AimAt(c, ship);
            Self<"cur_speed">(c) = Call<"min">(c, Self<"cur_speed">(c) + 0.05, Call<"choose">(c, 3, 4));
        }
    }
    if (Self<"y">(c) > Global<"y_camera_end">(c) + 8) {
        FlyerPattern_Leave(c);
        return;
    }
    FlyerPattern_CheckAlive(c);
}

namespace {

// Alarm 0 of the weavers: the spin.
void FlyerWeaver_Spin(GameCtx& c, const FlyerWeaver&) { FlyerPattern_Spin(c); }

}  // namespace

// The kinds' own events; their contacts, End Step and Destroy are their rows
// in the kinds' table.
void FlyerKindsDive_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_enemy_6_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_6_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_6_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_9_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_9_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_21_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_21_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_21_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_14_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_14_Step_0),
                          });
    GameRows_Add<GameRowsByObject<"Create_0">, kFlyerDivers, FlyerDiver_Create>(out);
    GameRows_Add<GameRowsByObject<"Step_0">, kFlyerDivers, FlyerDiver_Step>(out);
    GameRows_Add<GameRowsByObject<"Create_0">, kFlyerWeavers, FlyerWeaver_Create>(out);
    GameRows_Add<GameRowsByObject<"Alarm_0">, kFlyerWeavers, FlyerWeaver_Spin>(out);
    GameRows_Add<GameRowsByObject<"Alarm_1">, kFlyerWeavers, FlyerWeaver_Shot>(out);
    GameRows_Add<GameRowsByObject<"Step_0">, kFlyerWeavers, FlyerWeaver_Step>(out);
}
