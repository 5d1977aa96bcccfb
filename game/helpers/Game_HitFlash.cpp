#include "helpers/Game_HitFlash.h"

#include "helpers/Game_Code.h"

namespace {
// Shader 0 of the game's data paints every opaque texel in the draw colour.
constexpr int32_t kHitFlashShader = 0;
}  // namespace

void Game_DrawHitFlash(GameCtx& c)
{
    Call<"shader_set">(c, kHitFlashShader);
    Call<"draw_sprite_ext">(c, Self<"sprite_index">(c), Self<"image_index">(c), Self<"x">(c), Self<"y">(c),
                            Self<"image_xscale">(c), Self<"image_yscale">(c), Self<"image_angle">(c),
                            Self<"flash_color">(c), Self<"flash_alpha">(c));
    // The table row of shader_reset declares one (unused) argument.
    Call<"shader_reset">(c, GameValue());
}
