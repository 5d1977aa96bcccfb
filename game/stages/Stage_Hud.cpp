// The stage HUD every controller draws in its GUI event (scores, reserve
// ships and bombs, the stages already played, the game-over sequence, the
// invincibility marker) and the developer keys it carries.
#include "Game_AssetIds.h"
#include "shell/Shell_Parts.h"
#include "stages/Stage_Desc.h"

namespace {

constexpr int32_t kHudIconStep = 12;
constexpr int32_t kHudIconLeft = 186;

// One icon per count above one (the ship in play, the bomb in hand are not
// shown); the loop variable is stored once, with the value it ends on.
void StageHud_Icons(GameCtx& c, int32_t sprite, const GameValue& count, int32_t y)
{
    GameValue i(1);
    for (; i < count; i = i + GameValue(1)) Call<"draw_sprite">(c, sprite, 0, kHudIconLeft + kHudIconStep * i, y);
    Self<"i">(c) = i;
}

// After the last life without a continue: "GAME OVER" blinking, the tune once,
// then after 400 frames the game starts over in room 0.
void StageHud_GameOver(GameCtx& c)
{
    Call<"draw_set_halign">(c, kShellAlignCentre);
    ShellText_Blink(c);
    ShellText_Draw(c, 320, 180, GameValue(Str<"GAME OVER">()), 1.5);
    Call<"draw_set_alpha">(c, 1);
    Call<"audio_stop_sound">(c, Global<"current_song">(c));
    // A tune already playing is this game's, begun by the stage it was lost
    // in as that stage ended: it counts as played, else it would start again
    // as it ends, under this stage's "GAME OVER" and on into the title.
    if (!Self<"sound_over">(c)) {
        if (!Call<"audio_is_playing">(c, snd_game_over)) Call<"audio_play_sound">(c, snd_game_over, 10, false);
        Self<"sound_over">(c) = true;
    }
    if (Self<"game_over_delay">(c) <= 0) {
        Call<"instance_destroy">(c, obj_player);
        Call<"instance_destroy">(c);
        Call<"room_goto">(c, room_start);
    }
    Self<"game_over_delay">(c) -= 1;
}

}  // namespace

void StageHud_Draw(GameCtx& c, const StageDesc& d)
{
    Call<"draw_set_halign">(c, kShellAlignLeft);
    Call<"draw_text">(c, 300, 15, Str<"HI">());
    Call<"draw_text">(c, 310, 25, ShellText_PadScore(c, Global<"highscore">(c)));
    Call<"draw_text">(c, 200, 15, Str<"SCORE">());
    Call<"draw_text">(c, 210, 25, ShellText_PadScore(c, Global<"score">(c)));
    StageHud_Icons(c, spr_hud_ship, Global<"lives">(c), 40);
    StageHud_Icons(c, spr_hud_bomb, Global<"bombs">(c), 350);
    // One icon per stage already played, ending at x 440.
    for (int32_t k = 0; k <= d.stage - 2; ++k)
        Call<"draw_sprite">(c, spr_hud_stage, k, 440 - kHudIconStep * (d.stage - 2 - k), 350);
    if (!Global<"pause">(c) && Global<"game_over">(c) && !Global<"continue_game">(c)) StageHud_GameOver(c);
    if (Global<"invincible">(c)) Call<"draw_text">(c, 10, 30, Str<"INVINCIBLE">());
}

void StageKeys_Esc(GameCtx& c, const StageDesc&) { Call<"game_end">(c); }

void StageKeys_F1(GameCtx& c, const StageDesc&) { Global<"invincible">(c) = !Global<"invincible">(c); }

void StageKeys_F3(GameCtx& c, const StageDesc&)
{
    Global<"player_rank">(c) = 50;
    Global<"bullet_coins">(c) = 400;
}

void StageKeys_F4(GameCtx& c, const StageDesc&)
{
    Global<"lives">(c) = 5;
    Global<"bombs">(c) = 5;
}
