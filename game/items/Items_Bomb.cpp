// The screen bomb: the script the ship runs each step of a bomb (ten waves
// of four particles from the playfield's edges toward the core, one wave
// every 15 calls, the end in the call of the tenth), the core that holds its
// last frame and clears the enemy shots on every sixth Step, and the
// particles that stand still while paused. The particles' hits are in
// Items_Hits.cpp.
#include "Game_AssetIds.h"
#include "helpers/Game_HitFlash.h"
#include "helpers/Game_Pause.h"
#include "items/Items_Parts.h"

namespace {

constexpr int32_t kScreenBombWaves = 10;
constexpr int32_t kScreenBombWaveSteps = 15;
constexpr double kScreenBombAimX = 320;
constexpr double kScreenBombAimBelowTop = 180;

// A particle at (x, y), headed for the core at its own random speed.
void ScreenBomb_Particle(GameCtx& c, const GameValue& x, const GameValue& y)
{
    CreateWith(c, Call<"instance_create_layer">(c, x, y, Str<"enemies">(), obj_bomb_particle), [](GameCtx& w) {
        Self<"depth">(w) = -10;
        Self<"direction">(w) = Call<"point_direction">(w, Self<"x">(w), Self<"y">(w), kScreenBombAimX,
                                                       Global<"y_camera_begin">(w) + kScreenBombAimBelowTop);
        Self<"speed">(w) = Call<"random_range">(w, 2.5, 6);
        Self<"cur_speed">(w) = Self<"speed">(w);
    });
}

void ScreenBomb_Wave(GameCtx& c, const GameValue& left, const GameValue& right, const GameValue& top,
                     const GameValue& bottom)
{
    ScreenBomb_Particle(c, Call<"irandom_range">(c, left, right), top);
    ScreenBomb_Particle(c, Call<"irandom_range">(c, left, right), bottom);
    ScreenBomb_Particle(c, left, Call<"irandom_range">(c, top, bottom));
    ScreenBomb_Particle(c, right, Call<"irandom_range">(c, top, bottom));
}

}  // namespace

// self is the ship; it starts the bomb and spends it, this sends its waves.
RValue* txs_Script_scp_bomb_launch(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    GameFrame c(self, other, __func__);
    GameScript_Return(result, GameValue());
    const GameValue left = Global<"x_camera_playfield_begin">(c);
    const GameValue right = Global<"x_camera_playfield_end">(c);
    const GameValue top = Global<"y_camera_begin">(c);
    const GameValue bottom = Global<"y_camera_end">(c);
    if (Self<"bomb_count">(c) < GameValue(kScreenBombWaves) && Self<"bomb_new">(c) <= GameValue(0)) {
        ScreenBomb_Wave(c, left, right, top, bottom);
        Self<"bomb_count">(c) += 1;
        Self<"bomb_new">(c) = kScreenBombWaveSteps;
    }
    Self<"bomb_new">(c) -= 1;
    if (Self<"bomb_count">(c) == GameValue(kScreenBombWaves)) {
        Self<"bomb_count">(c) = 0;
        Self<"bomb_new">(c) = 0;
        Self<"is_bombing">(c) = false;
        Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"battlefield">(), obj_flash_screen);
        Call<"instance_destroy">(c, obj_bomb_particle);
        Call<"instance_destroy">(c, obj_bomb_nucleo);
    }
    return result;
}

void txs_Object_obj_bomb_nucleo_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"flash_alpha">(c) = 0;
    Self<"flash_color">(c) = 16777215;
    Self<"flash_count">(c) = 0;
}

void txs_Object_obj_bomb_nucleo_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"pause">(c)) return;
    if (Self<"flash_count">(c) >= GameValue(5)) {
        Self<"flash_alpha">(c) = 1;
        Self<"flash_count">(c) = 0;
        Call<"instance_destroy">(c, obj_enemy_shot_parent);
    } else {
        Self<"flash_count">(c) += 1;
    }
    if (Self<"flash_alpha">(c) > GameValue(0)) Self<"flash_alpha">(c) -= 0.05;
    // The animation holds on its last frame: the step before it would wrap.
    Self<"last_frame">(c) =
        Self<"image_number">(c) - Call<"sprite_get_speed">(c, Self<"sprite_index">(c)) / GameValue(60);
    if (Self<"image_index">(c) == Self<"last_frame">(c)) Self<"image_speed">(c) = 0;
}

void txs_Object_obj_bomb_nucleo_Draw_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"draw_self">(c);
    if (!Global<"pause">(c) && Self<"flash_alpha">(c) > GameValue(0)) Game_DrawHitFlash(c);
}

void txs_Object_obj_bomb_particle_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"cur_speed">(c) = Self<"speed">(c);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
}

void txs_Object_obj_bomb_particle_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Game_Paused(c, kGameFreezeSpeed);
}

void ItemsBomb_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Script_scp_bomb_launch),
                              GAME_FUNCTION(txs_Object_obj_bomb_nucleo_Create_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_nucleo_Step_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_nucleo_Draw_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_particle_Create_0),
                              GAME_FUNCTION(txs_Object_obj_bomb_particle_Step_0),
                          });
}
