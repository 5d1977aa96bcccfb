// The stage intro room ("LEVEL n" for 200 drawn frames and the routing of a
// lost game), and the game's font, built from the glyph sprite.
#include "Game_AssetIds.h"
#include "shell/Shell_Parts.h"

namespace {

// The stage room of the current level, by name.
void Interlude_GotoStage(GameCtx& c)
{
    const GameValue name = GameValue(Str<"room_level_">()) + Call<"string">(c, Global<"level">(c));
    Call<"room_goto">(c, Call<"asset_get_index">(c, name));
}

}  // namespace

void txs_Object_obj_initialize_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"change_level_delay">(c) = 0;
    // The star field is persistent: a stage that places it and is left for
    // a lost ship or a continue (stage 7) would bring it over this screen.
    // Every other way here removes it first (the title start, the stage end,
    // stage 5's lost ship); the stage places it again when it is entered.
    Call<"instance_destroy">(c, obj_particle_stars);
}

void txs_Object_obj_initialize_Keyboard_27(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"game_end">(c);
}

void txs_Object_obj_initialize_Draw_64(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!(Global<"level">(c) <= 7)) {
        Self<"change_level_delay">(c) = 0;
        Global<"change_level">(c) = false;
        Call<"room_goto">(c, room_credits);
        return;
    }
    if (!(Self<"change_level_delay">(c) < 200)) {
        Self<"change_level_delay">(c) = 0;
        Global<"change_level">(c) = false;
        Global<"initialized">(c) = true;
        Global<"respawn">(c) = true;
        Interlude_GotoStage(c);
        return;
    }
    if (Global<"lives">(c) > 0) {
        Call<"draw_set_halign">(c, kShellAlignCentre);
        Call<"draw_set_colour">(c, kShellWhite);
        ShellText_Draw(c, 320, 180, GameValue(Str<"LEVEL ">()) + Call<"string">(c, Global<"level">(c)), 1.5);
        Self<"change_level_delay">(c) += 1;
    }
    // No ship left: the stage comes up with the continue screen, or game over.
    // A game already over (its last ship lost as the stage ended, the fader
    // switching meanwhile) has its game-over sequence in the stage room too:
    // nothing here would ever leave this room for it.
    if (Global<"lives">(c) <= 0 && Global<"game_over">(c)) {
        Interlude_GotoStage(c);
        return;
    }
    if (Global<"lives">(c) <= 0 && Global<"continue_times">(c) > 0 && !Global<"game_over">(c)) {
        Global<"continue_game">(c) = true;
        Interlude_GotoStage(c);
    }
    if (Global<"lives">(c) <= 0 && Global<"continue_times">(c) == 0 && !Global<"game_over">(c)) {
        Global<"game_over">(c) = true;
        Interlude_GotoStage(c);
    }
}

void txs_Object_obj_bitmap_font_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"map_string">(c) = GameValue(Str<"!#$%&*()-=+\\;:/?'\",.<> 1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ">());
    Self<"bitmap_font">(c) = Call<"font_add_sprite_ext">(c, spr_font, Self<"map_string">(c), false, 0);
    Call<"draw_set_font">(c, Self<"bitmap_font">(c));
}

void ShellInterlude_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {GAME_FUNCTION(txs_Object_obj_initialize_Create_0),
                           GAME_FUNCTION(txs_Object_obj_initialize_Keyboard_27),
                           GAME_FUNCTION(txs_Object_obj_initialize_Draw_64),
                           GAME_FUNCTION(txs_Object_obj_bitmap_font_Create_0)});
}
