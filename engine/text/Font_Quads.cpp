// Glyph quads: one laid-out line becomes six textured vertices per visible
// glyph in the shared vertex batch (texture fonts) or one sprite draw per
// glyph (sprite fonts), with kerning, the font's scale, the SDF spread border,
// colours and rotation. Unturned sprite glyphs are put on whole pixels of the
// target.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/Graphics_Colour.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Class.h"
#include "text/Graphics_Text.h"


namespace {

constexpr uint32_t FONTQUAD_SPACE = 0x20;

// Where a texture font's glyphs are sampled from.
struct FontQuadTexture {
    GRTexture* texture = nullptr;
    float du = 0, dv = 0;     // texel size
    float px = 0, py = 0;     // the page entry's source origin (0 for the own texture)
    bool fromEntry = false;
    float pad = 0;            // edge pad
    float t = 0;              // spread border
};

bool FontQuad_Texture(const CFontTX* font, FontQuadTexture* out)
{
    const TPageEntry* e = font->GetPageEntry();
    CTexture* tex = GR_Texture_GetForDraw(e != nullptr ? e->texturePage : font->m_ownTexture);
    if (tex == nullptr) return false;
    out->texture = tex->texture;
    out->du = tex->texelWidth;
    out->dv = tex->texelHeight;
    out->fromEntry = e != nullptr;
    out->px = e != nullptr ? e->sourceX : 0;
    out->py = e != nullptr ? e->sourceY : 0;
    out->pad = font->m_edgePad;
    out->t = font->m_sdfEnabled ? static_cast<float>(font->m_sdfSpread) : 0;
    return true;
}

// Texture corners of the glyph plus its one-texel border.
void FontQuad_UV(const FontQuadTexture& q, const FontGlyph* g, float uv[4][2])
{
    const float pad = q.fromEntry ? q.pad : 0;
    const float l = (q.px + g->x - 1 - pad) * q.du, t = (q.py + g->y - 1 - pad) * q.dv;
    const float r = (q.px + g->x - 1 + g->w + 2 + pad) * q.du, b = (q.py + g->y - 1 + g->h + 2 + pad) * q.dv;
    const float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    for (int k = 0; k < 4; ++k) {
        uv[k][0] = corners[k][0];
        uv[k][1] = corners[k][1];
    }
}

// The four corner colours: the packed colour, or with corner ids on the
// corner's id in the lowest bits of red (bit 0) and blue (bit 16).
void FontQuad_Colours(uint32_t packed, uint32_t out[4])
{
    static const uint32_t kIds[4] = {0x00000, 0x00001, 0x10000, 0x10001};
    for (int k = 0; k < 4; ++k) out[k] = g_Render.draw.cornerId ? ((packed & ~0x10001u) | kIds[k]) : packed;
}

// An axis-aligned glyph quad from its screen rectangle; false when the batch had no room.
bool FontQuad_Add(const FontQuadTexture& q, const FontGlyph* g, float x0, float y0, float x1, float y1, uint32_t packed)
{
    float uv[4][2];
    FontQuad_UV(q, g, uv);
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    uint32_t colours[4];
    FontQuad_Colours(packed, colours);
    return GR_Texture_AddQuad(q.texture, corners, uv, colours);
}

// The edge pad along an axis of the given scale: outwards, also where a
// negative scale mirrors the quad (the pad added at its far side would shrink
// it, while the texture corners still grow by the pad).
float FontQuad_PadAlong(float pad, float scale) { return scale < 0 ? -pad : pad; }

// The unrotated quad of a glyph whose bordered top-left corner is (left, top).
bool FontQuad_AddAt(const FontQuadTexture& q, const FontGlyph* g, float left, float top, float sx, float sy,
                    uint32_t packed)
{
    const float px = FontQuad_PadAlong(q.pad, sx), py = FontQuad_PadAlong(q.pad, sy);
    return FontQuad_Add(q, g, left - px, top - py, left + (g->w + 2) * sx + px, top + (g->h + 2) * sy + py, packed);
}

// Pixel positions are taken to 1/1024 of a pixel before they are rounded, so
// that glyphs half a pixel off (the credits roll's half-pixel steps) all round
// the same way whatever the float error of their own position.
constexpr double FONTQUAD_PIXEL_GRAIN = 1024;

// One axis of the current transform to the target: pixel = scale x unit + offset.
struct FontQuadAxis {
    double scale = 0, offset = 0;
};

// The target's pixel axes of room or GUI units; false when the transform turns,
// shears or has perspective, where no corner can sit on whole pixels.
bool FontQuad_WorkOutPixelAxes(FontQuadAxis* ax, FontQuadAxis* ay)
{
    const float* m = g_Render.matrices.table[MATRIX_WORLD_VIEW_PROJECTION];
    const double scale = std::max(std::fabs(m[0]), std::fabs(m[5]));
    if (m[3] != 0 || m[7] != 0 || std::fabs(m[1]) > scale * 1e-6 || std::fabs(m[4]) > scale * 1e-6) return false;
    const double z = g_Render.view.depth, w = z * m[11] + m[15];
    if (w == 0 || m[0] == 0 || m[5] == 0) return false;
    const GR_DeviceInfo& d = g_Render.device.info;
    const double halfW = d.viewportW * 0.5, halfH = d.viewportH * 0.5;
    // Clip -1..1 to the viewport; the sign of y's axis makes no odds to which
    // positions are whole pixels.
    ax->scale = m[0] / w * halfW;
    ax->offset = d.viewportX + ((z * m[8] + m[12]) / w + 1) * halfW;
    ay->scale = m[5] / w * halfH;
    ay->offset = d.viewportY + ((z * m[9] + m[13]) / w + 1) * halfH;
    return ax->scale != 0 && ay->scale != 0;
}

// The pixel axes last worked out and what they were worked out from: the
// transform's bits, the depth's and the viewport. Every glyph of a sprite
// font asks, mostly with all of them as they were for the glyph before.
struct FontQuadAxesMemo {
    float matrix[16];
    float depth = 0;
    int32_t viewport[4] = {};
    bool valid = false, onPixels = false;
    FontQuadAxis ax, ay;
};
FontQuadAxesMemo s_fontQuadAxes;

bool FontQuad_PixelAxes(FontQuadAxis* ax, FontQuadAxis* ay)
{
    FontQuadAxesMemo& memo = s_fontQuadAxes;
    const float* m = g_Render.matrices.table[MATRIX_WORLD_VIEW_PROJECTION];
    const GR_DeviceInfo& d = g_Render.device.info;
    const int32_t viewport[4] = {d.viewportX, d.viewportY, d.viewportW, d.viewportH};
    const float depth = g_Render.view.depth;
    if (!memo.valid || !Matrix_SameBits(m, memo.matrix) || memcmp(&depth, &memo.depth, sizeof depth) != 0 ||
        memcmp(viewport, memo.viewport, sizeof viewport) != 0) {
        memo.ax = memo.ay = FontQuadAxis{};
        memo.onPixels = FontQuad_WorkOutPixelAxes(&memo.ax, &memo.ay);
        memcpy(memo.matrix, m, sizeof memo.matrix);
        memo.depth = depth;
        memcpy(memo.viewport, viewport, sizeof viewport);
        memo.valid = true;
    }
    *ax = memo.ax;
    *ay = memo.ay;
    return memo.onPixels;
}

// The shift that moves a position on the axis to the nearest whole pixel.
float FontQuad_SnapShift(const FontQuadAxis& a, float at)
{
    const double pixel = std::round((a.scale * at + a.offset) * FONTQUAD_PIXEL_GRAIN) / FONTQUAD_PIXEL_GRAIN;
    return static_cast<float>((std::floor(pixel + 0.5) - pixel) / a.scale);
}

// Moves an unturned sprite glyph drawn at (x, y), whose frame corner lies at
// (x - xo x sx, y - yo x sy), so that the corner sits on a pixel corner of
// the target. A corner between pixels puts pixel centres on texel edges,
// where nearest sampling takes one texel row or column twice and skips the
// next, or takes the page around the frame.
void FontQuad_SnapGlyph(float xo, float yo, float sx, float sy, float& x, float& y)
{
    FontQuadAxis ax, ay;
    if (!FontQuad_PixelAxes(&ax, &ay)) return;
    x += FontQuad_SnapShift(ax, x - xo * sx);
    y += FontQuad_SnapShift(ay, y - yo * sy);
}

// The sprite draws leave a quad turned by less than this many radians unturned
// (CSprite::Draw and CSprite::DrawGeneral); such a glyph is put on whole pixels.
constexpr float FONTQUAD_UNTURNED_DRAW = 0.001f;
constexpr float FONTQUAD_UNTURNED_DRAW_GENERAL = 0.0001f;
constexpr float FONTQUAD_RADIANS = 0.017453292f;

// A sprite glyph drawn with its origin at (x, y), turned by the angle in
// degrees; unturned, on whole pixels.
void FontQuad_SpriteGlyph(CSprite* sprite, const FontGlyph* g, float x, float y, float sx, float sy, float angle,
                          uint32_t colour, float alpha)
{
    if (std::fabs(angle * FONTQUAD_RADIANS) < FONTQUAD_UNTURNED_DRAW)
        FontQuad_SnapGlyph(static_cast<float>(sprite->m_xOrigin), static_cast<float>(sprite->m_yOrigin), sx, sy, x, y);
    sprite->Draw(g->w, x, y, sx, sy, angle, colour, alpha);
}

// A sprite glyph's whole frame with its top-left corner at (x, y), turned by
// the angle in degrees, in the four corner colours; unturned, on whole pixels.
void FontQuad_SpriteGlyphColours(CSprite* sprite, const FontGlyph* g, float x, float y, float sx, float sy, float angle,
                                 const uint32_t colours[4], float alpha)
{
    if (std::fabs(angle * FONTQUAD_RADIANS) < FONTQUAD_UNTURNED_DRAW_GENERAL) FontQuad_SnapGlyph(0, 0, sx, sy, x, y);
    sprite->DrawGeneral(g->w, 0, 0, static_cast<float>(sprite->m_width), static_cast<float>(sprite->m_height), x, y, sx,
                        sy, angle, colours[0], colours[1], colours[2], colours[3], alpha);
}

// A sprite font's line unrotated: each glyph but the space drawn with the
// sprite's origin on the pen; every glyph advances by shift x sx + extra.
// The pen is a double: a float one drifts along a line wider than 2^24
// pixels, and a right-aligned one then ends far from its place.
void FontQuad_SpriteLine(const CFontTX* font, CSprite* sprite, double pen, float yTop, const uint32_t* line,
                         uint32_t colour, float alpha, float extra)
{
    for (const uint32_t* p = line; *p != 0; ++p) {
        const FontGlyph* g = font->FindGlyph(*p);
        if (g == nullptr) continue;
        if (g->character != FONTQUAD_SPACE)
            FontQuad_SpriteGlyph(sprite, g, static_cast<float>(pen + g->offset * font->m_scaleX), yTop, font->m_scaleX,
                                 font->m_scaleY, 0, colour, alpha);
        pen += g->shift * font->m_scaleX + extra;
    }
}

// Whether a glyph makes a quad: it has an area and, for a font-file font, a
// cell in the glyph cache (a glyph the cache could not take draws nothing).
bool FontQuad_Visible(const CFontTX* font, const FontGlyph* g)
{
    return g->w * g->h > 0 && !(font->IsFreeType() && g->x == -1 && g->y == -1);
}

// The sprite of a sprite font, or null.
CSprite* FontQuad_Sprite(const CFontTX* font)
{
    return font->m_spriteIndex >= 0 && Sprite_Exists(font->m_spriteIndex) ? Sprite_Data(font->m_spriteIndex) : nullptr;
}

// The kerning of glyph after prev, unscaled; 0 when none applies.
float FontQuad_Kerning(const CFontTX* font, const FontGlyph* prev, const FontGlyph* g)
{
    if (prev == nullptr || g->kerningCount <= 0) return 0;
    const FontKerningPair* k = font->FindKerning(g, prev->character);
    return k != nullptr ? k->amount : 0;
}

// The line's total width for a gradient: trunc after every advance.
float FontQuad_GradientTotal(const CFontTX* font, const uint32_t* line, float sx)
{
    float total = 0;
    for (const uint32_t* p = line; *p != 0; ++p) total = std::trunc(total + static_cast<float>(font->GetShift(*p)) * sx);
    return total;
}

// Corner colours of a glyph spanning [g, g + advance] of a gradient line.
// The total is truncated after every glyph, so at a scale whose advances are
// not whole pixels the glyphs run past it: their places are held to the
// line's ends, where an amount past 1 would wrap a colour round to another.
void FontQuad_Gradient(float g, float advance, float total, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                       uint32_t out[4])
{
    const auto along = [total](double at) { return total != 0 ? std::clamp(at / total, 0.0, 1.0) : 0.0; };
    const double fl = along(g), fr = along(double(g) + advance);
    out[0] = Colour_Merge(c1, c2, fl);
    out[1] = Colour_Merge(c1, c2, fr);
    out[2] = Colour_Merge(c4, c3, fr);
    out[3] = Colour_Merge(c4, c3, fl);
}

}  // namespace

