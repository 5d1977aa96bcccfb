// The SDF passes of text: FreeType's "bsdf" spread for the font and the three
// SDF shaders (plain, effects, drop-shadow blur).
#include "graphics/Font_Class.h"
#include "graphics/Font_GlyphCache.h"

bool Font_HasSDFEffects(const CFontTX* font, const FontEffects* settings)
{
    return false;
}

void Font_BeginSDFDraw(const CFontTX* font, bool shadowPass, const FontEffects* settings) {}
void Font_EndSDFDraw() {}
