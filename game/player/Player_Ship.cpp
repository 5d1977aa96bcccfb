// The player's ship: its entry flight, eight-way movement, the main gun and
// the second gun, the stage music, the automatic force field, the end of
// invisibility, the screen bomb, its death and the extra lives, the fly-out at
// the end of a stage, and its drawing. Also the explosion it leaves behind.
#include <algorithm>
#include <cstring>

#include "Game_AssetIds.h"
#include "core/Code_Link.h"
#include "helpers/Game_HitFlash.h"
#include "player/Player_Parts.h"

namespace {

// Keys (virtual-key codes) and pad inputs.
constexpr int32_t kPlayerVkLeft = 37;
constexpr int32_t kPlayerVkUp = 38;
constexpr int32_t kPlayerVkRight = 39;
constexpr int32_t kPlayerVkDown = 40;
constexpr int32_t kPlayerVkFire = 90;  // "Z"
constexpr int32_t kPlayerVkBomb = 88;  // "X"
constexpr int32_t kPlayerPadA = 32769;
constexpr int32_t kPlayerPadB = 32770;
constexpr int32_t kPlayerPadUp = 32781;
constexpr int32_t kPlayerPadDown = 32782;
constexpr int32_t kPlayerPadLeft = 32783;
constexpr int32_t kPlayerPadRight = 32784;
constexpr int32_t kPlayerPadStickX = 32785;
constexpr int32_t kPlayerPadStickY = 32786;

constexpr int32_t kPlayerNoone = -4;
constexpr int32_t kPlayerWhite = 16777215;
constexpr int32_t kPlayerRed = 255;
constexpr int32_t kPlayerRespawnSteps = 300;
constexpr int32_t kPlayerShieldSteps = 1500;
constexpr int32_t kPlayerSecondShotSteps = 2000;
constexpr int32_t kPlayerStealthWarnAfter = 600;
constexpr int32_t kPlayerStealthSteps = 900;

// The stage music by level (1 to 7): the stage's tune and the boss tune.
struct PlayerSong {
    int32_t stage;
    int32_t boss;
};
constexpr PlayerSong kPlayerSongs[] = {
    {snd_music_level_1, snd_music_boss},   {snd_music_level_2, snd_music_boss}, {snd_music_level_3, snd_music_boss},
    {snd_music_level_4, snd_music_boss},   {snd_music_level_5, snd_music_boss}, {snd_music_level_6, snd_music_boss},
    {snd_music_level_7, snd_music_boss_7},
};

bool PlayerShip_KeyOrButton(GameCtx& c, int32_t key, int32_t button)
{
    return Call<"keyboard_check">(c, key) || Call<"gamepad_button_check">(c, Global<"game_pad">(c), button);
}

// One direction input: its key, its d-pad button, then the left stick's axis
// (rounded, beyond 0.5 on the given side).
bool PlayerShip_Direction(GameCtx& c, int32_t key, int32_t button, int32_t axis, int32_t side)
{
    if (PlayerShip_KeyOrButton(c, key, button)) return true;
    const GameValue value = Call<"round">(c, Call<"gamepad_axis_value">(c, Global<"game_pad">(c), axis));
    return side > 0 ? value > GameValue(0) : value < GameValue(0);
}

void PlayerShip_EntryFlight(GameCtx& c)
{
    if (Self<"respawn_time">(c) >= kPlayerRespawnSteps) Self<"is_respawn">(c) = false;
    Global<"respawn">(c) = Self<"is_respawn">(c);
    if (!Self<"is_respawn">(c)) return;
    Self<"respawn_time">(c) += 1;
    const GameValue top = Global<"y_camera_begin">(c);
    if (Self<"moving">(c) == GameValue(0) && Self<"y">(c) >= top + 384) Self<"moving">(c) = 1;
    if (Self<"moving">(c) == GameValue(1) && Self<"y">(c) <= top + 225) Self<"moving">(c) = 2;
    if (Self<"moving">(c) == GameValue(2) && Self<"y">(c) >= top + 320) {
        Self<"moving">(c) = 0;
        Self<"is_appearing">(c) = false;
    }
    if (Self<"moving">(c) == GameValue(1)) Self<"y">(c) -= 2;
    if (Self<"moving">(c) == GameValue(2)) Self<"y">(c) += 2;
}

// A dying ship starts no music: its death has just stopped it, and a ship
// that found the tune already playing (a fixed stage's boss back during its
// entry) would start it again from the top under its explosion. The same
// holds for the stage boss's death, which silences the tune for the rest of
// the stage.
void PlayerShip_Music(GameCtx& c)
{
    const GameValue song = Global<"current_song">(c);
    const bool bossDown = Global<"boss_is_dying">(c) || Global<"boss_is_destroyed">(c);
    if (!Self<"is_appearing">(c) && !Self<"is_dying">(c) && !bossDown && !Self<"level_song_is_playing">(c) &&
        !Call<"audio_is_playing">(c, song)) {
        Call<"audio_play_sound">(c, song, 10, true);
        Self<"level_song_is_playing">(c) = true;
    }
    if (Call<"audio_is_paused">(c, song)) Call<"audio_resume_sound">(c, song);
}

void PlayerShip_Move(GameCtx& c)
{
    Self<"move_right">(c) = PlayerShip_Direction(c, kPlayerVkRight, kPlayerPadRight, kPlayerPadStickX, 1);
    Self<"move_left">(c) = PlayerShip_Direction(c, kPlayerVkLeft, kPlayerPadLeft, kPlayerPadStickX, -1);
    Self<"move_up">(c) = PlayerShip_Direction(c, kPlayerVkUp, kPlayerPadUp, kPlayerPadStickY, -1);
    Self<"move_down">(c) = PlayerShip_Direction(c, kPlayerVkDown, kPlayerPadDown, kPlayerPadStickY, 1);
    if (!Self<"is_appearing">(c)) {
        const GameValue speed = Global<"max_speed">(c);
        if (Self<"move_right">(c)) Self<"x">(c) += speed;
        if (Self<"move_left">(c)) Self<"x">(c) -= speed;
        if (Self<"move_down">(c)) Self<"y">(c) += speed;
        if (Self<"move_up">(c)) Self<"y">(c) -= speed;
        const GameValue level = Global<"level">(c);
        if (level != GameValue(3) && level != GameValue(7)) Self<"y">(c) -= Global<"view_speed">(c);
    }
    // The x limits are fixed room coordinates; the y limits follow the view.
    if (Self<"x">(c) <= 200) Self<"x">(c) = 200;
    if (Self<"x">(c) >= 440) Self<"x">(c) = 440;
    const GameValue top = Global<"y_camera_begin">(c) + 20;
    const GameValue bottom = Global<"y_camera_end">(c) - 16;
    if (Self<"y">(c) <= top) Self<"y">(c) = top;
    if (Self<"y">(c) >= bottom) Self<"y">(c) = bottom;
}

// A main shot at (x + dx, y + dy): its direction, its angle when slanted,
// its speed and the speed it restores after a pause.
void PlayerShip_MainShot(GameCtx& c, int32_t object, double dx, double dy, double direction, double speed, bool slanted)
{
    const GameValue shot = Call<"instance_create_depth">(c, Self<"x">(c) + dx, Self<"y">(c) + dy, -10, object);
    With(c, shot, [&](GameCtx& w) {
        Self<"direction">(w) = direction;
        if (slanted) Self<"image_angle">(w) = direction;
        Self<"speed">(w) = speed;
        Self<"cur_speed">(w) = Self<"speed">(w);
    });
}

void PlayerShip_MainGun(GameCtx& c)
{
    Self<"shooting">(c) = PlayerShip_KeyOrButton(c, kPlayerVkFire, kPlayerPadA);
    if (Self<"fire_timer">(c) > 0) return;
    Self<"fire_timer">(c) = Global<"fire_hold">(c);
    if (!Self<"shooting">(c)) return;
    Call<"audio_play_sound">(c, snd_shot, 10, false);
    const GameValue coins = Global<"bullet_coins">(c);
    if (coins <= 200) {
        PlayerShip_MainShot(c, obj_bullet_1, 0, -16, 90, 6, false);
    } else {
        PlayerShip_MainShot(c, obj_bullet_2, 0, -16, 90, 7, false);
        if (coins > 300) {
            PlayerShip_MainShot(c, obj_bullet_1, 10, -30, 85, 6, true);
            PlayerShip_MainShot(c, obj_bullet_1, -10, -30, 95, 6, true);
        }
    }
}

// Kinds 2 and 3 keep at most one shot alive.
void PlayerShip_SecondGun(GameCtx& c)
{
    if (Self<"fire_timer_fast">(c) > 0 || Self<"second_bullet">(c) <= 0) return;
    Self<"fire_timer_fast">(c) = Self<"fire_hold_fast">(c);
    if (!Self<"shooting">(c)) return;
    const GameValue kind = Self<"second_bullet">(c);
    if (kind == GameValue(1)) {
        Call<"audio_play_sound">(c, snd_shot_2, 10, false);
        Self<"snd_bullet">(c) = Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c) - 16, -10, obj_bullet_4);
        With(c, Self<"snd_bullet">(c), [](GameCtx& w) {
            Self<"direction">(w) = Other<"move_right">(w) ? 75 : (Other<"move_left">(w) ? 105 : 90);
            Self<"speed">(w) = 10;
            Self<"cur_speed">(w) = Self<"speed">(w);
        });
    } else if (kind == GameValue(2) || kind == GameValue(3)) {
        const int32_t object = kind == GameValue(2) ? obj_bullet_5 : obj_bullet_6;
        if (Call<"instance_exists">(c, object)) return;
        Call<"audio_play_sound">(c, snd_shot_2, 10, false);
        const double dy = kind == GameValue(2) ? -16 : 0;
        Self<"snd_bullet">(c) = Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c) + dy, -10, object);
    }
}

