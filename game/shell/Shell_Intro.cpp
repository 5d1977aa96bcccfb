// The start room's object: every game global with its default (credits,
// full screen, the pad slot and the high score survive a return), the pad
// scan, then the title.
#include "Game_AssetIds.h"
#include "shell/Shell_Parts.h"

void txs_Object_obj_intro_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Global<"lives">(c) = 3;
    if (!Call<"variable_global_exists">(c, Str<"pos_credit">())) {
        Global<"credits">(c) = 0;
        Global<"pos_credit">(c) = true;
    }
    if (!Call<"variable_global_exists">(c, Str<"fullscreen">())) Global<"fullscreen">(c) = true;

    Global<"screen_width">(c) = 1280;
    Global<"screen_height">(c) = 720;
    // The best score of the run: the title shows it after each game, so a
    // return to this room keeps it.
    if (!Call<"variable_global_exists">(c, Str<"highscore">())) Global<"highscore">(c) = 0;
    Global<"continue_times">(c) = 0;
    Global<"free_service">(c) = false;
    Global<"continue_game">(c) = false;
    Global<"game_over">(c) = false;
    Global<"level">(c) = 1;
    Global<"checkpoint_y">(c) = 4880;
    Global<"view_speed">(c) = 0.4;
    Global<"primary_wave">(c) = 0;
    Global<"secondary_wave">(c) = 0;
    Global<"pause">(c) = false;
    Global<"boss_is_alive">(c) = false;
    Global<"boss_is_destroyed">(c) = false;
    Global<"current_song">(c) = -4;
    Global<"boss_is_dying">(c) = false;
    Global<"initialized">(c) = false;
    Global<"game_lives">(c) = Global<"lives">(c);
    Global<"bombs">(c) = 3;
    Global<"player_rank">(c) = 0;
    Global<"bullet_coins">(c) = 0;
    Global<"player_skill">(c) = 1;
    Global<"invincible">(c) = false;
    Global<"max_speed">(c) = 1.7;
    Global<"fire_hold">(c) = 20;
    Global<"spawn_timer_level">(c) = 0;
    Global<"next_score">(c) = 30000;
    Global<"is_power_up">(c) = false;
    Global<"hit_count_boss_1">(c) = 0;
    Global<"hit_count_boss_2">(c) = 0;
    Global<"hit_count_boss_3">(c) = 0;
    Global<"hit_count_boss_4">(c) = 0;
    Global<"hit_count_boss_5">(c) = 0;
    Global<"hit_count_boss_6">(c) = 0;
    Global<"hit_count_boss_7">(c) = 0;
    Global<"hit_count_boss_8">(c) = 0;

    // The first slot whose description names an XInput or Xbox pad.
    for (int32_t i = 0; i < 12; ++i) {
        if (!Call<"gamepad_is_connected">(c, i)) continue;
        Self<"xinput">(c) =
            Call<"string_count">(c, Str<"xinput">(), Call<"string_lower">(c, Call<"gamepad_get_description">(c, i)));
        Self<"xbox">(c) =
            Call<"string_count">(c, Str<"xbox">(), Call<"string_lower">(c, Call<"gamepad_get_description">(c, i)));
        if (Self<"xinput">(c) > 0 || Self<"xbox">(c) > 0) {
            Global<"game_pad">(c) = i;
            break;
        }
    }
    if (!Call<"variable_global_exists">(c, Str<"game_pad">())) Global<"game_pad">(c) = 0;
    Call<"room_goto">(c, room_title);
}

void ShellIntro_AddFunctions(std::vector<GameFunction>& out) { out.push_back(GAME_FUNCTION(txs_Object_obj_intro_Create_0)); }
