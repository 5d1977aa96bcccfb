// The asteroid: one object in three sizes told apart by sprite. It drifts and
// spins, is pushed back from the playfield's sides and the room's top, bounces
// off other asteroids, splits into smaller pieces at its damage limit and
// leaves below the view. Its contacts, death check and flash are shared.
#include "Game_AssetIds.h"
#include "ground/Ground_Parts.h"
#include "helpers/Game_Pause.h"
#include "shell/Shell_Scripts.h"

namespace {

constexpr int32_t kAsteroidWhite = 16777215;
constexpr double kAsteroidSpeed = 0.3;
constexpr double kAsteroidPush = 0.3;
constexpr double kAsteroidSpin = 1.5;
constexpr double kAsteroidFlashFade = 0.05;
constexpr int32_t kAsteroidScore = 250;

// A push of 0.3 away from the point 30 pixels up and to the side (dx).
void GroundAsteroid_Push(GameCtx& c, double dx)
{
    const GameValue x = Self<"x">(c);
    const GameValue y = Self<"y">(c);
    const GameValue push = Call<"point_direction">(c, x + dx, y - 30, x, y);
    Call<"motion_add">(c, push, kAsteroidPush);
}

// A piece at (x + dx, y + dy), spinning the other way, in the given size.
void GroundAsteroid_Piece(GameCtx& c, double dx, double dy, int32_t sprite)
{
    const GameValue piece =
        Call<"instance_create_layer">(c, Self<"x">(c) + dx, Self<"y">(c) + dy, Str<"enemies">(), obj_asteroid);
    With(c, piece, [&](GameCtx& w) {
        Self<"angle_toggle">(w) = Call<"sign">(w, Self<"angle_toggle">(w)) * GameValue(-1);
        Self<"sprite_index">(w) = sprite;
    });
}

// The first matching size at its limit splits (or simply dies).
void GroundAsteroid_Damage(GameCtx& c)
{
    const GameValue hits = Self<"hit_count">(c);
    const GameValue sprite = Self<"sprite_index">(c);
    if (hits >= GameValue(20) && sprite == GameValue(spr_asteroid_large)) {
        GroundAsteroid_Piece(c, 24, 24, spr_asteroid_medium);
        GroundAsteroid_Piece(c, -24, -24, spr_asteroid_medium);
        Self<"is_alive">(c) = false;
    } else if (hits >= GameValue(10) && sprite == GameValue(spr_asteroid_medium)) {
        GroundAsteroid_Piece(c, 12, 12, spr_asteroid_small);
        GroundAsteroid_Piece(c, -12, -12, spr_asteroid_small);
        GroundAsteroid_Piece(c, 12, -12, spr_asteroid_small);
        GroundAsteroid_Piece(c, -12, 12, spr_asteroid_small);
        Self<"is_alive">(c) = false;
    } else if (hits >= GameValue(5) && sprite == GameValue(spr_asteroid_small)) {
        Self<"is_alive">(c) = false;
    }
}

}  // namespace

void txs_Object_obj_asteroid_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"randomize">(c);
    Self<"direction">(c) = Call<"random_range">(c, 190, 350);
    Self<"speed">(c) = kAsteroidSpeed;
    Self<"cur_speed">(c) = Self<"speed">(c);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"is_alive">(c) = true;
    Self<"hit_count">(c) = 0;
    Self<"is_out">(c) = false;
    Self<"angle_toggle">(c) = 1;
    Self<"flash_alpha">(c) = 0;
    Self<"flash_color">(c) = kAsteroidWhite;
}

void txs_Object_obj_asteroid_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeSpeed)) return;
    Self<"image_angle">(c) += Self<"angle_toggle">(c) * GameValue(kAsteroidSpin);

    if (Self<"x">(c) >= Global<"x_camera_playfield_end">(c) - GameValue(32)) GroundAsteroid_Push(c, 30);
    else if (Self<"x">(c) <= Global<"x_camera_playfield_begin">(c) + GameValue(32)) GroundAsteroid_Push(c, -30);
    if (Self<"y">(c) < Self<"sprite_width">(c)) GroundAsteroid_Push(c, -30);

    // Gone below the view: no sound, explosion or score; the rest of the step still runs.
    if (Self<"y">(c) > Global<"y_camera_end">(c) + Self<"sprite_width">(c)) {
        Self<"is_out">(c) = true;
        Call<"instance_destroy">(c);
    }
    GroundAsteroid_Damage(c);
    if (Self<"flash_alpha">(c) > GameValue(0)) Self<"flash_alpha">(c) -= kAsteroidFlashFade;
}

// Turned away from the other asteroid at no gain of speed.
void txs_Object_obj_asteroid_Collision_obj_asteroid(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    CallScript(c, &txs_Script_scp_bounce_enemies, Other<"id">(c), 1, Self<"speed">(c));
}

void txs_Object_obj_asteroid_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Self<"is_out">(c)) return;
    Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"battlefield">(), obj_explosion_big);
    Global<"score">(c) += kAsteroidScore;
}

void GroundAsteroid_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_asteroid_Create_0),
                              GAME_FUNCTION(txs_Object_obj_asteroid_Step_0),
                              GAME_FUNCTION(txs_Object_obj_asteroid_Collision_obj_asteroid),
                              GAME_FUNCTION(txs_Object_obj_asteroid_Destroy_0),
                          });
}
