/*
 * Turns strings into textured quads in the renderer's vertex batch. Each character is looked up in
 * the glyph table, which gives both its rectangle on the font sheet and the distance the pen
 * moves. Outlined text is the plain drawing repeated at shifted positions, while the width
 * function sums the same table without drawing. The font texture is one shared pointer, loaded on
 * demand and kept until it is freed.
 */
#include "debug/Debug_Text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_Texture.h"
#include "render/Render_State.h"

namespace {

constexpr float kDebugFontAtlasW = 256, kDebugFontAtlasH = 128;
constexpr float kDebugTextZ = 0.7f;

GRTexture* s_DebugFontTexture = nullptr;

// The glyph of a code, or null for codes the table does not cover.
const uint8_t* DebugFont_Glyph(uint8_t code)
{
    if (code < DEBUG_FONT_FIRST || code > DEBUG_FONT_LAST) return nullptr;
    // Of an entry, bytes 0 and 1 are used as the glyph's left and top on the sheet, 2 and 3 as its
    // width and height, in pixels.
    return g_DebugFontGlyphs[code - DEBUG_FONT_FIRST];
}

}  // namespace

GRTexture* DebugFont_Texture()
{
    // While there is no device the pointer stays null, so a later call tries again.
    if (!s_DebugFontTexture && g_Render.device.gpu) s_DebugFontTexture = GR_EmbeddedImage_Load(DEBUG_FONT_SHEET_IMAGE);
    return s_DebugFontTexture;
}

void DebugFont_Free()
{
    if (s_DebugFontTexture) GR_Texture_FreeNative(s_DebugFontTexture);
    // Cleared so that the next use loads the sheet afresh instead of returning a freed texture.
    s_DebugFontTexture = nullptr;
}

int32_t DebugFont_LineHeight() { return DebugFont_Glyph('@')[3] + 2; }

int32_t DebugText_Draw(float x, float y, float xScale, float yScale, uint32_t colour, const char* text,
                       int32_t maxChars)
{
    if (!text) return 0;
    const size_t length = std::strlen(text);
    const int32_t n = maxChars < 0 || static_cast<size_t>(maxChars) > length ? static_cast<int32_t>(length) : maxChars;
    const float left = std::trunc(x);
    float pen = left;
    const float top = std::trunc(y);
    if (n <= 0) return 0;
    // Room for the worst case, two triangles for each character; what goes unused is handed back
    // below.
    GR_TexturedVertex* out = GR_Batch_AllocTextured(PR_TRIANGLELIST, DebugFont_Texture(), 6 * n);
    int32_t quads = 0;
    for (int32_t i = 0; i < n; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '\t') {
            // Tab stops count from the window's left edge, not from the text's start: a pen at 10
            // goes to 64, one at 65 to 128, and one already at 64 stays.
            pen = std::trunc((pen + 63) * 0.015625f) * 64;
            continue;
        }
        const uint8_t* g = DebugFont_Glyph(c);
        // A code without a glyph leaves the pen where it is, unlike a space, which advances it.
        if (!g) continue;
        const float advance = g[2] * xScale;
        if (c != ' ' && out) {
            const float x0 = pen, x1 = pen + advance, y0 = top, y1 = top + g[3] * yScale;
            const float u0 = g[0] / kDebugFontAtlasW, v0 = g[1] / kDebugFontAtlasH;
            const float u1 = (g[0] + g[2]) / kDebugFontAtlasW, v1 = (g[1] + g[3]) / kDebugFontAtlasH;
            GR_TexturedVertex* q = out + 6 * quads++;
            q[0] = {u0, v0, colour, x0, y0, kDebugTextZ};
            q[1] = {u1, v0, colour, x1, y0, kDebugTextZ};
            q[2] = {u1, v1, colour, x1, y1, kDebugTextZ};
            q[3] = q[2];
            q[4] = {u0, v1, colour, x0, y1, kDebugTextZ};
            q[5] = q[0];
        }
        pen += advance;
    }
    // With 5 characters of which one is a space, 4 quads were written and 6 vertices go back. When
    // the allocation gave null the loop has still moved the pen, so the width returned is the
    // same.
    if (out) GR_Batch_ReturnVertices(6 * (n - quads));
    return static_cast<int32_t>(std::trunc(pen - left));
}

int32_t DebugText_DrawOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    if (!format) return 0;
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const float offsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // The outline copies go into the batch ahead of the text itself.
    for (const auto& o : offsets) DebugText_Draw(x + o[0], y + o[1], 1, 1, outline, text, -1);
    return DebugText_Draw(x, y, 1, 1, colour, text, -1) + 2;
}

int32_t DebugText_Width(const char* text, int32_t maxChars)
{
    int32_t width = 0;
    for (int32_t i = 0; text && text[i] && (maxChars < 0 || i < maxChars); ++i) {
        if (const uint8_t* g = DebugFont_Glyph(static_cast<uint8_t>(text[i]))) width += g[2];
    }
    return width;
}

void DebugDraw_FilledRect(float x, float y, float width, float height, uint32_t colour)
{
    // Strip order: bottom left, top left, bottom right, top right.
    GR_TexturedVertex* v = GR_Batch_AllocTextured(PR_TRIANGLESTRIP, nullptr, 4);
    if (!v) return;
    v[0] = {0, 0, colour, x, y + height, 0};
    v[1] = {0, 0, colour, x, y, 0};
    v[2] = {0, 0, colour, x + width, y + height, 0};
    v[3] = {0, 0, colour, x + width, y, 0};
}
