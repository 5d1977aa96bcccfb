// Layer elements given values a game can set but no draw can take as they
// are (not-a-number, infinities, sizes past the int range, on the layer's
// offset too): the room's layers draw without an undefined conversion or a
// hang, and a plain element drawn after them still shows.
#include <cmath>
#include <limits>

#include "../LayerDrawTest.h"
#include "TestValues.h"

using namespace drawtest;
using testval::Num;

namespace {
// Puts a background, a sprite and a tile on one layer, then feeds each odd number to their setters
// and to the layer's offset, drawing the room after every round. Those rounds check no pixels:
// they pass by coming back from the draw. Afterwards the odd layer is hidden and a plain sprite on
// a second layer is read back, which shows that drawing still works.
constexpr uint32_t kOddRed = 0xFF0000FFu, kOddBlack = 0xFF000000u;
class Check26RoomDraw_OddElements : public LayerDrawTest {};
}  // namespace

TEST_F(Check26RoomDraw_OddElements, ElementsWithValuesNoDrawCanTake)
{
    StartGame({});
    room->m_width = 64;
    room->m_height = 64;
    // Both subimages are the same red, so the pixel check at the end does not depend on which one
    // is drawn.
    const int32_t red = MakeSprite(4, 4, {kOddRed, kOddRed});
    CLayer* back = Layer_Create(room, 10, "Back");
    CLayer* front = Layer_Create(room, 0, "Front");
    const double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
    const double bg = CallBuiltin("layer_background_create", {Num(back->m_id), Num(red)}).val;
    const double spr = CallBuiltin("layer_sprite_create", {Num(back->m_id), Num(2), Num(2), Num(red)}).val;
    const double tile = CallBuiltin("layer_tile_create", {Num(back->m_id), Num(2), Num(20), Num(red), Num(0), Num(0),
                                                          Num(2), Num(2)})
                            .val;
    // Without valid elements the setters below would have nothing to change, and the rounds would
    // prove nothing.
    ASSERT_GE(bg, 0);
    ASSERT_GE(spr, 0);
    ASSERT_GE(tile, 0);
    // 3e9 and -3e9 lie outside the 32-bit int range, which ends at 2147483647; 1e-30 is a legal
    // scale that is almost zero.
    for (const double odd : {kNaN, kInf, -kInf, 3e9, -3e9, 1e-30}) {
        SCOPED_TRACE(odd);
        for (const char* fn : {"layer_background_xscale", "layer_background_yscale", "layer_background_index",
                               "layer_background_alpha", "layer_background_speed", "layer_background_blend"})
            CallBuiltin(fn, {Num(bg), Num(odd)});
        // Tiling makes the tiny scale matter: a 4-pixel sprite at 1e-30 is 4e-30 wide, so filling
        // 64 pixels copy by copy would take about 1.6e31 steps.
        CallBuiltin("layer_background_htiled", {Num(bg), Num(1)});
        CallBuiltin("layer_background_vtiled", {Num(bg), Num(1)});
        for (const char* fn : {"layer_sprite_x", "layer_sprite_y", "layer_sprite_xscale", "layer_sprite_yscale",
                               "layer_sprite_angle", "layer_sprite_index", "layer_sprite_speed", "layer_sprite_alpha",
                               "layer_sprite_blend"})
            CallBuiltin(fn, {Num(spr), Num(odd)});
        for (const char* fn : {"layer_tile_x", "layer_tile_y", "layer_tile_xscale", "layer_tile_yscale",
                               "layer_tile_alpha", "layer_tile_blend"})
            CallBuiltin(fn, {Num(tile), Num(odd)});
        CallBuiltin("layer_tile_region", {Num(tile), Num(odd), Num(odd), Num(odd), Num(odd)});
        CallBuiltin("layer_x", {Num(back->m_id), Num(odd)});
        CallBuiltin("layer_y", {Num(back->m_id), Num(odd)});
        ClearTo(kOddBlack);
        Room_DrawLayers(View(0, 0));
    }
    // Its elements and offset still hold the last odd value, so it is hidden to leave the front
    // layer alone in the final picture.
    back->m_visible = false;
    CallBuiltin("layer_sprite_create", {Num(front->m_id), Num(20), Num(20), Num(red)});
    ClearTo(kOddBlack);
    Room_DrawLayers(View(0, 0));
    const auto p = Frame("odd_elements");
    // The 4 x 4 sprite was placed at 20, 20 over a black clear, so red here can only come from it.
    EXPECT_EQ(At(p, 21, 21), kOddRed);
}
