// The effect objects: two explosions and a smoke puff that freeze while the
// game is paused, the white flash over the playfield, and the star field.
#include "helpers/Game_Pause.h"
#include "shell/Shell_Parts.h"

namespace {

constexpr int32_t kEffectsStarSystem = 0;  // particle system asset 0: the star field
constexpr int32_t kEffectsBlendNormal = 0;
constexpr int32_t kEffectsBlendAdd = 1;

// The pause freeze: the saved animation speed while running, 0 while paused.
void Effects_SaveSpeed(GameCtx& c) { Self<"cur_img_speed">(c) = Self<"image_speed">(c); }
// Call it in every Step, for its hold on the animation as much as for its answer. It relies on
// cur_img_speed, so Create must have saved the speed first.
bool Effects_Running(GameCtx& c) { return !Game_Paused(c, kGameFreezeImage); }
void Effects_DestroySelf(GameCtx& c) { Call<"instance_destroy">(c); }

}  // namespace

void txs_Object_obj_explosion_big_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // Saved before a pause can set image_speed to 0; read later, the speed to return to would be
    // lost.
    Effects_SaveSpeed(c);
}

// It keeps its place on the screen while the view scrolls.
void txs_Object_obj_explosion_big_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // A view_speed of 2 takes 2 from y, the same distance the view climbs in that step.
    if (Effects_Running(c)) Self<"y">(c) -= Global<"view_speed">(c);
}

// Other event 7 is Animation End, so the explosion lasts one pass of its sprite. While paused the
// animation stands still, the end is not reached and the explosion waits.
void txs_Object_obj_explosion_big_Other_7(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Effects_DestroySelf(c);
}

void txs_Object_obj_explosion_small_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Effects_SaveSpeed(c);
}

// It stays on the ground and scrolls away with it.
void txs_Object_obj_explosion_small_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // The answer is not needed, but the call is: without it the animation would run on through a
    // pause.
    Effects_Running(c);
}

void txs_Object_obj_explosion_small_Other_7(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Effects_DestroySelf(c);
}

void txs_Object_obj_smoke_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Effects_SaveSpeed(c);
}

void txs_Object_obj_smoke_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // Smoke has no Animation End handler here, so this test is what removes it: with y_camera_end
    // at 360 it goes once y is past 392. The pause call must stay on the left of the &&, or the
    // freeze would be skipped whenever the position test failed.
    if (Effects_Running(c) && Self<"y">(c) > Global<"y_camera_end">(c) + 32) Effects_DestroySelf(c);
}

void txs_Object_obj_flash_screen_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // Serves as the flash's lifetime: Step counts it down and Draw does not read it.
    Self<"alpha">(c) = 1;
}

// Runs on while paused: drawn up to the frame of its 19th step.
void txs_Object_obj_flash_screen_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"alpha">(c) -= 0.05;
    if (Self<"alpha">(c) <= 0) Effects_DestroySelf(c);
}

void txs_Object_obj_flash_screen_Draw_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"draw_set_colour">(c, Call<"make_colour_rgb">(c, 255, 255, 255));
    // Additive blending adds the white to what is already drawn, so the picture can only get
    // brighter. The last argument of the rectangle, false, fills it instead of outlining it.
    Call<"gpu_set_blendmode">(c, kEffectsBlendAdd);
    Call<"draw_rectangle">(c, Global<"x_camera_playfield_begin">(c), Global<"y_camera_begin">(c),
                           Global<"x_camera_playfield_end">(c), Global<"y_camera_end">(c), false);
    // The blend mode outlasts this event; left on add, everything drawn afterwards would be added
    // to the picture too.
    Call<"gpu_set_blendmode">(c, kEffectsBlendNormal);
    Call<"draw_set_colour">(c, Call<"make_colour_rgb">(c, 255, 255, 255));
}

void txs_Object_obj_particle_stars_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // The handle is kept because the depth, the position and the Destroy event all need it.
    Self<"part_stars">(c) = Call<"part_system_create">(c, kEffectsStarSystem);
    // Higher depths are drawn first, so anything with a depth below 490 covers the stars.
    Call<"part_system_depth">(c, Self<"part_stars">(c), 490);
    Call<"part_system_position">(c, Self<"part_stars">(c), 160, 0);
}

void txs_Object_obj_particle_stars_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // A particle system does not go away with the instance that made it, so it has to be freed by
    // hand.
    Call<"part_system_destroy">(c, Self<"part_stars">(c));
}

void ShellEffects_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_explosion_big_Create_0),
                              GAME_FUNCTION(txs_Object_obj_explosion_big_Step_0),
                              GAME_FUNCTION(txs_Object_obj_explosion_big_Other_7),
                              GAME_FUNCTION(txs_Object_obj_explosion_small_Create_0),
                              GAME_FUNCTION(txs_Object_obj_explosion_small_Step_0),
                              GAME_FUNCTION(txs_Object_obj_explosion_small_Other_7),
                              GAME_FUNCTION(txs_Object_obj_smoke_Create_0),
                              GAME_FUNCTION(txs_Object_obj_smoke_Step_0),
                              GAME_FUNCTION(txs_Object_obj_flash_screen_Create_0),
                              GAME_FUNCTION(txs_Object_obj_flash_screen_Step_0),
                              GAME_FUNCTION(txs_Object_obj_flash_screen_Draw_0),
                              GAME_FUNCTION(txs_Object_obj_particle_stars_Create_0),
                              GAME_FUNCTION(txs_Object_obj_particle_stars_Destroy_0),
                          });
}
