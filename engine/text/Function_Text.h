// The text built-ins (font and alignment state, measuring, drawing, font
// pages, glyphs, SDF and effects) and the font asset built-ins.
#pragma once

void Text_RegisterBuiltins();
