// The continue screen: "CONTINUE [n] ?", a yes/no menu and a countdown from 9
// in real seconds; yes restarts the stage from its intro, no or the end of the
// countdown ends the game.
#include "Game_AssetIds.h"
#include "shell/Shell_Parts.h"

namespace {

constexpr int32_t kContinueAxisLH = 32785;     // left stick, horizontal
constexpr int32_t kContinuePadRight = 32784;   // d-pad right
constexpr int32_t kContinuePadLeft = 32783;    // d-pad left
constexpr int32_t kContinuePadA = 32769;       // face button A
constexpr int32_t kContinueKeyRight = 39;
constexpr int32_t kContinueKeyLeft = 37;
constexpr int32_t kContinueKeyConfirm = 90;    // "Z"
// Colours are packed blue, green, red from the high byte down: 255 * 256 = 65280 is full green,
// 255 alone full red.
constexpr int32_t kContinueGreen = 65280;
constexpr int32_t kContinueRed = 255;

// Step and Draw share this gate, so a pause stops the menu and the countdown together.
bool Continue_Active(GameCtx& c)
{
    return Global<"continue_game">(c) && Global<"continue_times">(c) > 0 && !Global<"pause">(c);
}


// One colour goes to all four corners, which gives flat text instead of a gradient.
void Continue_Item(GameCtx& c, int32_t x, const RValue* text, int32_t colour, const GameValue& alpha)
{
    Call<"draw_text_color">(c, x, 144, text, colour, colour, colour, colour, alpha);
}

}  // namespace

void txs_Object_obj_continue_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"blink_time">(c) = 0;
    Self<"blink_length">(c) = 30;
    Self<"blink_alpha">(c) = 0;
    // The first active Step always turns this into 0, so "SIM" starts selected: right gives -1 + 1
    // = 0, left gives -2, which is clamped to 0.
    Self<"cur_menu_item">(c) = -1;
    Self<"continue_counter">(c) = 9;
    Self<"menu_move">(c) = 0;
    Self<"cursor_moved">(c) = false;
}

void txs_Object_obj_continue_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Continue_Active(c)) return;
    // The stick is read from slot 0 whatever game_pad holds.
    Self<"joy_axis">(c) = Call<"gamepad_axis_value">(c, 0, kContinueAxisLH);
    // A key or pad button counts only in the step it goes down, the stick for as long as it is
    // past 0.18. If both directions are on, right wins because it is tested first below.
    Self<"axis_right">(c) = Self<"joy_axis">(c) > 0.18 || ShellInput_Pressed(c, kContinueKeyRight, kContinuePadRight);
    Self<"axis_left">(c) = Self<"joy_axis">(c) < -0.18 || ShellInput_Pressed(c, kContinueKeyLeft, kContinuePadLeft);
    // A held direction moves the selection once.
    if (Self<"cursor_moved">(c)) {
        // Without this the 1 or -1 of the earlier step would stay in menu_move and shift the
        // selection again.
        Self<"menu_move">(c) = 0;
    } else if (Self<"axis_right">(c)) {
        Self<"menu_move">(c) = 1;
        Self<"cursor_moved">(c) = true;
    } else if (Self<"axis_left">(c)) {
        Self<"menu_move">(c) = -1;
        Self<"cursor_moved">(c) = true;
    }
    // Both directions must be released before the next move, so a stick thrown from right to left
    // with no step in between does not move the selection.
    if (!Self<"axis_left">(c) && !Self<"axis_right">(c)) Self<"cursor_moved">(c) = false;
    Call<"gamepad_set_axis_deadzone">(c, 0, 0.5);
    if (Self<"menu_move">(c) == -1) Self<"cur_menu_item">(c) -= 1;
    if (Self<"menu_move">(c) == 1) Self<"cur_menu_item">(c) += 1;
    // The ends do not wrap: right on item 1 gives 2, which comes back to 1.
    if (Self<"cur_menu_item">(c) < 0) Self<"cur_menu_item">(c) = 0;
    if (Self<"cur_menu_item">(c) > 1) Self<"cur_menu_item">(c) = 1;

    Self<"menu_start">(c) = ShellInput_Pressed(c, kContinueKeyConfirm, kContinuePadA);
    if (Self<"menu_start">(c) && Self<"cur_menu_item">(c) == 0) {
        Global<"game_over">(c) = false;
        // This closes the gate at once, so the Draw that follows cannot count down and set
        // game_over after a yes.
        Global<"continue_game">(c) = false;
        Global<"continue_times">(c) -= 1;
        Global<"credits">(c) -= 1;
        // Refilled here too, so that an instance that lives on begins its next countdown at 9.
        Self<"continue_counter">(c) = 9;
        Global<"score">(c) = 0;
        const GameValue skill = Global<"player_skill">(c);
        // A skill other than 1, 2 or 3 leaves lives as they were.
        if (skill == 1) Global<"lives">(c) = 5;
        else if (skill == 2 || skill == 3) Global<"lives">(c) = 3;
        Call<"room_goto">(c, room_interlude);
    }
    // The end of the countdown in Draw sets the same two flags, so a change to what "no" means
    // concerns both places.
    if (Self<"menu_start">(c) && Self<"cur_menu_item">(c) == 1) {
        Call<"audio_resume_all">(c);
        Global<"game_over">(c) = true;
        Global<"continue_game">(c) = false;
    }
}

