// Pause: "P" or the pad's Start toggles the global pause with all audio;
// refused once the boss is destroyed or the game is over.
#include "shell/Shell_Parts.h"

namespace {

constexpr int32_t kPauseKey = 80;         // "P"
constexpr int32_t kPausePadStart = 32778;

}  // namespace

void txs_Object_obj_pause_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Global<"pause">(c) = false;
    Self<"blink_time">(c) = 0;
    // ShellText_Blink reads these fields from self, so they must exist before the first paused
    // draw; with blink_alpha 0 the text vanishes completely in the dark half.
    Self<"blink_length">(c) = 30;
    Self<"blink_alpha">(c) = 0;
}

void txs_Object_obj_pause_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    const bool input = ShellInput_Pressed(c, kPauseKey, kPausePadStart);
    // The refusal applies only to entering a pause. Leaving one tests nothing but the pause flag,
    // so a pause already running can still be lifted. The else keeps one press from pausing and
    // resuming in the same step.
    if (input && !Global<"pause">(c) && !Global<"boss_is_destroyed">(c) && !Global<"game_over">(c)) {
        Global<"pause">(c) = true;
        Call<"audio_pause_all">(c);
    } else if (input && Global<"pause">(c)) {
        Global<"pause">(c) = false;
        Call<"audio_resume_all">(c);
    }
}

void txs_Object_obj_pause_Draw_64(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c)) return;
    Call<"draw_set_halign">(c, kShellAlignCentre);
    ShellText_Blink(c);
    ShellText_Draw(c, 320, 180, GameValue(Str<"PAUSED">()), 1.5);
    // The blink may leave the draw alpha at 0, and draw state outlives this event, so later
    // drawing would vanish without the reset.
    Call<"draw_set_alpha">(c, 1);
}

void ShellPause_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {GAME_FUNCTION(txs_Object_obj_pause_Create_0), GAME_FUNCTION(txs_Object_obj_pause_Step_0),
                           GAME_FUNCTION(txs_Object_obj_pause_Draw_64)});
}
