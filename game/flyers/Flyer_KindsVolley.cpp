// The volley firers: obj_enemy_19 grows in, wanders, fires four volleys and
// shrinks away; obj_enemy_12 and obj_enemy_17 (one body, their differences
// in a table) come down to a holding line, fire four volleys timed by a
// counter and their animation, and climb out; the flame of obj_enemy_25
// follows its mother and fires a fan on its last frame.
#include "Game_AssetIds.h"
#include "flyers/Flyer_Parts.h"
#include "flyers/Flyer_Pattern.h"

namespace {

// A volley of obj_bomb_x from (x, y + dy): directions 230 and on by `step`
// below 321, read from the firer's own i; the speed by the player's rank.
struct FlyerVolley2 {
    int32_t shot;
    double dy;
    double step;
    double depth;
    double slow;  // player_rank 10 or less
    double fast;  // above 10
    bool turned;  // image_angle follows the direction
};

void FlyerVolley_Fire(GameCtx& c, const FlyerVolley2& v)
{
    for (Self<"i">(c) = 230; Self<"i">(c) < GameValue(321); Self<"i">(c) += v.step) {
        FlyerPattern_Fire(
            c, FlyerShotSpot{v.shot, Self<"x">(c), Self<"y">(c) + v.dy, GameValue(v.depth)},
            [&](GameCtx& w) {
                // The turned shots face their direction, set in the same with block.
                if (v.turned) Self<"image_angle">(w) = Other<"i">(w);
                return Other<"i">(w).Get();
            },
            [&](GameCtx& w) { return FlyerPattern_RankSpeed(w, v.slow, v.fast); });
    }
}

constexpr FlyerVolley2 kFlyerVolleyEnemy19{obj_bomb_6, 14, 30, -20, 2.5, 3.5, true};

// obj_enemy_12 and obj_enemy_17.
struct FlyerHoverKind {
    double move;       // pixels per step while descending or climbing
    double line;       // the holding line below the top of the view
    bool sways;        // sideways sway and spin (12)
    bool climbAlways;  // climbs with the view in every stage (17), else not in stages 3 and 7
    double timer;      // steps before a volley is due
    bool lastFrame;    // fires on its last frame (12), else when its frame rounds to 5
    bool needsShip;    // a volley needs the player's ship (12)
    FlyerVolley2 volley;
};

constexpr FlyerHoverKind kFlyerHoverEnemy12{1.5, 100,  true, false,
                                              50,  true, true, FlyerVolley2{obj_bomb_2, 0, 45, -10, 1.5, 2.5, false}};
constexpr FlyerHoverKind kFlyerHoverEnemy17{2.5, 110,   false, true,
                                              40,  false, false, FlyerVolley2{obj_bomb_2, 0, 25, -20, 2.5, 3.5, false}};

void FlyerHover_Create(GameCtx& c, const FlyerHoverKind& k)
{
    FlyerPattern_Create(c);
    if (!k.sways) Self<"cur_img_speed">(c) = 0;
    Self<"movement">(c) = 0;
    if (k.sways) Self<"move_count">(c) = 0;
    Self<"bomb_timer">(c) = 0;
    Self<"can_shoot">(c) = false;
    Self<"ypositive">(c) = true;
    Self<"bomb_turn">(c) = 4;
    if (k.sways) Call<"alarm_set">(c, 0, 1);
}

bool FlyerHover_OnFireFrame(GameCtx& c, const FlyerHoverKind& k)
{
    if (k.lastFrame) return Self<"image_index">(c) == Self<"last_frame">(c);
    return Call<"round">(c, Self<"image_index">(c)) == GameValue(5);
}

void FlyerHover_Hold(GameCtx& c, const FlyerHoverKind& k)
{
    if (k.sways) Self<"x">(c) -= Call<"sin">(c, Self<"move_count">(c) * 0.04) * 1.2;
    if (k.climbAlways || (Global<"level">(c) != GameValue(3) && Global<"level">(c) != GameValue(7)))
        Self<"y">(c) -= Global<"view_speed">(c);
    if (k.sways) Self<"move_count">(c) += 3;
    if (Self<"bomb_timer">(c) < GameValue(k.timer) && !Self<"can_shoot">(c)) {
        Self<"bomb_timer">(c) += 1;
    } else {
        Self<"can_shoot">(c) = true;
        Self<"bomb_timer">(c) = 0;
        Self<"image_speed">(c) = 1;
    }
}

void FlyerHover_Step(CInstance* self, CInstance* other, const char* name, const FlyerHoverKind& k)
{
    GameFrame c(self, other, name);
    if (Game_Paused(c, kGameFreezeImage)) return;
    if (FlyerPattern_InsideScreen(c)) {
        if (Self<"movement">(c) == GameValue(0)) {
            if (Self<"ypositive">(c)) Self<"y">(c) += k.move;
            else Self<"y">(c) -= k.move;
            Self<"image_speed">(c) = 0;
            Self<"image_index">(c) = 0;
        }
        if (Self<"y">(c) >= Global<"y_camera_begin">(c) + k.line) Self<"movement">(c) = 1;
        if (Self<"movement">(c) == GameValue(1)) FlyerHover_Hold(c, k);
        if (k.lastFrame) Self<"last_frame">(c) = FlyerPattern_LastFrame(c);
        if (FlyerHover_OnFireFrame(c, k) && Self<"can_shoot">(c) && Self<"bomb_turn">(c) > 0 &&
            !Global<"respawn">(c)) {
            if (!k.lastFrame) Self<"image_speed">(c) = 0;
            Self<"bomb_turn">(c) -= 1;
            Self<"can_shoot">(c) = false;
            Self<"ypositive">(c) = false;
            if (!k.needsShip || FlyerPattern_Ship(c) != GameValue(kFlyerNoone)) FlyerVolley_Fire(c, k.volley);
        }
        if (Self<"bomb_turn">(c) == GameValue(0)) Self<"movement">(c) = 0;
    }
    if (Self<"y">(c) <= Global<"y_camera_begin">(c) && !Self<"ypositive">(c)) FlyerPattern_Leave(c);
    FlyerPattern_CheckAlive(c);
}

}  // namespace

