// The skeleton every flying enemy shares. A kind writes its own Create, Step
// and Alarm bodies with these pieces and takes its End Step, Destroy and
// contact events from its row in the kinds' table (Flyer_KindsShared.cpp):
//
//   Create:   FlyerPattern_Create (is_alive true, is_out false, cur_img_speed),
//             then the kind's own variables.
//   Step:     if (Game_Paused(c, kGameFreeze...)) return;   the pause
//             the kind's movement and shooting (FlyerPattern_Fire)
//             if (leaving) FlyerPattern_Leave(c);           no reward
//             FlyerPattern_CheckAlive(c);                   no sound here
//   End Step: FlyerPattern_EndStep      death sound, then destroy
//   Destroy:  FlyerPattern_Destroy      nothing when is_out; else the reward
//   Contacts: FlyerPattern_HitShip/HitShield   ramming the ship and the shield
//
// Variables (per instance): is_alive, is_out, cur_speed, cur_img_speed,
// movement, xpositive, ypositive, can_shoot, hit_count, group_wave, and a new
// shot's _tmp_speed. Globals read: pause, respawn, invincible, player_rank,
// player_skill, view_speed and the playfield bounds y_camera_begin,
// y_camera_end, x_camera_playfield_begin, x_camera_playfield_end.
#pragma once

#include <cstdint>
#include <vector>

#include "helpers/Game_Code.h"
#include "helpers/Game_Function.h"
#include "helpers/Game_Pause.h"
#include "helpers/Game_ShipFlyingOut.h"

constexpr int32_t kFlyerNoone = -4;
constexpr int32_t kFlyerDeathSound = 3;  // snd_explosion, the enemy death sound
constexpr double kFlyerShotDepth = -10;

// ---------------------------------------------------------------------------
// Create and Step

// is_alive true, is_out false, cur_img_speed = image_speed, in that order.
void FlyerPattern_Create(GameCtx& c);

// Leaving the playfield by its own flight: is_out true, then destroyed (the
// Destroy event pays nothing).
void FlyerPattern_Leave(GameCtx& c);
// The last statement of Step: destroyed (no sound) when is_alive is false.
// True when it was.
bool FlyerPattern_CheckAlive(GameCtx& c);

// The shared script scp_inside_screen: self lies inside the visible playfield.
bool FlyerPattern_InsideScreen(GameCtx& c);

// ---------------------------------------------------------------------------
// Shooting

// The first obj_player instance, or noone (-4).
GameValue FlyerPattern_Ship(GameCtx& c);
// The trigger most shooting kinds add: the ship is not respawning and exists.
bool FlyerPattern_ShipInPlay(GameCtx& c);
// The speed pair of a shot: `fast` when global.player_rank is above 10.
GameValue FlyerPattern_RankSpeed(GameCtx& c, double slow, double fast);
// point_direction from self (the shot) to the ship's current x and y.
GameValue FlyerPattern_AimAt(GameCtx& w, const GameValue& ship);

// Where a shot starts: its object, its position (the enemy's, or offset) and
// its depth (undefined: the shot keeps its own).
struct FlyerShotSpot {
    int32_t object;
    GameValue x;
    GameValue y;
    GameValue depth = GameValue(kFlyerShotDepth);
};

// speed = _tmp_speed, the common case of a shot's speed.
struct FlyerShotSameSpeed {
    GameValue operator()(GameCtx& w) const { return Self<"_tmp_speed">(w).Get(); }
};

// Fires one shot: created at the spot on layer "enemies", then, with the shot
// as self and the enemy as other, in this order: depth (when given); direction =
// direction(w); _tmp_speed = tmp(w); speed = speed(w) (which may read
// _tmp_speed); cur_speed = speed. Returns the shot's id.
template <class Dir, class Tmp, class Spd = FlyerShotSameSpeed>
GameValue FlyerPattern_Fire(GameCtx& c, const FlyerShotSpot& spot, Dir&& direction, Tmp&& tmp, Spd&& speed = {})
{
    const GameValue shot = Call<"instance_create_layer">(c, spot.x, spot.y, Str<"enemies">(), spot.object);
    With(c, shot, [&](GameCtx& w) {
        if (!spot.depth.IsUndefined()) Self<"depth">(w) = spot.depth;
        Self<"direction">(w) = direction(w);
        Self<"_tmp_speed">(w) = tmp(w);
        Self<"speed">(w) = speed(w);
        Self<"cur_speed">(w) = Self<"speed">(w);
    });
    return shot;
}

