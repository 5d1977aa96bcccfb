// The stage-end fader: darkens to black, switches to the next stage there
// (advancing level and its globals), clears and removes itself.
#include "Game_AssetIds.h"
#include "shell/Shell_Parts.h"

void txs_Object_obj_fader_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"image_alpha">(c) = 0;
    // fade_in and fade_out are the two state numbers, not amounts; fade_in is the phase in which
    // the black comes in.
    Self<"fade_in">(c) = 0;
    Self<"fade_out">(c) = 1;
    Self<"state">(c) = Self<"fade_in">(c);
    // With both speeds at 0 the fader stays clear and never changes state, so they must be set
    // after Create. A speed of 0.02 reaches black in about 50 steps.
    Self<"fade_in_speed">(c) = 0;
    Self<"fade_out_speed">(c) = 0;
    // -4 stands for no room: the fade then goes to black and back without touching the stage
    // globals.
    Self<"next_room">(c) = -4;
}

void txs_Object_obj_fader_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Self<"state">(c) == Self<"fade_in">(c)) {
        Self<"image_alpha">(c) += Self<"fade_in_speed">(c);
        if (Self<"image_alpha">(c) >= 1) {
            Self<"image_alpha">(c) = 1;
            // Leaving fade_in here lets the stage switch run once per fade; otherwise level would
            // rise in every step.
            Self<"state">(c) = Self<"fade_out">(c);
            if (Self<"next_room">(c) != -4) {
                Global<"level">(c) += 1;
                const GameValue level = Global<"level">(c);
                if (level == 2 || level == 4 || level == 6) Global<"checkpoint_y">(c) = 4880;
                Global<"game_starting">(c) = true;
                Global<"boss_is_destroyed">(c) = false;
                // Uses the level already raised: going from 2 to 3 looks up snd_music_level_3.
                Global<"current_song">(c) =
                    Call<"asset_get_index">(c, GameValue(Str<"snd_music_level_">()) + Call<"string">(c, level));
                Call<"room_goto">(c, Self<"next_room">(c));
            }
        }
    } else if (Self<"state">(c) == Self<"fade_out">(c)) {
        Self<"image_alpha">(c) -= Self<"fade_out_speed">(c);
        if (Self<"image_alpha">(c) <= 0) {
            Self<"image_alpha">(c) = 0;
            Self<"state">(c) = Self<"fade_in">(c);
            Call<"instance_destroy">(c);
        }
    }
}

void txs_Object_obj_fader_Draw_64(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // 640 and 360 are scale factors, not a size in pixels.
    Call<"draw_sprite_ext">(c, spr_fader, 0, 0, 0, 640, 360, 0, kShellWhite, Self<"image_alpha">(c));
}

void ShellFader_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {GAME_FUNCTION(txs_Object_obj_fader_Create_0), GAME_FUNCTION(txs_Object_obj_fader_Step_0),
                           GAME_FUNCTION(txs_Object_obj_fader_Draw_64)});
}