void PlayerShip_ShieldStart(GameCtx& c, const GameValue& shield)
{
    if (!(Global<"bullet_coins">(c) >= 400 && shield == GameValue(kPlayerNoone) && Self<"shield_timer">(c) <= 0 &&
          Self<"shield_count">(c) > 0))
        return;
    Call<"audio_play_sound">(c, snd_shield_on, 10, false);
    Call<"instance_destroy">(c, Self<"snd_bullet">(c));
    Self<"second_bullet">(c) = 0;
    Self<"snd_bullet_timer">(c) = 0;
    With(c, Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c), -10, obj_player_shield),
         [](GameCtx& w) { Self<"image_alpha">(w) = 0.8; });
    Self<"show_shield">(c) = 200;
    Self<"shield_timer">(c) = kPlayerShieldSteps;
    Self<"shield_count">(c) -= 1;
}

void PlayerShip_Invisibility(GameCtx& c)
{
    if (Self<"sprite_index">(c) != GameValue(spr_player_stealth)) return;
    Self<"invisible_timer">(c) += 1;
    if (Self<"invisible_timer">(c) > kPlayerStealthWarnAfter && Self<"invisible_timer">(c) < kPlayerStealthSteps &&
        Self<"flash_alpha">(c) == GameValue(0))
        Call<"alarm_set">(c, 0, 1);
    if (Self<"invisible_timer">(c) >= kPlayerStealthSteps) {
        Self<"sprite_index">(c) = spr_player;
        Global<"invincible">(c) = false;
        Self<"invisible_timer">(c) = 0;
        Of<"visible">(c, Self<"shadow">(c)) = true;
        Self<"flash_color">(c) = kPlayerWhite;
    }
}