// ---------------------------------------------------------------------------
// Pieces several kinds share

constexpr double kFlyerSpinStep = 22.5;  // degrees per turn of a spinning kind

// x below 320: the kind starts on the left half (xpositive).
bool FlyerPattern_LeftHalf(GameCtx& c);
// global.player_rank above 10.
bool FlyerPattern_RankAbove(GameCtx& c);
// The image_index of the animation's last step: image_number less one
// step's advance of the sprite's speed.
GameValue FlyerPattern_LastFrame(GameCtx& c);
// At the last step (last_frame): image_toggle flips and the animation runs
// one step in its direction.
void FlyerPattern_Flap(GameCtx& c);
// Some way down the view (a new irandom_range(50, 120) a step), cur_speed
// climbs by 0.05 up to choose(3, 4).
void FlyerPattern_SpeedUp(GameCtx& c);
// The spin alarm: unless paused, image_angle += 22.5; again in 3 steps.
void FlyerPattern_Spin(GameCtx& c);
// The crossing wave: x by dx towards xpositive's side, y = line + 70
// sin(angle), angle += 0.04.
void FlyerPattern_Weave(GameCtx& c, double dx, const GameValue& line);
// A shot aimed at the ship at a speed drawn from [tmp, tmp + 1].
GameValue FlyerPattern_FireAimed(GameCtx& c, const GameValue& ship, int32_t object, const GameValue& tmp);
// The aimed obj_bomb_1 of the wave kinds: unless paused, with a ship, above
// rank 10 and not respawning.
void FlyerPattern_AimedShot(GameCtx& c, double tmp);

// ---------------------------------------------------------------------------
// End Step, Destroy and the contacts

// The death check: when is_alive is false, sound 3 (priority 10, no loop),
// then destroyed. No pause test: a dead enemy also dies while paused.
void FlyerPattern_EndStep(GameCtx& c);

// The wave-bonus script a group member reports its death to.
enum class FlyerBonus : uint8_t { None, Primary, Secondary };
// A layer name given as a string constant (&Str<"battlefield">).
using FlyerLayer = const RValue* (*)();

// What a death pays.
struct FlyerReward {
    double score;
    FlyerLayer coinLayer;  // where obj_bullet_coin drops; null: no coin
    FlyerBonus bonus;
};
constexpr FlyerLayer kFlyerCoin = &Str<"battlefield">;
constexpr FlyerLayer kFlyerNoCoin = nullptr;

// The Destroy event: nothing when is_out; otherwise, in this order, sound 3,
// obj_explosion_big on "enemies", the coin, the score, and last the wave-bonus
// call with group_wave. True when the reward was paid (a kind's own extras
// follow it).
bool FlyerPattern_Destroy(GameCtx& c, const FlyerReward& reward);

// Which contact body a kind uses.
enum class FlyerContact : uint8_t {
    Standard,  // the flags only
    FullSize,  // the flags, then own image_xscale = 1
    Opaque     // own image_alpha = 1, then the flags
};
// Ramming the ship (other): unless respawn, invincible, the ship's is_dying
// or its fly-out (boss_is_destroyed), self is destroyed (full reward), then
// the ship's is_alive false.
void FlyerPattern_HitShip(GameCtx& c, FlyerContact contact);
// Ramming the force field (other): unless respawn, self is destroyed (full
// reward), then the field's is_alive false; invincible plays no part.
void FlyerPattern_HitShield(GameCtx& c, FlyerContact contact);

// A shared script of the game by its row name ("txs_Script_scp_..."); null
// when the game has none.
TCompiledScript FlyerPattern_Script(const char* row);

// Each file's list of functions (Game_Flyers.cpp hands them all to the link).
void FlyerShots_AddFunctions(std::vector<GameFunction>& out);
void FlyerWaves_AddFunctions(std::vector<GameFunction>& out);
void FlyerKindsDive_AddFunctions(std::vector<GameFunction>& out);
void FlyerKindsCross_AddFunctions(std::vector<GameFunction>& out);
