// The last boss's flyer: it climbs for 31 steps, then turns towards the ship
// by at most 2 degrees a step and speeds up while above it, and leaves at
// the bottom of the view; 5 hits (10 above rank 10) bring it down for 50.
#include "Game_AssetIds.h"
#include "bosses/Boss_Parts.h"
#include "helpers/Game_Pause.h"

namespace {

// Homing after the climb. With no ship, during a respawn, or once the flyer is no longer more than
// 20 pixels above the ship, it returns early and the flyer keeps its last direction. With the ship
// at y 200, it steers only while its own y is below 180.
void BossFly_Home(GameCtx& c)
{
    const GameValue ship = Boss_Ship(c);
    if (ship == GameValue(kBossNoone) || Global<"respawn">(c) || !(Self<"y">(c) < Of<"y">(c, ship) - GameValue(20)))
        return;
    const GameValue toShip = Call<"point_direction">(c, Self<"x">(c), Self<"y">(c), Of<"x">(c, ship), Of<"y">(c, ship));
    // The smaller value wins, so a turn stops at the ship's bearing: from 90 towards 280 it goes
    // 92, 94 and so on.
    Self<"direction">(c) = Call<"min">(c, Self<"direction">(c) + GameValue(2), toShip);
    // The cap is drawn anew each step: from 2.0 the result is 2.05 or 1.5.
    Self<"cur_speed">(c) =
        Call<"min">(c, Self<"cur_speed">(c) + GameValue(0.05), Call<"choose">(c, GameValue(1.5), GameValue(2.5)));
}

}  // namespace

void txs_Object_obj_boss_7_fly_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"speed">(c) =
        Global<"player_rank">(c) > 10 ? Call<"random_range">(c, 2, 3) : Call<"random_range">(c, 0.5, 1.5);
    Self<"cur_speed">(c) = Self<"speed">(c);
    Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    Self<"is_alive">(c) = true;
    Self<"is_out">(c) = false;
    Self<"move_timer">(c) = 0;
    Self<"hit_count">(c) = 0;
}

void txs_Object_obj_boss_7_fly_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Game_Paused(c, kGameFreezeSpeed)) return;
    Self<"image_angle">(c) = Self<"direction">(c);
    // Counts 0 to 31 over unpaused steps, so homing starts on the 32nd.
    if (Self<"move_timer">(c) > 30) BossFly_Home(c);
    else Self<"move_timer">(c) += 1;
    if (Self<"y">(c) > Global<"y_camera_end">(c) + GameValue(8)) {
        // Set before the destroy, because the Destroy event reads it to skip the blast and the
        // score.
        Self<"is_out">(c) = true;
        Call<"instance_destroy">(c);
    }
    if (Self<"hit_count">(c) >= Boss_ByRank(c, 5, 10)) Self<"is_alive">(c) = false;
    if (!Self<"is_alive">(c)) Call<"instance_destroy">(c);
}

// Has no pause check, unlike Step_0, so a flyer marked dead goes even while paused.
void txs_Object_obj_boss_7_fly_Step_2(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Self<"is_alive">(c)) return;
    Call<"audio_play_sound">(c, snd_explosion, 10, false);
    Call<"instance_destroy">(c);
}

// Ramming the ship or its shield also ends here, through the contact rule in Boss_Frame.cpp, and
// scores too.
void txs_Object_obj_boss_7_fly_Destroy_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Self<"is_out">(c)) return;
    Call<"audio_play_sound">(c, snd_explosion, 10, false);
    Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"enemies">(), obj_explosion_big);
    Global<"score">(c) += 50;
}

// The collision events come from the flyer's row in kBossFrameMembers; its death entry there is
// None, so Step_2 is registered here.
void BossFly_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_boss_7_fly_Create_0),
                              GAME_FUNCTION(txs_Object_obj_boss_7_fly_Step_0),
                              GAME_FUNCTION(txs_Object_obj_boss_7_fly_Step_2),
                              GAME_FUNCTION(txs_Object_obj_boss_7_fly_Destroy_0),
                          });
}
