// What the shell's files share: each file's list of functions, and the small
// pieces of screen code more than one screen runs.
#pragma once

#include <vector>

#include "helpers/Game_Code.h"
#include "helpers/Game_Function.h"

void ShellIntro_AddFunctions(std::vector<GameFunction>& out);
void ShellTitle_AddFunctions(std::vector<GameFunction>& out);
void ShellInterlude_AddFunctions(std::vector<GameFunction>& out);
void ShellFader_AddFunctions(std::vector<GameFunction>& out);
void ShellContinue_AddFunctions(std::vector<GameFunction>& out);
void ShellPause_AddFunctions(std::vector<GameFunction>& out);
void ShellWindow_AddFunctions(std::vector<GameFunction>& out);
void ShellCredits_AddFunctions(std::vector<GameFunction>& out);
void ShellEffects_AddFunctions(std::vector<GameFunction>& out);
void ShellScripts_AddFunctions(std::vector<GameFunction>& out);

// Horizontal alignments of draw_set_halign.
constexpr int32_t kShellAlignLeft = 0;
constexpr int32_t kShellAlignCentre = 1;
constexpr int32_t kShellWhite = 0xFFFFFF;

// A key, or (only when the key was not) a pad button of slot game_pad, pressed
// in this step.
bool ShellInput_Pressed(GameCtx& c, int32_t key, int32_t button);
// A score as at least eight digits with leading zeros ("00000000" for 0).
GameValue ShellText_PadScore(GameCtx& c, const GameValue& score);
// The blink of a prompt: advances self's blink_time and sets the draw alpha
// (self's blink_alpha in the dark half of the blink_length period, else 1).
void ShellText_Blink(GameCtx& c);
// Scaled text with x and y scale `scale` and self's image_angle.
void ShellText_Draw(GameCtx& c, const GameValue& x, const GameValue& y, const GameValue& text, double scale);
