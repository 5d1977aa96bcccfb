/*
 * Joins the function rows of the shell's parts into one list and holds the input and text helpers
 * that can serve several screens. The helpers keep no state of their own: blink timing and text
 * angle are read from the calling instance.
 */
#include "shell/Game_Shell.h"

#include "shell/Shell_Parts.h"

void GameShell_AddFunctions(std::vector<GameFunction>& out)
{
    ShellIntro_AddFunctions(out);
    ShellTitle_AddFunctions(out);
    ShellInterlude_AddFunctions(out);
    ShellFader_AddFunctions(out);
    ShellContinue_AddFunctions(out);
    ShellPause_AddFunctions(out);
    ShellWindow_AddFunctions(out);
    ShellCredits_AddFunctions(out);
    ShellEffects_AddFunctions(out);
    ShellScripts_AddFunctions(out);
}

bool ShellInput_Pressed(GameCtx& c, int32_t key, int32_t button)
{
    return Call<"keyboard_check_pressed">(c, key) ||
           Call<"gamepad_button_check_pressed">(c, Global<"game_pad">(c), button);
}

GameValue ShellText_PadScore(GameCtx& c, const GameValue& score)
{
    const GameValue text = Call<"string">(c, score);
    // 1500 has 4 characters, so 8 - 4 = 4 zeros go in front: 00001500.
    return Call<"string_repeat">(c, Str<"0">(), 8 - Call<"string_length">(c, text)) + text;
}

// The caller must own the three blink fields. The draw alpha stays set on return. With
// blink_length 30, calls 1 to 30 are lit and 31 to 61 dark.
void ShellText_Blink(GameCtx& c)
{
    Self<"blink_time">(c) += 1;
    const bool dark = Self<"blink_time">(c) > Self<"blink_length">(c);
    Call<"draw_set_alpha">(c, dark ? Self<"blink_alpha">(c).Get() : GameValue(1));
    if (Self<"blink_time">(c) > 2 * Self<"blink_length">(c)) Self<"blink_time">(c) = 0;
}

void ShellText_Draw(GameCtx& c, const GameValue& x, const GameValue& y, const GameValue& text, double scale)
{
    Call<"draw_text_transformed">(c, x, y, text, scale, scale, Self<"image_angle">(c));
}
