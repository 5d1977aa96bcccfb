// The ground cannons: cannon 1 aims and fires pairs, cannon 2 fires rings of
// eight while its animation shows frames 3 to 7, the water cannon fires fans
// of three at one point of its firing animation, and the front cannon fires
// turning bursts while it drifts with its platform. Each dies at its hit
// limit into an explosion, a wreck and 150 points.
#include "Game_AssetIds.h"
#include "ground/Ground_Parts.h"

namespace {

constexpr int32_t kCannonVolleySteps = 120;
constexpr int32_t kCannonRingSteps = 30;
constexpr int32_t kCannonBurstWait = 200;
constexpr int32_t kCannonBurstGap = 10;
constexpr int32_t kCannonScore = 150;
constexpr int32_t kCannonWreckDepth = 400;
constexpr int32_t kCannonFrontDepth = 380;

// The common start of a cannon's Step: frozen while paused, animating otherwise.
bool GroundCannon_Paused(GameCtx& c)
{
    if (!Global<"pause">(c)) return false;
    Self<"image_speed">(c) = 0;
    return true;
}

// The common end of a cannon's Step: the hit limit, then the death.
void GroundCannon_Limit(GameCtx& c, double limit)
{
    if (Self<"hit_count">(c) >= GameValue(limit)) Self<"is_alive">(c) = false;
    if (!Self<"is_alive">(c)) Call<"instance_destroy">(c);
}

void GroundCannon_Create(GameCtx& c)
{
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Cannon 1

void txs_Object_obj_cannon_1_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    GroundCannon_Create(c);
    // Straight down until the first Step aims: the first volley may come before it.
    Self<"angle">(c) = 270;
    Call<"alarm_set">(c, 0, 1);
}

void txs_Object_obj_cannon_1_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (GroundCannon_Paused(c)) return;
    Self<"image_speed">(c) = 1;
    Ground_AimFrame(c);
    GroundCannon_Limit(c, 5);
}

void txs_Object_obj_cannon_1_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c) && Ground_Inside(c) && !Global<"respawn">(c) && Ground_Found(Ground_Ship(c)))
        Ground_TwinVolley(c, Self<"angle">(c), false);
    Call<"alarm_set">(c, 0, kCannonVolleySteps);
}

void txs_Object_obj_cannon_1_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Ground_Burst(c, obj_cannon_1_destroyed, Str<"enemiesunder">());
}

// ---------------------------------------------------------------------------
// Cannon 2

void txs_Object_obj_cannon_2_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    GroundCannon_Create(c);
    Self<"can_shoot">(c) = false;
    Call<"alarm_set">(c, 0, 1);
}

void txs_Object_obj_cannon_2_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (GroundCannon_Paused(c)) return;
    Self<"image_speed">(c) = 1;
    const GameValue frame = Self<"image_index">(c);
    Self<"can_shoot">(c) = frame >= GameValue(3) && frame <= GameValue(7) && !Global<"respawn">(c) && Ground_Inside(c);
    GroundCannon_Limit(c, 25);
}

// The ring: eight shots from 0 to 315 degrees. None while the game is
// paused: can_shoot keeps what the last running Step saw, and the rings would
// pile up at the cannon, held still, for as long as the pause lasted.
void txs_Object_obj_cannon_2_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Self<"can_shoot">(c) && !Global<"pause">(c)) {
        const double tmpSpeed = Ground_Hard(c) ? 2.5 : 1.5;
        for (Self<"i">(c) = 0; Self<"i">(c) < GameValue(360); Self<"i">(c) += 45)
            Ground_Shot(c, Self<"x">(c), Self<"y">(c), obj_bomb_5, Self<"i">(c), tmpSpeed, false);
    }
    Call<"alarm_set">(c, 0, kCannonRingSteps);
}

void txs_Object_obj_cannon_2_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Ground_Burst(c, obj_cannon_2_destroyed, Str<"enemiesunder">());
}

// ---------------------------------------------------------------------------
// Water cannon

void txs_Object_obj_water_cannon_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    GroundCannon_Create(c);
    Self<"shooting_timer">(c) = 0;
}

// The firing animation from the first animation end on, for good.
void txs_Object_obj_water_cannon_Other_7(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"sprite_index">(c) = spr_water_cannon_fire;
}

namespace {

// The fan of three from the aim, 15 degrees apart; each shot jumps the
// animation to its last position so the volley closes the cycle.
void GroundWaterCannon_Fan(GameCtx& c, const GameValue& ship)
{
    Self<"shooting_timer">(c) = 0;
    const GameValue aim = Call<"point_direction">(c, Self<"x">(c), Self<"y">(c), Of<"x">(c, ship), Of<"y">(c, ship));
    const double tmpSpeed = Ground_Hard(c) ? 1.5 : 0.5;
    for (Self<"i">(c) = 0; Self<"i">(c) < GameValue(45); Self<"i">(c) += 15) {
        Ground_Shot(c, Self<"x">(c), Self<"y">(c), obj_bomb_4, aim + Self<"i">(c), tmpSpeed, true);
        Self<"image_index">(c) = Self<"last_frame">(c);
    }
}

}  // namespace