void PlayerShip_SecondShotExpiry(GameCtx& c)
{
    if (Self<"second_bullet">(c) <= 0) return;
    Self<"snd_bullet_timer">(c) += 1;
    if (Self<"snd_bullet_timer">(c) >= kPlayerSecondShotSteps && Self<"snd_bullet">(c) != GameValue(kPlayerNoone)) {
        Call<"instance_destroy">(c, Self<"snd_bullet">(c));
        Self<"second_bullet">(c) = 0;
        Self<"snd_bullet_timer">(c) = 0;
    }
}

// The bomb's volleys are the shared script's; a game without it only starts
// the bomb.
void PlayerShip_BombLaunch(GameCtx& c)
{
    static TCompiledScript launch = nullptr;
    if (launch == nullptr) {
        for (int32_t i = 0; i < g_CompiledFunctionCount && launch == nullptr; ++i) {
            const CompiledFunctionEntry& row = g_CompiledFunctions[i];
            if (row.name && row.fn && strcmp(row.name, "txs_Script_scp_bomb_launch") == 0)
                launch = reinterpret_cast<TCompiledScript>(row.fn);
        }
    }
    if (launch) CallScript(c, launch);
}

void PlayerShip_Bomb(GameCtx& c)
{
    Self<"bomb">(c) = Call<"keyboard_check_pressed">(c, kPlayerVkBomb) ||
                      Call<"gamepad_button_check_pressed">(c, Global<"game_pad">(c), kPlayerPadB);
    if (Self<"bomb">(c) && Global<"bombs">(c) > 0 && !Self<"is_bombing">(c)) {
        Self<"is_bombing">(c) = true;
        Global<"bombs">(c) -= 1;
        Call<"audio_play_sound">(c, snd_bomb, 10, false);
        With(c,
             Call<"instance_create_layer">(c, 320, Global<"y_camera_begin">(c) + 180, Str<"battlefield">(),
                                           obj_bomb_nucleo),
             [](GameCtx& w) { Self<"depth">(w) = -10; });
    }
    if (Self<"is_bombing">(c)) PlayerShip_BombLaunch(c);
}

