// The tanks and their turret. A tank waits until the view has scrolled 64
// pixels past it, then drives half a pixel a step carrying its turret; it dies
// at 10 hits into an explosion, a wreck, smoke and 150 points, or vanishes
// silently past the playfield's side. The turret turns its frame to the ship
// and fires a pair of shots every 120 steps while on screen.
#include "Game_AssetIds.h"
#include "ground/Ground_Parts.h"

namespace {

constexpr double kTankDrive = 0.5;
constexpr int32_t kTankWaitBelowTop = 64;
constexpr int32_t kTankOutMargin = 128;
constexpr int32_t kTankHitLimit = 10;
constexpr int32_t kTankRoomMiddle = 320;
constexpr int32_t kTankVolleySteps = 120;

void GroundTank_Create(GameCtx& c)
{
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
    Self<"gun">(c) = Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"enemiesover">(), obj_tank_gun);
    Self<"is_out">(c) = false;
}

// The drive and the ends; `sided`: obj_tank_2, which drives by its start half
// and leaves by either side.
void GroundTank_Step(CInstance* self, CInstance* other, const char* name, bool sided)
{
    GameFrame c(self, other, name);
    if (Global<"pause">(c) || Global<"respawn">(c)) return;
    if (Self<"y">(c) > Global<"y_camera_begin">(c) + GameValue(kTankWaitBelowTop)) {
        if (!sided || Self<"xpositive">(c)) {
            Self<"x">(c) += kTankDrive;
        } else {
            Self<"image_xscale">(c) = -1;
            Self<"x">(c) -= kTankDrive;
        }
        const GameValue gun = Self<"gun">(c);
        Of<"x">(c, gun) = Self<"x">(c);
        Of<"y">(c, gun) = Self<"y">(c);
    }
    const bool outRight = Self<"x">(c) > Global<"x_camera_playfield_end">(c) + GameValue(kTankOutMargin);
    const bool outLeft = sided && Self<"x">(c) < Global<"x_camera_playfield_begin">(c) - GameValue(kTankOutMargin);
    if (outRight || outLeft) {
        Self<"is_out">(c) = true;
        Call<"instance_destroy">(c);
    }
    if (Self<"hit_count">(c) >= GameValue(kTankHitLimit)) Self<"is_alive">(c) = false;
    if (!Self<"is_alive">(c)) Call<"instance_destroy">(c);
}

// Both tanks: the burst unless driven out; the turret goes in every case.
void GroundTank_Destroy(CInstance* self, CInstance* other, const char* name)
{
    GameFrame c(self, other, name);
    if (!Self<"is_out">(c)) Ground_Burst(c, obj_tank_destroyed, Str<"enemies">());
    Call<"instance_destroy">(c, Self<"gun">(c));
}

}  // namespace

void txs_Object_obj_tank_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    GroundTank_Create(c);
}

void txs_Object_obj_tank_2_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"xpositive">(c) = Self<"x">(c) < GameValue(kTankRoomMiddle);
    GroundTank_Create(c);
}

void txs_Object_obj_tank_Step_0(CInstance* self, CInstance* other) { GroundTank_Step(self, other, __func__, false); }
void txs_Object_obj_tank_2_Step_0(CInstance* self, CInstance* other) { GroundTank_Step(self, other, __func__, true); }
void txs_Object_obj_tank_Destroy_0(CInstance* self, CInstance* other) { GroundTank_Destroy(self, other, __func__); }
void txs_Object_obj_tank_2_Destroy_0(CInstance* self, CInstance* other) { GroundTank_Destroy(self, other, __func__); }

void txs_Object_obj_tank_gun_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"alarm_set">(c, 0, 1);
}

void txs_Object_obj_tank_gun_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"pause">(c)) {
        Self<"image_speed">(c) = 0;
        return;
    }
    Self<"image_speed">(c) = 1;
    Ground_AimFrame(c);
}

// The pair of shots, aimed afresh at the ship; re-armed in every case.
void txs_Object_obj_tank_gun_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c) && Ground_Inside(c) && !Global<"respawn">(c)) {
        const GameValue ship = Ground_Ship(c);
        if (Ground_Found(ship)) {
            const GameValue aim =
                Call<"point_direction">(c, Self<"x">(c), Self<"y">(c), Of<"x">(c, ship), Of<"y">(c, ship));
            Ground_TwinVolley(c, aim, true);
        }
    }
    Call<"alarm_set">(c, 0, kTankVolleySteps);
}

void GroundTanks_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_tank_Create_0),
                              GAME_FUNCTION(txs_Object_obj_tank_Step_0),
                              GAME_FUNCTION(txs_Object_obj_tank_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_tank_2_Create_0),
                              GAME_FUNCTION(txs_Object_obj_tank_2_Step_0),
                              GAME_FUNCTION(txs_Object_obj_tank_2_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_tank_gun_Create_0),
                              GAME_FUNCTION(txs_Object_obj_tank_gun_Step_0),
                              GAME_FUNCTION(txs_Object_obj_tank_gun_Alarm_0),
                          });
}
