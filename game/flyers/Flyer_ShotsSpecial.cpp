// Enemy shots fired by the later flying enemies, the turrets and the bosses:
// obj_bomb_2 (and obj_bomb_7, the same object), obj_bomb_11 (spins, leaves
// only by the room, breaks the shield), obj_bomb_8 (turns on its alarm and
// is held by a pause) and the beam obj_bomb_laser (a fixed life, flickers
// once its opening animation is past frame 10, stays on contact).
#include "Game_AssetIds.h"
#include "flyers/Flyer_Parts.h"
#include "flyers/Flyer_Pattern.h"
#include "helpers/Game_Rows.h"

namespace {

// The shot meets the ship: gone with it, unless the developer invincibility
// or the ship's fly-out lets it through.
void FlyerShotSpecial_HitShip(GameCtx& c)
{
    if (Global<"invincible">(c) || Game_ShipFlyingOut(c)) return;
    Call<"instance_destroy">(c);
    Other<"is_alive">(c) = false;
}

// The shot meets the shield: it wears it by one hit, or breaks it outright.
void FlyerShotSpecial_HitShield(GameCtx& c, bool breaks)
{
    Call<"instance_destroy">(c);
    if (breaks) Other<"is_alive">(c) = false;
    else Other<"hit_count">(c) += 1;
}

// obj_bomb_2 and obj_bomb_7 are one object under two names.
struct FlyerPlainShot {
    const char* object;
};
constexpr FlyerPlainShot kFlyerPlainShots[] = {{"obj_bomb_2"}, {"obj_bomb_7"}};

void FlyerShotSpecial_PlainCreate(GameCtx& c, const FlyerPlainShot&)
{
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
}

void FlyerShotSpecial_PlainStep(GameCtx& c, const FlyerPlainShot&)
{
    if (Game_Paused(c, kGameFreezeSpeed)) return;
    if (!FlyerPattern_InsideScreen(c)) Call<"instance_destroy">(c);
}

void FlyerShotSpecial_PlainShip(GameCtx& c, const FlyerPlainShot&) { FlyerShotSpecial_HitShip(c); }
void FlyerShotSpecial_PlainShield(GameCtx& c, const FlyerPlainShot&) { FlyerShotSpecial_HitShield(c, false); }
void FlyerShotSpecial_PlainRemove(GameCtx& c, const FlyerPlainShot&) { Call<"instance_destroy">(c); }

void FlyerShotSpecial_Ship(CInstance* self, CInstance* other, const char* name)
{
    GameFrame c(self, other, name);
    FlyerShotSpecial_HitShip(c);
}

void FlyerShotSpecial_Shield(CInstance* self, CInstance* other, const char* name, bool breaks)
{
    GameFrame c(self, other, name);
    FlyerShotSpecial_HitShield(c, breaks);
}

void FlyerShotSpecial_Remove(CInstance* self, CInstance* other, const char* name)
{
    GameFrame c(self, other, name);
    Call<"instance_destroy">(c);
}

void FlyerShotSpecial_FirstAlarm(CInstance* self, CInstance* other, const char* name)
{
    GameFrame c(self, other, name);
    Call<"alarm_set">(c, 0, 1);
}

}  // namespace

// obj_bomb_11: the sprite turns 45 degrees every 5 steps; the flight stays straight.
void txs_Object_obj_bomb_11_Create_0(CInstance* self, CInstance* other)
{
    FlyerShotSpecial_FirstAlarm(self, other, __func__);
}

void txs_Object_obj_bomb_11_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c)) Self<"image_angle">(c) += 45;
    Call<"alarm_set">(c, 0, 5);
}

// No playfield test: only the room's edge or a contact removes it.
void txs_Object_obj_bomb_11_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c)) {
        Self<"image_speed">(c) = 1;
        Self<"speed">(c) = Self<"cur_speed">(c);
    } else {
        Self<"image_speed">(c) = 0;
        Self<"speed">(c) = 0;
    }
}

void txs_Object_obj_bomb_11_Collision_obj_player(CInstance* self, CInstance* other)
{
    FlyerShotSpecial_Ship(self, other, __func__);
}

void txs_Object_obj_bomb_11_Collision_obj_player_shield(CInstance* self, CInstance* other)
{
    FlyerShotSpecial_Shield(self, other, __func__, true);
}

void txs_Object_obj_bomb_11_Other_0(CInstance* self, CInstance* other) { FlyerShotSpecial_Remove(self, other, __func__); }

// obj_bomb_8: the path bends 22.5 degrees every 5 steps while the sprite
// turns 45. Its creator gives it its speed; a pause holds it where it is.
void txs_Object_obj_bomb_8_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"alarm_set">(c, 0, 1);
    Self<"cur_speed">(c) = 0;  // the speed a pause holds (a creator may set it too)
}