void PlayerShip_DeathStart(GameCtx& c, const GameValue& shield)
{
    Self<"is_dying">(c) = true;
    const GameValue song = Global<"current_song">(c);
    if (Call<"audio_is_playing">(c, song)) Call<"audio_stop_sound">(c, song);
    Call<"audio_play_sound">(c, snd_ship_explode, 10, false);
    Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"battlefield">(), obj_explosion_player);
    Call<"instance_destroy">(c, Self<"shadow">(c));
    if (Call<"instance_exists">(c, shield)) Call<"instance_destroy">(c, shield);
    Self<"visible">(c) = false;
}

// Lives at 30000, 60000, 100000, then every 60000; at most one a step.
void PlayerShip_ExtraLife(GameCtx& c)
{
    if (Global<"score">(c) < Global<"next_score">(c)) return;
    const GameValue next = Global<"next_score">(c);
    if (next == GameValue(30000)) Global<"next_score">(c) = 60000;
    else if (next == GameValue(60000)) Global<"next_score">(c) = 100000;
    else if (next >= GameValue(100000)) Global<"next_score">(c) += 60000;
    Self<"show_extra_life">(c) = 200;
    Call<"audio_play_sound">(c, snd_item, 10, false);
    Global<"lives">(c) += 1;
}

// The invisibility item's invincibility belongs to the ship that took it: its
// count stops while the ship is lost or flies out, so a ship that leaves with
// it running ends it, else no ship after it could be hit again.
void PlayerShip_DropStealth(GameCtx& c)
{
    if (Self<"sprite_index">(c) == GameValue(spr_player_stealth)) Global<"invincible">(c) = false;
}

// Glides to x 320 near the bottom of the view, then climbs out above its top,
// where it rests out of reach until the room changes.
void PlayerShip_FlyOut(GameCtx& c)
{
    if (Self<"end_level_move">(c) == GameValue(0)) {
        const GameValue y = Global<"y_camera_end">(c) - 32;
        const GameValue dist = Call<"point_distance">(c, Self<"x">(c), Self<"y">(c), 320, y);
        if (dist == GameValue(0)) Self<"end_level_move">(c) = 1;
        Call<"move_towards_point">(c, 320, y, std::min(dist.Real(), 2.0));
    }
    if (Self<"end_level_move">(c) == GameValue(1)) {
        if (!Call<"audio_is_playing">(c, snd_ship_arrive)) Call<"audio_play_sound">(c, snd_ship_arrive, 10, false);
        const GameValue y = Global<"y_camera_begin">(c) - 32;
        const GameValue dist = Call<"point_distance">(c, Self<"x">(c), Self<"y">(c), 320, y);
        if (dist == GameValue(0)) Self<"end_level_move">(c) = 2;
        Call<"move_towards_point">(c, 320, y, std::min(dist.Real(), 5.0));
    }
    if (Self<"end_level_move">(c) == GameValue(2)) PlayerShip_DropStealth(c);
}

void PlayerShip_Caption(GameCtx& c, GameVarRef steps, const RValue* text)
{
    if (steps <= 0) return;
    Call<"draw_set_halign">(c, 1);
    Call<"draw_set_colour">(c, kPlayerWhite);
    Call<"draw_text">(c, 320, 180, text);
    steps -= 1;
}

}  // namespace

