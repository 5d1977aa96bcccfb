// The swaying wave enemies obj_enemy_1 and obj_enemy_11 (one body, their
// constants in a table), the three-leg flyer obj_enemy_10b, and the aimed
// shot of their Alarm 0.
#include "Game_AssetIds.h"
#include "flyers/Flyer_Parts.h"
#include "flyers/Flyer_Pattern.h"
#include "helpers/Game_Rows.h"

namespace {

struct FlyerSwayKind {
    const char* object;
    double amplitude;  // sideways pixels per step at the sway's peak
    double descent;    // pixels per step down
    double phase;      // added to move_count per step
    double shotLow;    // the aimed shot's speed: [shotLow, shotLow + shotRange)
    double shotRange;
};

// The swaying kinds, whose Create, Step and Alarm 0 are the bodies below.
constexpr FlyerSwayKind kFlyerSwayKinds[] = {
    {"obj_enemy_1", 1.4, 0.5, 0.6, 2, 1.5},
    {"obj_enemy_11", 2, 0.4, 0.5, 2.5, 1},
};
// obj_enemy_10b takes only the aimed shot.
constexpr FlyerSwayKind kFlyerSwayEnemy10b{"obj_enemy_10b", 0, 0, 0, 2.5, 1};

void FlyerSway_Create(GameCtx& c, const FlyerSwayKind&)
{
    FlyerPattern_Create(c);
    Self<"toggle">(c) = true;
    Self<"move_count">(c) = 0;
    Call<"alarm_set">(c, 0, 60);
    Self<"group_wave">(c) = 0;
}

void FlyerSway_Step(GameCtx& c, const FlyerSwayKind& k)
{
    if (Game_Paused(c, kGameFreezeImage)) return;
    const GameValue sway = Call<"sin">(c, Self<"move_count">(c) * 0.04) * k.amplitude;
    if (Self<"toggle">(c)) Self<"x">(c) -= sway;
    else Self<"x">(c) += sway;
    Self<"y">(c) += k.descent;
    Self<"move_count">(c) += k.phase;
    if (Self<"y">(c) > Global<"y_camera_end">(c) + 8) FlyerPattern_Leave(c);
    FlyerPattern_CheckAlive(c);
}

// One shot at the ship while the player's rank is above 10; re-armed in every case.
void FlyerSway_Alarm(GameCtx& c, const FlyerSwayKind& k)
{
    if (!Global<"pause">(c)) {
        const GameValue ship = FlyerPattern_Ship(c);
        if (ship != GameValue(kFlyerNoone) && Global<"player_rank">(c) > 10 && !Global<"respawn">(c)) {
            FlyerPattern_Fire(
                c, FlyerShotSpot{obj_bomb_1, Self<"x">(c), Self<"y">(c)},
                [&](GameCtx& w) { return FlyerPattern_AimAt(w, ship); },
                [&](GameCtx& w) { return Call<"random_range">(w, k.shotLow, k.shotLow + k.shotRange); });
        }
    }
    Call<"alarm_set">(c, 0, 180);
}

// obj_enemy_10b: after the leg's motion, the animation plays up to its last frame.
void FlyerLegs_Animate(GameCtx& c)
{
    if (Global<"level">(c) != GameValue(3) && Global<"level">(c) != GameValue(7)) Self<"y">(c) -= 0.3;
    Self<"last_frame">(c) = FlyerPattern_LastFrame(c);
    Self<"image_speed">(c) = Self<"image_index">(c) == Self<"last_frame">(c) ? 0 : 1;
}

}  // namespace

void txs_Object_obj_enemy_10b_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    FlyerSway_Alarm(c, kFlyerSwayEnemy10b);
}

void txs_Object_obj_enemy_10b_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"movement">(c) = 0;
    Self<"ypositive">(c) = Self<"y">(c) < Global<"y_camera_begin">(c) + 180;
    Self<"xpositive">(c) = FlyerPattern_LeftHalf(c);
    Self<"is_out">(c) = false;
    Self<"is_alive">(c) = true;
    Call<"alarm_set">(c, 0, 60);
    Self<"group_wave">(c) = 0;
}

// Three legs: in vertically, across, out vertically flipped. A turn takes
// effect in the step it happens.
void txs_Object_obj_enemy_10b_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeNone)) return;
    const bool down = Self<"ypositive">(c).Get().Truth();
    if (Self<"movement">(c) == GameValue(0)) {
        Self<"image_speed">(c) = 0;
        if (down) {
            Self<"y">(c) += 2;
            Self<"image_angle">(c) = 90;
        } else {
            Self<"image_angle">(c) = 270;
            Self<"y">(c) -= 2;
        }
    }
    if (down) {
        if (Self<"movement">(c) == GameValue(0) && Self<"y">(c) >= Global<"y_camera_begin">(c) + 180)
            Self<"movement">(c) = 1;
        if (Self<"movement">(c) == GameValue(1) && Self<"x">(c) >= GameValue(380)) {
            Self<"movement">(c) = 2;
            Self<"image_index">(c) = 0;
        }
    } else {
        if (Self<"movement">(c) == GameValue(0) && Self<"y">(c) <= Global<"y_camera_end">(c) - 180)
            Self<"movement">(c) = 1;
        if (Self<"movement">(c) == GameValue(1) && Self<"x">(c) <= GameValue(260)) {
            Self<"movement">(c) = 2;
            Self<"image_index">(c) = 0;
        }
    }
    if (Self<"movement">(c) == GameValue(1)) {
        if (Self<"xpositive">(c)) Self<"x">(c) += 2;
        else Self<"x">(c) -= 2;
        FlyerLegs_Animate(c);
    }
    if (Self<"movement">(c) == GameValue(2)) {
        Self<"y">(c) += down ? 2 : -2;
        Self<"image_yscale">(c) = -1;
        Self<"image_angle">(c) = down ? 180 : 0;
        FlyerLegs_Animate(c);
    }
    if (Self<"x">(c) < Global<"x_camera_playfield_begin">(c) - 8) FlyerPattern_Leave(c);
    FlyerPattern_CheckAlive(c);
}

void FlyerKindsSway_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_enemy_10b_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_10b_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_10b_Alarm_0),
                          });
    GameRows_Add<GameRowsByObject<"Create_0">, kFlyerSwayKinds, FlyerSway_Create>(out);
    GameRows_Add<GameRowsByObject<"Step_0">, kFlyerSwayKinds, FlyerSway_Step>(out);
    GameRows_Add<GameRowsByObject<"Alarm_0">, kFlyerSwayKinds, FlyerSway_Alarm>(out);
}
