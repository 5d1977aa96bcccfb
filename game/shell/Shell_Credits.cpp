// The credits roll: a sprite and the staff text scroll up from below the room,
// wait once they have passed, then the game returns to the start room.
#include "Game_AssetIds.h"
#include "shell/Shell_Parts.h"

namespace {

// 51 lines: the presenter, the cast heading and eight roles, a contributor
// and nine testers, with empty lines between entries and wider gaps between groups.
constexpr char kCreditsText[] =
    "OSTREL DEV PRESENTS OSTREL, A VERTICAL SHOOTER\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "CAST AND CREW\n"
    "\n"
    "CONCEPT - MARA VELLIN\n"
    "\n"
    "GAME DESIGN - TOMAS QUILLER AND MARA VELLIN\n"
    "\n"
    "PROGRAMMING - IRENE CASTELLOTTI\n"
    "\n"
    "LEAD ARTIST - BRUNO FALKENRATH\n"
    "\n"
    "CHARACTER ARTIST - NADIA ORSOLINI\n"
    "\n"
    "SOUNDTRACK - PETRA LUNDQVIST\n"
    "\n"
    "SOUND EFFECTS - OWEN DRACEFORD\n"
    "\n"
    "PRODUCER AND DIRECTOR - LEO MARTELLI\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "SPECIAL CONTRIBUTOR\n"
    "\n"
    "HUGO SANTERRE\n"
    "\n"
    "\n"
    "\n"
    "TESTERS\n"
    "\n"
    "ANA PRADOS\n"
    "\n"
    "BEN KOVACEVIC\n"
    "\n"
    "CLARA MEISNER\n"
    "\n"
    "DARIO VENTIMIGLIA\n"
    "\n"
    "ELSA NORDSTROM\n"
    "\n"
    "FABIO RUSSOTTI\n"
    "\n"
    "GRETA HOLMBERG\n"
    "\n"
    "IVO BRANCALEONE\n"
    "\n"
    "JULES AUBRETON";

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