void txs_Object_obj_player_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"visible">(c) = true;
    Self<"is_respawn">(c) = true;
    Self<"is_appearing">(c) = true;
    Self<"respawn_time">(c) = 0;
    Self<"moving">(c) = 0;
    Self<"respawn_sound">(c) = false;
    Self<"fire_timer">(c) = 0;
    Self<"fire_timer_fast">(c) = 0;
    Self<"fire_hold_fast">(c) = 6;
    Self<"show_extra_life">(c) = 0;
    Self<"is_bombing">(c) = false;
    Self<"bomb_count">(c) = 0;
    Self<"bomb_new">(c) = 0;
    Self<"shadow">(c) =
        Call<"instance_create_layer">(c, Self<"x">(c) + 10, Self<"y">(c) + 10, Str<"shadow">(), obj_player_shadow);
    Of<"image_alpha">(c, Self<"shadow">(c)) = 0.3;
    Self<"shield_count">(c) = 3;
    Self<"shield_timer">(c) = kPlayerShieldSteps;
    Self<"show_shield">(c) = 0;
    Self<"is_alive">(c) = true;
    Self<"is_dying">(c) = false;
    Self<"second_bullet">(c) = 0;
    Self<"snd_bullet_timer">(c) = 0;
    Self<"snd_bullet">(c) = kPlayerNoone;
    Self<"invisible_timer">(c) = 0;
    Self<"flash_alpha">(c) = 0;
    Self<"flash_color">(c) = kPlayerWhite;
    Self<"blink_time">(c) = 0;
    Self<"blink_length">(c) = 5;
    Self<"blink_alpha">(c) = 0;
    Self<"end_level_move">(c) = 0;
    Self<"level_song_is_playing">(c) = false;
    const GameValue level = Global<"level">(c);
    for (int32_t i = 0; i < 7; ++i) {
        if (level != GameValue(i + 1)) continue;
        Global<"current_song">(c) = Global<"boss_is_alive">(c) ? kPlayerSongs[i].boss : kPlayerSongs[i].stage;
        break;
    }
}

void txs_Object_obj_player_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"pause">(c)) {
        Self<"image_speed">(c) = 0;
        return;
    }
    PlayerShip_EntryFlight(c);
    PlayerShip_Music(c);
    if (!Self<"is_dying">(c) && !Global<"boss_is_destroyed">(c)) PlayerShip_Move(c);
    if (!Self<"is_dying">(c)) {
        const GameValue shadow = Self<"shadow">(c);
        Of<"x">(c, shadow) = Self<"x">(c) + 10;
        Of<"y">(c, shadow) = Self<"y">(c) + 10;
    }
    // The force field follows the ship; while there is none the next one counts down.
    const GameValue shield = Call<"instance_find">(c, obj_player_shield, 0);
    if (shield == GameValue(kPlayerNoone)) {
        if (Global<"bullet_coins">(c) >= 10 && Self<"shield_count">(c) > 0) Self<"shield_timer">(c) -= 1;
    } else {
        Of<"x">(c, shield) = Self<"x">(c);
        Of<"y">(c, shield) = Self<"y">(c);
    }
    if (!Self<"is_dying">(c) && !Self<"is_appearing">(c) && !Global<"boss_is_destroyed">(c)) {
        PlayerShip_MainGun(c);
        PlayerShip_SecondGun(c);
        PlayerShip_ShieldStart(c, shield);
        Self<"fire_timer">(c) -= 1;
        Self<"fire_timer_fast">(c) -= 1;
        PlayerShip_Invisibility(c);
        PlayerShip_SecondShotExpiry(c);
        PlayerShip_Bomb(c);
    }
    // The force field is looked up again: one raised earlier in this very step
    // goes with the ship too, instead of staying where the ship exploded.
    if (!Self<"is_alive">(c) && !Self<"is_dying">(c))
        PlayerShip_DeathStart(c, Call<"instance_find">(c, obj_player_shield, 0));
    // The ship goes once its explosion sound has ended.
    if (Self<"is_dying">(c) && !Call<"audio_is_playing">(c, snd_ship_explode)) Call<"instance_destroy">(c);
    if (Self<"flash_alpha">(c) > 0) Self<"flash_alpha">(c) -= 0.05;
    PlayerShip_ExtraLife(c);
    if (Global<"boss_is_destroyed">(c)) PlayerShip_FlyOut(c);
}

