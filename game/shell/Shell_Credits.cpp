// The credits roll: a sprite and the staff text scroll up from below the room,
// wait once they have passed, then the game returns to the start room.
#include "Game_AssetIds.h"
#include "shell/Shell_Parts.h"

namespace {

// The text of assets/game/credits.txt (the packer checks it: 51 lines, each
// of the font's glyphs), made into a string literal at build time.
constexpr char kCreditsText[] =
#include "Game_Credits.inc"
    ;

}  // namespace

void txs_Object_obj_credits_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"text">(c) = GameValue(Str<kCreditsText>());
    Self<"x">(c) = Global<"room_width">(c) / 2;
    Self<"y">(c) = Global<"room_height">(c) + 40;
    Self<"height">(c) = Call<"string_height">(c, Self<"text">(c));
    Self<"timer">(c) = 300;
}

void txs_Object_obj_credits_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"y">(c) -= 0.5;
    if (Self<"y">(c) <= -Self<"height">(c).Get()) {
        Self<"timer">(c) -= 1;
        if (Self<"timer">(c) <= 0) {
            Call<"instance_destroy">(c);
            Call<"room_goto">(c, room_start);
        }
    }
}

void txs_Object_obj_credits_Draw_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"draw_set_halign">(c, kShellAlignCentre);
    Call<"draw_sprite">(c, spr_credits, Self<"image_index">(c), Self<"x">(c), Self<"y">(c));
    Call<"draw_text">(c, Self<"x">(c), Self<"y">(c) + 100, Self<"text">(c));
}

void ShellCredits_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {GAME_FUNCTION(txs_Object_obj_credits_Create_0),
                           GAME_FUNCTION(txs_Object_obj_credits_Step_0),
                           GAME_FUNCTION(txs_Object_obj_credits_Draw_0)});
}
