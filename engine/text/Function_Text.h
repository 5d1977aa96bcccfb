// The text built-ins (font and alignment state, measuring, drawing, font
// pages, glyphs, SDF and effects) and the font asset built-ins.
#pragma once

#include <cstdint>

void Text_RegisterBuiltins();

// Entry points compiled code calls directly in place of draw_set_font and
// draw_set_halign: a font index without a font selects the built-in font; an
// alignment other than 1 (centre) or 2 (right) is left.
void Draw_SetFont(int32_t index);
void Draw_SetHAlign(int32_t alignment);