void txs_Object_obj_continue_Draw_64(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Continue_Active(c)) return;
    Call<"draw_set_halign">(c, kShellAlignCentre);
    ShellText_Draw(c, 320, 124,
                   GameValue(Str<"CONTINUE [">()) + Call<"string">(c, Global<"continue_times">(c)) +
                       GameValue(Str<"] ?">()),
                   1.5);
    Self<"blink_time">(c) += 1;
    // Only the selected item is given this alpha, so it blinks, 30 draws shown and 31 hidden,
    // while the other stays lit.
    Self<"blink_alpha">(c) = Self<"blink_time">(c) > Self<"blink_length">(c) ? 0 : 1;
    if (Self<"blink_time">(c) > 2 * Self<"blink_length">(c)) Self<"blink_time">(c) = 0;
    if (Self<"cur_menu_item">(c) == 0) {
        Continue_Item(c, 290, Str<"SIM">(), kContinueGreen, Self<"blink_alpha">(c));
        Continue_Item(c, 340, Str<"NAO">(), kContinueRed, 1);
    } else if (Self<"cur_menu_item">(c) == 1) {
        Continue_Item(c, 290, Str<"SIM">(), kContinueRed, 1);
        Continue_Item(c, 340, Str<"NAO">(), kContinueGreen, Self<"blink_alpha">(c));
    }
    // delta_time is in microseconds, so a frame of 16667 takes off about 0.0167 seconds. Rounding
    // up keeps 9 on screen until the counter has fallen to 8.
    Self<"continue_counter">(c) -= Global<"delta_time">(c) / 1000000;
    const GameValue shown = Call<"ceil">(c, Self<"continue_counter">(c));
    // Ends at the first shown value at or below 0: a frame longer than a second
    // can carry the count past 0 without ever showing it. That frame shows 0,
    // not the count below it.
    const bool timedOut = shown <= 0;
    ShellText_Draw(c, 320, 180, Call<"string">(c, timedOut ? GameValue(0.0) : shown), 8);
    Call<"draw_set_alpha">(c, 1);
    if (timedOut) {
        // With the flag cleared both events return at the gate from now on, so the game is ended
        // once.
        Global<"continue_game">(c) = false;
        Global<"game_over">(c) = true;
    }
}

void ShellContinue_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {GAME_FUNCTION(txs_Object_obj_continue_Create_0),
                           GAME_FUNCTION(txs_Object_obj_continue_Step_0),
                           GAME_FUNCTION(txs_Object_obj_continue_Draw_64)});
}