void txs_Object_obj_bomb_8_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c)) {
        Self<"image_angle">(c) += 45;
        Self<"direction">(c) += 22.5;
    }
    Call<"alarm_set">(c, 0, 5);
}

// The playfield is tested before the step's drift.
void txs_Object_obj_bomb_8_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // A pause holds the shot where it is (else it flew on and could take
    // the ship while the game stood still); it flies on at its speed after.
    if (Global<"pause">(c)) {
        if (Self<"speed">(c) != 0) {
            Self<"cur_speed">(c) = Self<"speed">(c);
            Self<"speed">(c) = 0;
        }
        return;
    }
    if (Self<"speed">(c) == 0) Self<"speed">(c) = Self<"cur_speed">(c);
    if (!FlyerPattern_InsideScreen(c)) Call<"instance_destroy">(c);
    Self<"y">(c) += 0.3;
}

void txs_Object_obj_bomb_8_Collision_obj_player(CInstance* self, CInstance* other)
{
    FlyerShotSpecial_Ship(self, other, __func__);
}

void txs_Object_obj_bomb_8_Collision_obj_player_shield(CInstance* self, CInstance* other)
{
    FlyerShotSpecial_Shield(self, other, __func__, false);
}

void txs_Object_obj_bomb_8_Other_0(CInstance* self, CInstance* other) { FlyerShotSpecial_Remove(self, other, __func__); }

// The beam: placed by its firer, lives 200 unpaused steps and goes in the
// 201st, or at once when a boss starts dying; a pause holds its opening.
void txs_Object_obj_bomb_laser_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"flicker">(c) = false;
    Self<"attack_timer">(c) = 200;
    Self<"cur_img_speed">(c) = 0;  // the opening speed a pause holds
}

void txs_Object_obj_bomb_laser_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // A pause holds the opening where it is: the beam widens as it opens,
    // and went on doing so through a pause, over a ship beside its line that
    // could not move out of the way. The first free step gives it back.
    if (Game_PausedHoldingAnimation(c, false)) return;
    // The opening animation holds once it is past frame 10 (frame 10 itself does not end it).
    if (Self<"image_index">(c) > 10) {
        Self<"image_speed">(c) = 0;
        Self<"flicker">(c) = true;
    }
    if (Self<"flicker">(c)) Self<"image_yscale">(c) = Call<"random_range">(c, 0.9, 1.1);
    if (Global<"boss_is_dying">(c)) Call<"instance_destroy">(c);
    if (Self<"attack_timer">(c) <= 0) Call<"instance_destroy">(c);
    else Self<"attack_timer">(c) -= 1;
}

// The beam stays on contact.
void txs_Object_obj_bomb_laser_Collision_obj_player(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"invincible">(c) && !Game_ShipFlyingOut(c)) Other<"is_alive">(c) = false;
}

void txs_Object_obj_bomb_laser_Collision_obj_player_shield(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Other<"is_alive">(c) = false;
}

void FlyerShotsSpecial_AddFunctions(std::vector<GameFunction>& out)
{
    GameRows_Add<GameRowsByObject<"Create_0">, kFlyerPlainShots, FlyerShotSpecial_PlainCreate>(out);
    GameRows_Add<GameRowsByObject<"Step_0">, kFlyerPlainShots, FlyerShotSpecial_PlainStep>(out);
    GameRows_Add<GameRowsByObject<"Collision_obj_player">, kFlyerPlainShots, FlyerShotSpecial_PlainShip>(out);
    GameRows_Add<GameRowsByObject<"Collision_obj_player_shield">, kFlyerPlainShots, FlyerShotSpecial_PlainShield>(
        out);
    GameRows_Add<GameRowsByObject<"Other_0">, kFlyerPlainShots, FlyerShotSpecial_PlainRemove>(out);
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_bomb_11_Create_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_11_Step_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_11_Collision_obj_player),
                              GAME_FUNCTION(txs_Object_obj_bomb_11_Collision_obj_player_shield),
                              GAME_FUNCTION(txs_Object_obj_bomb_11_Other_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_11_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_8_Create_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_8_Step_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_8_Collision_obj_player),
                              GAME_FUNCTION(txs_Object_obj_bomb_8_Collision_obj_player_shield),
                              GAME_FUNCTION(txs_Object_obj_bomb_8_Other_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_8_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_laser_Create_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_laser_Step_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_laser_Collision_obj_player),
                              GAME_FUNCTION(txs_Object_obj_bomb_laser_Collision_obj_player_shield),
                          });
}