namespace {

// A texture font's line unrotated with the font's scale: kerning between found
// glyphs; after every code point the pen also moves by charSpacing, after a
// space by justifyGap. The pen is a double, as for a sprite font's line.
void FontQuad_TextureLine(const CFontTX* font, double pen, float yTop, const uint32_t* line, uint32_t colour,
                          float alpha, float charSpacing, float justifyGap)
{
    FontQuadTexture q;
    if (!FontQuad_Texture(font, &q)) return;
    const float sx = font->m_scaleX, sy = font->m_scaleY;
    const uint32_t packed = Colour_PackAlpha(colour, alpha);
    const FontGlyph* prev = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const FontGlyph* g = font->FindGlyph(*p);
        if (g != nullptr) {
            pen += FontQuad_Kerning(font, prev, g) * sx;
            if (FontQuad_Visible(font, g) &&
                !FontQuad_AddAt(q, g, static_cast<float>((g->offset - q.t) * sx + pen - 1), yTop - 1 - q.t, sx, sy, packed))
                return;
            pen += g->shift * sx;
        }
        prev = g;
        pen += charSpacing;
        if (*p == FONTQUAD_SPACE) pen += justifyGap;
    }
}

}  // namespace

void CFontTX::DrawGlyphs(double x, float y, const uint32_t* line, uint32_t colour, float alpha) const
{
    const float yTop = y - static_cast<float>(m_ascenderOffset) * m_scaleY;
    if (m_spriteIndex < 0) {
        FontQuad_TextureLine(this, x, yTop, line, colour, alpha, 0, 0);
    } else if (CSprite* sprite = FontQuad_Sprite(this)) {
        FontQuad_SpriteLine(this, sprite, x, yTop, line, colour, alpha, 0);
    }
}

