// The engine's debug text: a small bitmap font (embedded image 15 with its
// glyph table, both drawn at build time), outlined text, a text width, a
// filled rectangle, all written straight into the renderer's vertex batch in
// window pixels. Main thread, inside the renderer's frame.
#pragma once

#include <cstdint>

#include "render/Graphics_EmbeddedImages.h"

struct GRTexture;

// The font's texture (made on first use; null without a device), and its release.
GRTexture* DebugFont_Texture();
void DebugFont_Free();
// The '@' glyph's height plus 2.
int32_t DebugFont_LineHeight();

// Draws up to maxChars characters (a tab moves to the next multiple of 64,
// a space and codes without a glyph draw nothing); the width drawn.
int32_t DebugText_Draw(float x, float y, float xScale, float yScale, uint32_t colour, const char* text,
                       int32_t maxChars);
// Formatted text (at most 2,047 characters) with a one-pixel outline on the
// diagonals; its width + 2, or 0 without a format.
int32_t DebugText_DrawOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// The width at scale 1 of up to maxChars characters (negative: all).
int32_t DebugText_Width(const char* text, int32_t maxChars);
void DebugDraw_FilledRect(float x, float y, float width, float height, uint32_t colour);