void txs_Object_obj_player_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Global<"lives">(c) -= 1;
    Call<"instance_destroy">(c, obj_bullet_5);
    Call<"instance_destroy">(c, obj_bullet_6);
    Global<"max_speed">(c) = 1.7;
    Global<"fire_hold">(c) = 20;
    Global<"player_rank">(c) = 0;
    if (Global<"bullet_coins">(c) > 100) Global<"bullet_coins">(c) = 100;
    if (Global<"level">(c) == GameValue(5)) Call<"instance_destroy">(c, obj_particle_stars);
    PlayerShip_DropStealth(c);
    if (Global<"lives">(c) > 0) Call<"room_goto">(c, room_interlude);
}

// The red warning flashes before invisibility ends, once its count is past
// 600. An item taken during the warning starts the count again; the alarm
// still pending then would otherwise re-arm itself every 60 steps through the
// whole new count, warning of an end that is far off.
void txs_Object_obj_player_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"pause">(c) || Self<"sprite_index">(c) != GameValue(spr_player_stealth)) return;
    if (!(Self<"invisible_timer">(c) > kPlayerStealthWarnAfter)) return;
    Self<"flash_color">(c) = kPlayerRed;
    Self<"flash_alpha">(c) = 1;
    Call<"alarm_set">(c, 0, 60);
}

void txs_Object_obj_player_Draw_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"draw_self">(c);
    if (Global<"pause">(c)) return;
    const GameValue shadow = Self<"shadow">(c);
    bool lit = true;
    if (Self<"is_respawn">(c)) {
        Self<"blink_time">(c) += 1;
        if (!Self<"respawn_sound">(c) && !Call<"audio_is_playing">(c, snd_ship_arrive)) {
            Self<"respawn_sound">(c) = true;
            Call<"audio_play_sound">(c, snd_ship_arrive, 10, false);
        }
        lit = Self<"blink_time">(c) <= Self<"blink_length">(c);
    }
    if (lit) {
        Self<"image_alpha">(c) = 1;
        Of<"image_alpha">(c, shadow) = 0.3;
    } else {
        Self<"image_alpha">(c) = Self<"blink_alpha">(c);
        Of<"image_alpha">(c, shadow) = Self<"blink_alpha">(c);
    }
    if (Self<"is_respawn">(c) && Self<"blink_time">(c) > Self<"blink_length">(c) * 2) Self<"blink_time">(c) = 0;
    if (Self<"flash_alpha">(c) > 0) {
        Game_DrawHitFlash(c);
    }
}

void txs_Object_obj_player_Draw_64(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    PlayerShip_Caption(c, Self<"show_extra_life">(c), Str<"EXTRA LIFE">());
    PlayerShip_Caption(c, Self<"show_shield">(c), Str<"FORCE FIELD">());
}

// F2 cycles the second shot's kind: 0, 1, 2, 3, 4 (fires nothing), 0.
void txs_Object_obj_player_KeyPress_113(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"second_bullet">(c) += 1;
    if (Self<"second_bullet">(c) > 4) Self<"second_bullet">(c) = 0;
}

// The lost ship's explosion keeps its place on the screen while the view
// scrolls and stands still while the game is paused.
void txs_Object_obj_explosion_player_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
}

void txs_Object_obj_explosion_player_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"pause">(c)) {
        Self<"image_speed">(c) = 0;
        return;
    }
    Self<"image_speed">(c) = Self<"cur_img_speed">(c);
    Self<"y">(c) -= Global<"view_speed">(c);
}

void txs_Object_obj_explosion_player_Other_7(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"instance_destroy">(c);
}

void PlayerShip_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_player_Create_0),
                              GAME_FUNCTION(txs_Object_obj_player_Step_0),
                              GAME_FUNCTION(txs_Object_obj_player_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_player_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_player_Draw_0),
                              GAME_FUNCTION(txs_Object_obj_player_Draw_64),
                              GAME_FUNCTION(txs_Object_obj_player_KeyPress_113),
                              GAME_FUNCTION(txs_Object_obj_explosion_player_Create_0),
                              GAME_FUNCTION(txs_Object_obj_explosion_player_Step_0),
                              GAME_FUNCTION(txs_Object_obj_explosion_player_Other_7),
                          });
}