void CFontTX::DrawGlyphsElement(float x, float y, const uint32_t* line, uint32_t colour, float alpha, float charSpacing,
                                float justifyGap) const
{
    const float sx = m_scaleX, sy = m_scaleY;
    // 64 bits: the three metrics come from the data file and may be anything.
    const float yTop = y + static_cast<float>(int64_t(m_lineHeight) - m_ascender - m_ascenderOffset) * sy;
    if (m_spriteIndex < 0) {
        FontQuad_TextureLine(this, x, yTop, line, colour, alpha, charSpacing, justifyGap);
    } else if (CSprite* sprite = FontQuad_Sprite(this)) {
        FontQuad_SpriteLine(this, sprite, x + sprite->m_xOrigin * sx, yTop + sprite->m_yOrigin * sy, line, colour, alpha,
                            charSpacing);
    }
}

void CFontTX::DrawGlyphsColour(double x, float y, const uint32_t* line, uint32_t c1, uint32_t c2, uint32_t c3,
                               uint32_t c4, float alpha) const
{
    const float sx = m_scaleX, sy = m_scaleY;
    const float total = FontQuad_GradientTotal(this, line, sx);
    float yTop = y - static_cast<float>(m_ascenderOffset) * sy;
    double pen = x, gpos = 0;  // doubles, as for the lines of DrawGlyphs
    uint32_t colours[4];
    if (m_spriteIndex >= 0) {
        CSprite* sprite = FontQuad_Sprite(this);
        if (sprite == nullptr) return;
        pen -= sprite->m_xOrigin * sx;
        yTop -= sprite->m_yOrigin * sy;
        for (const uint32_t* p = line; *p != 0; ++p) {
            const FontGlyph* g = FindGlyph(*p);
            if (g == nullptr) continue;
            const float advance = g->shift * sx;
            if (g->character != FONTQUAD_SPACE) {
                FontQuad_Gradient(static_cast<float>(gpos), advance, total, c1, c2, c3, c4, colours);
                FontQuad_SpriteGlyphColours(sprite, g, static_cast<float>(pen + g->offset * sx), yTop, sx, sy, 0, colours,
                                            alpha);
            }
            pen += advance;
            gpos += advance;
        }
        return;
    }
    FontQuadTexture q;
    if (!FontQuad_Texture(this, &q)) return;
    const TPageEntry* entry = GetPageEntry();
    const FontGlyph* prev = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const FontGlyph* g = FindGlyph(*p);
        if (g == nullptr) continue;
        pen += FontQuad_Kerning(this, prev, g) * sx;
        const float advance = g->shift * sx;
        if (FontQuad_Visible(this, g)) {
            FontQuad_Gradient(static_cast<float>(gpos), advance, total, c1, c2, c3, c4, colours);
            const float gx = static_cast<float>(g->offset - q.t - 1 + pen), gy = yTop - 1 - q.t;
            if (entry != nullptr)
                GR_Texture_DrawGeneral(const_cast<TPageEntry*>(entry), g->x - 1, g->y - 1, g->w + 2, g->h + 2, gx, gy, sx,
                                       sy, 0, colours[0], colours[1], colours[2], colours[3], alpha);
            else
                GR_Texture_DrawGeneralById(m_ownTexture, g->x - 1, g->y - 1, g->w + 2, g->h + 2, gx, gy, 1, 1, 0,
                                           colours[0], colours[1], colours[2], colours[3], alpha);
        }
        pen += advance;
        gpos += advance;
        prev = g;
    }
}

