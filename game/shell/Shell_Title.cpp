// The title room: high score and score, the logos, the blinking prompt, coin
// credits and the start with its 22-step delay.
#include "Game_AssetIds.h"
#include "shell/Shell_Parts.h"

namespace {

constexpr int32_t kTitleKeyCoin = 53;      // "5"
constexpr int32_t kTitleKeyStart = 49;     // "1"
constexpr int32_t kTitlePadBack = 32777;   // coin
constexpr int32_t kTitlePadStart = 32778;  // start
constexpr int32_t kTitleStartDelay = 22;

// The maker's copyright line, from assets/game/copyright.txt (the packer
// checks it), made into a string literal at build time.
constexpr char kCopyrightText[] =
#include "Game_Copyright.inc"
    ;

}  // namespace

void txs_Object_obj_title_screen_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"blink_time">(c) = 0;
    Self<"blink_length">(c) = 30;
    Self<"blink_alpha">(c) = 0;
    Self<"img_spd_timer">(c) = 0;
    Self<"image_speed">(c) = 0.2;
    // Step changes rooms only when game_start is set and start_time has run out, so the initial 0
    // starts nothing by itself.
    Self<"start_time">(c) = 0;
    Self<"game_start">(c) = false;
    Self<"game_credit">(c) = false;
}

void txs_Object_obj_title_screen_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"credits_key">(c) = ShellInput_Pressed(c, kTitleKeyCoin, kTitlePadBack);
    if (Self<"credits_key">(c)) {
        Global<"credits">(c) += 1;
        // The continues mirror the credits after each coin and each start: two coins and a start
        // leave one credit and one continue.
        Global<"continue_times">(c) = Global<"credits">(c);
        Self<"game_credit">(c) = true;
        Call<"audio_stop_all">(c);
        Call<"audio_play_sound">(c, snd_coin, 10, false);
    }
    // Free service refills the credits every step, before the start key is handled, so a start
    // then takes 5 down to 4 and grants 4 continues.
    if (Global<"free_service">(c)) Global<"credits">(c) = 5;

    Self<"start_key">(c) = ShellInput_Pressed(c, kTitleKeyStart, kTitlePadStart);
    if (Self<"start_key">(c) && (Global<"credits">(c) > 0 || Global<"free_service">(c))) {
        Global<"credits">(c) -= 1;
        Global<"continue_times">(c) = Global<"credits">(c);
        Call<"audio_play_sound">(c, snd_start, 10, false);
        Global<"score">(c) = 0;
        Self<"game_start">(c) = true;
        Self<"start_time">(c) = kTitleStartDelay;
    }
    // The test comes before the countdown below. A start sets 22 and the same step already lowers
    // it to 21, so the room changes 22 steps after the press; counting down first would make it
    // 21.
    if (Self<"game_start">(c) && Self<"start_time">(c) <= 0) {
        Call<"audio_stop_all">(c);
        Global<"game_starting">(c) = true;
        // The star field is persistent and would otherwise be carried into the interlude room.
        Call<"instance_destroy">(c, obj_particle_stars);
        Call<"room_goto">(c, room_interlude);
    }
    if (Self<"start_time">(c) > 0) Self<"start_time">(c) -= 1;
}

void txs_Object_obj_title_screen_Keyboard_27(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"game_end">(c);
}

void txs_Object_obj_title_screen_Draw_64(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // The alignment is shared draw state that other drawing may have left centred, so it is set
    // before the first text.
    Call<"draw_set_halign">(c, kShellAlignLeft);
    ShellText_Draw(c, 300, 10, GameValue(Str<"HI">()), 1);
    ShellText_Draw(c, 310, 20, ShellText_PadScore(c, Global<"highscore">(c)), 1);
    ShellText_Draw(c, 200, 10, GameValue(Str<"SCORE">()), 1);
    ShellText_Draw(c, 210, 20, ShellText_PadScore(c, Global<"score">(c)), 1);
    Call<"draw_sprite">(c, spr_title_logo, 0, Global<"room_width">(c) / 2, 90);

    // The logo runs forward for 200 frames, holds, runs back below frame 1, and again.
    if (Self<"img_spd_timer">(c) > 200 && Self<"img_spd_timer">(c) < 250) Self<"image_speed">(c) = 0;
    // Restarting the timer here means the next 200 frames cover the backward run as well as the
    // following forward one. The hold lasts while the timer is 201 to 249.
    if (Self<"img_spd_timer">(c) >= 250) {
        Self<"image_speed">(c) = -0.2;
        Self<"img_spd_timer">(c) = 0;
    }
    Self<"img_spd_timer">(c) += 1;
    // The speed is compared so that only the backward run turns round; a logo held at speed 0
    // stays held. Turning below frame 1 comes before the index would pass below 0.
    if (Self<"image_speed">(c) == -0.2 && Self<"image_index">(c) < 1) Self<"image_speed">(c) = 0.2;
    Call<"draw_sprite">(c, spr_title_logo_anim, Self<"image_index">(c), Global<"room_width">(c) / 2, 150);

    Call<"draw_set_halign">(c, kShellAlignCentre);
    Call<"draw_set_colour">(c, kShellWhite);
    ShellText_Blink(c);
    Call<"draw_text">(c, 320, 190, Global<"credits">(c) > 0 ? Str<"PRESS PLAYER 1">() : Str<"INSERT COIN">());
    Call<"draw_set_alpha">(c, 1);
    Call<"draw_set_halign">(c, kShellAlignLeft);
    Call<"draw_sprite">(c, spr_copyright, 0, 262, 324);
    Call<"draw_text">(c, 272, 320, Str<kCopyrightText>());
    Call<"draw_text">(c, 370, 345, GameValue(Str<"CREDIT: ">()) + Call<"string">(c, Global<"credits">(c)));
}

void ShellTitle_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {GAME_FUNCTION(txs_Object_obj_title_screen_Create_0),
                           GAME_FUNCTION(txs_Object_obj_title_screen_Step_0),
                           GAME_FUNCTION(txs_Object_obj_title_screen_Keyboard_27),
                           GAME_FUNCTION(txs_Object_obj_title_screen_Draw_64)});
}