void txs_Object_obj_water_cannon_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (GroundCannon_Paused(c)) return;
    Self<"image_speed">(c) = Ground_Inside(c) ? 1 : 0;
    const GameValue ship = Ground_Ship(c);
    if (Ground_Found(ship)) {
        Self<"shooting_timer_max">(c) = Global<"player_rank">(c) < GameValue(10) ? 100 : 50;
        if (Self<"shooting_timer">(c) >= Self<"shooting_timer_max">(c)) {
            Self<"last_frame">(c) =
                Self<"image_number">(c) - Call<"sprite_get_speed">(c, Self<"sprite_index">(c)) / GameValue(60);
            if (Self<"image_index">(c) == Self<"last_frame">(c) - GameValue(1) &&
                Self<"sprite_index">(c) == GameValue(spr_water_cannon_fire) && !Global<"respawn">(c))
                GroundWaterCannon_Fan(c, ship);
        }
        Self<"shooting_timer">(c) += 1;
    }
    GroundCannon_Limit(c, Ground_Hard(c) ? 10 : 5);
}

void txs_Object_obj_water_cannon_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Ground_Burst(c, obj_water_cannon_destroyed, Str<"enemiesunder">());
}

// ---------------------------------------------------------------------------
// Front cannon

void txs_Object_obj_front_cannon_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"depth">(c) = kCannonFrontDepth;
    GroundCannon_Create(c);
    Self<"shooting_timer">(c) = kCannonBurstWait;
    Self<"shooting_count">(c) = 0;
    Self<"shooting_max">(c) = GameValue(10) + Global<"player_skill">(c);
    Self<"shooting_new">(c) = 0;
    Self<"is_shooting">(c) = false;
}

void txs_Object_obj_front_cannon_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (GroundCannon_Paused(c)) return;
    Self<"image_speed">(c) = 1;
    if (Global<"level">(c) != GameValue(6)) Self<"y">(c) += 0.5;
    if (!Global<"respawn">(c) && Ground_Inside(c) && Self<"shooting_timer">(c) <= GameValue(0)) {
        Self<"is_shooting">(c) = true;
    } else {
        Self<"shooting_timer">(c) -= 1;
        Self<"is_shooting">(c) = false;
    }
    if (Self<"is_shooting">(c) && Self<"shooting_count">(c) < Self<"shooting_max">(c) &&
        Self<"shooting_new">(c) <= GameValue(0)) {
        Self<"shooting_new">(c) = kCannonBurstGap;
        Self<"shooting_count">(c) += 1;
        Ground_Shot(c, Self<"x">(c), Self<"y">(c), obj_bomb_10, Self<"shooting_count">(c) * GameValue(45),
                    Ground_Hard(c) ? 3.5 : 2.5, false);
    }
    Self<"shooting_new">(c) -= 1;
    if (Self<"shooting_count">(c) == Self<"shooting_max">(c)) {
        Self<"is_shooting">(c) = false;
        Self<"shooting_count">(c) = 0;
        Self<"shooting_timer">(c) = kCannonBurstWait;
    }
    GroundCannon_Limit(c, Ground_Hard(c) ? 55 : 35);
}

// The front cannon's end: no smoke, the wreck at depth 400 on no layer.
void txs_Object_obj_front_cannon_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Ground_Explode(c);
    Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c), kCannonWreckDepth, obj_front_cannon_destroyed);
    Global<"score">(c) += kCannonScore;
}

void GroundCannons_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_cannon_1_Create_0),
                              GAME_FUNCTION(txs_Object_obj_cannon_1_Step_0),
                              GAME_FUNCTION(txs_Object_obj_cannon_1_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_cannon_1_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_cannon_2_Create_0),
                              GAME_FUNCTION(txs_Object_obj_cannon_2_Step_0),
                              GAME_FUNCTION(txs_Object_obj_cannon_2_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_cannon_2_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_water_cannon_Create_0),
                              GAME_FUNCTION(txs_Object_obj_water_cannon_Other_7),
                              GAME_FUNCTION(txs_Object_obj_water_cannon_Step_0),
                              GAME_FUNCTION(txs_Object_obj_water_cannon_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_front_cannon_Create_0),
                              GAME_FUNCTION(txs_Object_obj_front_cannon_Step_0),
                              GAME_FUNCTION(txs_Object_obj_front_cannon_Destroy_0),
                          });
}