void CFontTX::DrawGlyphsTransformed(double x, double y, const uint32_t* line, float sx, float sy, float angle,
                                    uint32_t colour, float alpha) const
{
    const float a0 = static_cast<float>(m_ascenderOffset);
    CSprite* sprite = m_spriteIndex >= 0 ? FontQuad_Sprite(this) : nullptr;
    if (m_spriteIndex >= 0 && sprite == nullptr) return;
    FontQuadTexture q;
    if (sprite == nullptr && !FontQuad_Texture(this, &q)) return;
    const uint32_t packed = Colour_PackAlpha(colour, alpha);
    const bool straight = std::fabs(angle) < 0.001f;
    const float r = angle * FONTQUAD_RADIANS, s = straight ? 0 : std::sin(r), c = straight ? 1 : std::cos(r);
    // The pen in doubles, as for the unturned lines.
    double px = straight ? x : x - a0 * s * sy, py = straight ? y - a0 * sy : y - a0 * c * sy;
    const float C = q.t + 1;
    const FontGlyph* prev = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const FontGlyph* g = FindGlyph(*p);
        if (g == nullptr) continue;
        if (sprite != nullptr) {
            if (g->character != FONTQUAD_SPACE)
                FontQuad_SpriteGlyph(sprite, g, static_cast<float>(px + g->offset * c * sx),
                                     static_cast<float>(py - g->offset * s * sx), sx, sy, angle, colour, alpha);
        } else {
            const float kern = FontQuad_Kerning(this, prev, g) * sx;
            px += kern * c;
            py -= kern * s;
            if (FontQuad_Visible(this, g)) {
                if (straight) {
                    if (!FontQuad_AddAt(q, g, static_cast<float>((g->offset - 1 - q.t) * sx + px),
                                        static_cast<float>(py - (q.t + 1) * sy), sx, sy, packed))
                        return;
                } else {
                    const auto tlx = static_cast<float>(px + (g->offset - C) * c * sx - C * s * sy);
                    const auto tly = static_cast<float>(py - (g->offset - C) * s * sx - C * c * sy);
                    const float wx = (g->w + 2) * sx * c, wy = -(g->w + 2) * sx * s;
                    const float hx = (g->h + 2) * sy * s, hy = (g->h + 2) * sy * c;
                    // The edge pad enlarges the quad along the glyph's own
                    // axes, as the unturned quad is enlarged along the
                    // screen's: padding both coordinates of the top corners
                    // one way and of the bottom ones the other sheared the
                    // quad, and text turned by a hair jumped from its place.
                    const float padX = FontQuad_PadAlong(q.pad, sx), padY = FontQuad_PadAlong(q.pad, sy);
                    const float ux = padX * c, uy = -padX * s;  // along the baseline
                    const float vx = padY * s, vy = padY * c;   // down the glyph
                    const float corners[4][2] = {{tlx - ux - vx, tly - uy - vy},
                                                 {tlx + wx + ux - vx, tly + wy + uy - vy},
                                                 {tlx + wx + hx + ux + vx, tly + wy + hy + uy + vy},
                                                 {tlx + hx - ux + vx, tly + hy - uy + vy}};
                    float uv[4][2];
                    FontQuad_UV(q, g, uv);
                    uint32_t colours[4];
                    FontQuad_Colours(packed, colours);
                    if (!GR_Texture_AddQuad(q.texture, corners, uv, colours)) return;
                }
            }
        }
        const float advance = g->shift * sx;
        px += advance * c;
        py -= advance * s;
        prev = g;
    }
}