// ---------------------------------------------------------------------------
// obj_enemy_19

void txs_Object_obj_enemy_19_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"image_xscale">(c) = 0;
    Self<"image_yscale">(c) = 0;
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
    Self<"is_out">(c) = false;
    Self<"cur_img_speed">(c) = 1;
    Self<"movement">(c) = 0;
    Self<"bomb_timer">(c) = 0;
    Self<"can_shoot">(c) = false;
    Self<"is_shooting">(c) = false;
    Self<"angle">(c) = 0;
    Self<"bomb_turn">(c) = 4;
}

void txs_Object_obj_enemy_19_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeImage)) return;
    if (Self<"movement">(c) == GameValue(0)) {
        if (Self<"image_xscale">(c) == GameValue(1)) {
            Self<"movement">(c) = 1;
        } else {
            Self<"image_xscale">(c) = Call<"min">(c, Self<"image_xscale">(c) + 0.005, 1);
            Self<"image_yscale">(c) = Self<"image_xscale">(c);
        }
    }
    if (Self<"movement">(c) == GameValue(1)) {
        if (!Self<"is_shooting">(c)) {
            // Three draws in this order: the x factor, the y factor, the turn.
            Self<"x">(c) += Call<"cos">(c, Self<"angle">(c)) * Call<"random_range">(c, 0.1, 1);
            Self<"y">(c) += Call<"sin">(c, Self<"angle">(c)) * Call<"random_range">(c, 0.1, 1);
            Self<"y">(c) -= Global<"view_speed">(c);
            Self<"angle">(c) += Call<"random_range">(c, 0.04, 0.1);
        }
        if (Self<"bomb_timer">(c) < GameValue(40) && !Self<"can_shoot">(c)) {
            Self<"bomb_timer">(c) += 1;
        } else {
            Self<"can_shoot">(c) = true;
            Self<"bomb_timer">(c) = 0;
        }
    }
    if (Self<"can_shoot">(c) && Self<"bomb_turn">(c) > 0 && !Global<"respawn">(c)) {
        Self<"bomb_turn">(c) -= 1;
        Self<"can_shoot">(c) = false;
        Self<"is_shooting">(c) = true;
        FlyerVolley_Fire(c, kFlyerVolleyEnemy19);
    }
    if (Self<"bomb_turn">(c) == GameValue(0)) {
        Self<"movement">(c) = 2;
        Self<"sprite_index">(c) = spr_enemy_19_unused;  // replaced by the firing sprite just below
    }
    if (Self<"is_shooting">(c)) Self<"sprite_index">(c) = spr_enemy_19_fire;
    if (Self<"movement">(c) == GameValue(2)) {
        Self<"image_xscale">(c) = Call<"max">(c, Self<"image_xscale">(c) - 0.005, 0);
        Self<"image_yscale">(c) = Self<"image_xscale">(c);
        if (Self<"image_xscale">(c) == GameValue(0)) FlyerPattern_Leave(c);
    }
    const double limit = FlyerPattern_RankAbove(c) ? 25 : 15;
    if (Self<"hit_count">(c) >= GameValue(limit)) Self<"is_alive">(c) = false;
}

