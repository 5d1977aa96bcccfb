// The walls, their side cannons and the platform. A wall drifts down half a
// pixel a step and, in its first unpaused step, places its two attachments
// (side cannons or side arms) on the side its creator chose. A side cannon
// drifts with it, faces the ship and fires at it every 120 steps. The
// platform drifts the same way with the four front cannons it made.
#include "Game_AssetIds.h"
#include "ground/Ground_Parts.h"

namespace {

constexpr double kWallDrift = 0.5;
constexpr int32_t kWallRoomBottom = 360;
constexpr int32_t kWallSideCannonScore = 150;
constexpr int32_t kWallVolleySteps = 120;
constexpr int32_t kWallMuzzle = 14;

// What a wall places, 140 and 290 pixels above it: the object and its x
// offset, unmirrored (left) or mirrored (right).
struct GroundWallKind {
    int32_t attachment;
    double leftDx;
    double rightDx;
};
constexpr GroundWallKind kWallCannons{obj_side_cannon, -12, 14};
constexpr GroundWallKind kWallArms{obj_side_arm, -50, 50};

void GroundWall_Drift(GameCtx& c) { Self<"y">(c) += kWallDrift; }

// Gone once past the fixed bound 360 + its height (not the view's).
void GroundWall_Remove(GameCtx& c)
{
    if (Self<"y">(c) > GameValue(kWallRoomBottom) + Self<"sprite_height">(c)) Call<"instance_destroy">(c);
}

template <class Placed>
void GroundWall_Step(CInstance* self, CInstance* other, const char* name, const GroundWallKind& kind, Placed placed)
{
    GameFrame c(self, other, name);
    if (Global<"pause">(c)) return;
    GroundWall_Drift(c);
    if (!placed(c)) {
        const bool mirrored = static_cast<bool>(Self<"side_off">(c));
        const GameValue x = Self<"x">(c) + GameValue(mirrored ? kind.rightDx : kind.leftDx);
        for (const int32_t up : {140, 290}) {
            const GameValue id =
                Call<"instance_create_layer">(c, x, Self<"y">(c) - GameValue(up), Str<"enemies">(), kind.attachment);
            if (mirrored) With(c, id, [](GameCtx& w) { Self<"image_xscale">(w) = -1; });
        }
        placed(c) = true;
    }
    GroundWall_Remove(c);
}

}  // namespace

void txs_Object_obj_wall_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"side_off">(c) = false;
    Self<"side_cannon">(c) = false;
}

void txs_Object_obj_wall_2_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"side_off">(c) = false;
    Self<"side_arm">(c) = false;
}

void txs_Object_obj_wall_Step_0(CInstance* self, CInstance* other)
{
    GroundWall_Step(self, other, __func__, kWallCannons, [](GameCtx& c) { return Self<"side_cannon">(c); });
}

void txs_Object_obj_wall_2_Step_0(CInstance* self, CInstance* other)
{
    GroundWall_Step(self, other, __func__, kWallArms, [](GameCtx& c) { return Self<"side_arm">(c); });
}

// ---------------------------------------------------------------------------
// Side cannon

void txs_Object_obj_side_cannon_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
    Call<"alarm_set">(c, 0, 1);
}

void txs_Object_obj_side_cannon_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"pause">(c)) {
        Self<"image_speed">(c) = 0;
        return;
    }
    Self<"image_speed">(c) = 1;
    Self<"y">(c) += kWallDrift;
    const GameValue ship = Ground_Ship(c);
    if (Ground_Found(ship)) Self<"image_yscale">(c) = Self<"y">(c) > Of<"y">(c, ship) ? -1 : 1;
    if (Self<"hit_count">(c) >= GameValue(Ground_Hard(c) ? 40 : 20)) Self<"is_alive">(c) = false;
    if (!Self<"is_alive">(c)) Call<"instance_destroy">(c);
}

// One shot at the ship from the muzzle on the side the cannon faces.
void txs_Object_obj_side_cannon_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c) && Ground_Inside(c) && !Global<"respawn">(c)) {
        const GameValue ship = Ground_Ship(c);
        if (Ground_Found(ship)) {
            Self<"angle">(c) =
                Call<"point_direction">(c, Self<"x">(c), Self<"y">(c), Of<"x">(c, ship), Of<"y">(c, ship));
            const bool down = Self<"image_yscale">(c) == GameValue(1);
            Self<"ypos">(c) = Self<"y">(c) + GameValue(down ? kWallMuzzle : -kWallMuzzle);
            Ground_Shot(c, Self<"x">(c), Self<"ypos">(c), obj_bomb_2, Self<"angle">(c), Ground_Hard(c) ? 2.5 : 1.5,
                        false);
        }
    }
    Call<"alarm_set">(c, 0, kWallVolleySteps);
}

void txs_Object_obj_side_cannon_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Ground_Explode(c);
    Global<"score">(c) += kWallSideCannonScore;
}

// ---------------------------------------------------------------------------
// Platform

void txs_Object_obj_platform_1_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    constexpr int32_t at[4][2] = {{40, 40}, {220, 40}, {40, 140}, {220, 140}};
    for (const auto& p : at)
        Call<"instance_create_layer">(c, Self<"x">(c) + GameValue(p[0]), Self<"y">(c) + GameValue(p[1]),
                                      Str<"enemies">(), obj_front_cannon);
}

void txs_Object_obj_platform_1_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"pause">(c)) return;
    GroundWall_Drift(c);
    GroundWall_Remove(c);
}

void GroundWalls_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_wall_Create_0),
                              GAME_FUNCTION(txs_Object_obj_wall_Step_0),
                              GAME_FUNCTION(txs_Object_obj_wall_2_Create_0),
                              GAME_FUNCTION(txs_Object_obj_wall_2_Step_0),
                              GAME_FUNCTION(txs_Object_obj_side_cannon_Create_0),
                              GAME_FUNCTION(txs_Object_obj_side_cannon_Step_0),
                              GAME_FUNCTION(txs_Object_obj_side_cannon_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_side_cannon_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_platform_1_Create_0),
                              GAME_FUNCTION(txs_Object_obj_platform_1_Step_0),
                          });
}