void CFontTX::DrawGlyphsTransformedColour(double x, double y, const uint32_t* line, float sx, float sy, float angle,
                                          uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const
{
    const float a0 = static_cast<float>(m_ascenderOffset);
    CSprite* sprite = m_spriteIndex >= 0 ? FontQuad_Sprite(this) : nullptr;
    if (m_spriteIndex >= 0 && sprite == nullptr) return;
    FontQuadTexture q;
    if (sprite == nullptr && !FontQuad_Texture(this, &q)) return;
    const TPageEntry* entry = GetPageEntry();
    const float total = FontQuad_GradientTotal(this, line, m_scaleX);
    const float r = angle * FONTQUAD_RADIANS, s = std::sin(r), c = std::cos(r);
    double px = x - a0 * s * sy, py = y - a0 * c * sy;  // the pen in doubles, as for the unturned lines
    float gpos = 0;
    if (sprite != nullptr) {
        const float xo = static_cast<float>(sprite->m_xOrigin), yo = static_cast<float>(sprite->m_yOrigin);
        px += -xo * sx * c - yo * sy * s;
        py += xo * sx * s - yo * sy * c;
    }
    const float C = q.t + 1;
    uint32_t colours[4];
    const FontGlyph* prev = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const FontGlyph* g = FindGlyph(*p);
        if (g == nullptr) continue;
        const float gAdvance = g->shift * m_scaleX;
        if (sprite != nullptr) {
            if (g->character != FONTQUAD_SPACE) {
                FontQuad_Gradient(gpos, gAdvance, total, c1, c2, c3, c4, colours);
                FontQuad_SpriteGlyphColours(sprite, g, static_cast<float>(px + g->offset * c * sx),
                                            static_cast<float>(py - g->offset * s * sx), sx, sy, angle, colours, alpha);
            }
        } else {
            const float kern = FontQuad_Kerning(this, prev, g) * sx;
            px += kern * c;
            py -= kern * s;
            if (FontQuad_Visible(this, g)) {
                FontQuad_Gradient(gpos, gAdvance, total, c1, c2, c3, c4, colours);
                const auto gx = static_cast<float>(px + (g->offset - C) * c * sx - C * s * sy);
                const auto gy = static_cast<float>(py - (g->offset - C) * s * sx - C * c * sy);
                if (entry != nullptr)
                    GR_Texture_DrawGeneral(const_cast<TPageEntry*>(entry), g->x - 1, g->y - 1, g->w + 2, g->h + 2, gx, gy,
                                           sx, sy, r, colours[0], colours[1], colours[2], colours[3], alpha);
                else
                    GR_Texture_DrawGeneralById(m_ownTexture, g->x - 1, g->y - 1, g->w + 2, g->h + 2, gx, gy, sx, sy, r,
                                               colours[0], colours[1], colours[2], colours[3], alpha);
            }
        }
        const float advance = g->shift * sx;
        px += advance * c;
        py -= advance * s;
        gpos += gAdvance;
        prev = g;
    }
}