// ---------------------------------------------------------------------------
// obj_enemy_12 and obj_enemy_17

void txs_Object_obj_enemy_12_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    FlyerHover_Create(c, kFlyerHoverEnemy12);
}

void txs_Object_obj_enemy_17_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    FlyerHover_Create(c, kFlyerHoverEnemy17);
}

// The spin while it moves up or down; upright while it holds.
void txs_Object_obj_enemy_12_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c)) {
        if (Self<"movement">(c) == GameValue(0)) Self<"image_angle">(c) += 22.5;
        else Self<"image_angle">(c) = 0;
    }
    Call<"alarm_set">(c, 0, 3);
}

void txs_Object_obj_enemy_12_Step_0(CInstance* self, CInstance* other)
{
    FlyerHover_Step(self, other, __func__, kFlyerHoverEnemy12);
}

void txs_Object_obj_enemy_17_Step_0(CInstance* self, CInstance* other)
{
    FlyerHover_Step(self, other, __func__, kFlyerHoverEnemy17);
}

// ---------------------------------------------------------------------------
// obj_enemy_25_fire

namespace {

// The flame stops its animation while paused and plays it at speed 1 otherwise.
constexpr GameFreeze kFlyerFlameFreeze{false, true, false, false};

// A flame outlives its mother only until its next unpaused step.
bool FlyerFlame_HasMother(GameCtx& c) { return Call<"instance_exists">(c, Self<"mother_id">(c)).Truth(); }

}  // namespace

void txs_Object_obj_enemy_25_fire_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kFlyerFlameFreeze)) return;
    if (!FlyerFlame_HasMother(c)) {
        Call<"instance_destroy">(c);
        return;
    }
    Self<"image_speed">(c) = 1;
    const GameValue mother = Self<"mother_id">(c);
    const double side = Self<"mother_side">(c) == GameValue(0) ? -6 : 6;
    Self<"x">(c) = Of<"x">(c, mother) + side;
    Self<"y">(c) = Of<"y">(c, mother) + 28;
    const GameValue last = FlyerPattern_LastFrame(c);
    if (Call<"round">(c, Self<"image_index">(c)) != Call<"round">(c, last)) return;
    for (int32_t k = 0; k < 4; ++k)
        FlyerPattern_Fire(
            c, FlyerShotSpot{obj_bomb_1, Self<"x">(c), Self<"y">(c)}, [k](GameCtx&) { return GameValue(260 + 4 * k); },
            [](GameCtx& w) { return FlyerPattern_RankSpeed(w, 2, 3); });
    Of<"is_shooting">(c, mother) = false;
    Of<"image_index">(c, mother) = 0;
    Call<"instance_destroy">(c);
}

// Restarts the mother's animation.
void txs_Object_obj_enemy_25_fire_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (FlyerFlame_HasMother(c)) Of<"image_speed">(c, Self<"mother_id">(c)) = 1;
}

void FlyerKindsVolley_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_enemy_19_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_19_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_12_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_12_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_12_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_17_Create_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_17_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_25_fire_Step_0),
                              GAME_FUNCTION(txs_Object_obj_enemy_25_fire_Destroy_0),
                          });
}
