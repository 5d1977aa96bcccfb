#include "render/Graphics_TextureDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "data/Header.h"
#include "platform/Console.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureStages.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"

namespace {

// The corner colour sets of white quads, kept for the last alpha asked for.
struct ColourCornerCache {
    float alpha = 1.0f;
    uint32_t plain[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t corners[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
};
ColourCornerCache s_colourCornerCache;

// Corner k's packed colour: the alpha byte over the colour, with the corner's
// number in the low bits of red and blue while corner ids are on.
uint32_t Colour_AlphaByteCorner(uint32_t byte, uint32_t colour, int32_t k)
{
    const uint32_t c = byte << 24 | (colour & 0xFFFFFFu);
    if (!g_Render.draw.cornerId) return c;
    constexpr uint32_t kCornerBits[4] = {0, 1, 0x10000, 0x10001};
    return (c & ~0x10001u) | kCornerBits[k];
}

void Colour_AlphaByteCorners(uint32_t byte, uint32_t colour, uint32_t out[4])
{
    for (int32_t k = 0; k < 4; ++k) out[k] = Colour_AlphaByteCorner(byte, colour, k);
}

// A texture id as a page entry covering the whole texture; false when the
// texture is not ready.
bool TextureDraw_WholeEntry(int32_t id, TPageEntry& out)
{
    CTexture* t = GR_Texture_Get(id, false, false, false, true);
    if (t == nullptr || t->texture == nullptr) return false;
    if (t->width == 0 || t->height == 0) {
        t->width = t->height = 8;
        t->texelWidth = t->texelHeight = 0.125f;
    }
    out = TPageEntry{};
    out.sourceWidth = out.targetWidth = out.boundingWidth = static_cast<int16_t>(t->width);
    out.sourceHeight = out.targetHeight = out.boundingHeight = static_cast<int16_t>(t->height);
    out.texturePage = static_cast<int16_t>(id);
    return true;
}

// Corners relative to (x, y) turned by the angle (radians) and moved there.
void TextureDraw_Place(float corners[4][2], float x, float y, float angle, float limit)
{
    if (std::fabs(angle) < limit) {
        for (int k = 0; k < 4; ++k) {
            corners[k][0] += x;
            corners[k][1] += y;
        }
        return;
    }
    const float cs = std::cos(angle), sn = std::sin(angle);
    for (int k = 0; k < 4; ++k) {
        const float px = corners[k][0], py = corners[k][1];
        corners[k][0] = x + cs * px + sn * py;
        corners[k][1] = y - sn * px + cs * py;
    }
}

// The part draw shared by DrawPart and DrawGeneral.
bool TextureDraw_Part(TPageEntry* e, float left, float top, float width, float height, float x, float y, float xs,
                      float ys, float angle, const uint32_t colours[4], float alpha, float limit)
{
    GR_TexturedQuad quad;
    if (!GR_Texture_SetupQuad(e, 0xFFFFFF, alpha, &quad)) return false;
    // A part whose left or top is not a number names no pixels: its texture
    // coordinates would be NaN and show whatever texels the GPU samples.
    if (std::isnan(left) || std::isnan(top)) return true;
    const float tx = e->targetX, ty = e->targetY;
    const float tw = e->targetWidth > 0 ? e->targetWidth : 1, th = e->targetHeight > 0 ? e->targetHeight : 1;
    float offX = 0, offY = 0;
    if (left < tx) {
        offX = tx - left;
        width -= offX;
        left = tx;
    }
    if (top < ty) {
        offY = ty - top;
        height -= offY;
        top = ty;
    }
    width = std::min(width, tx + tw - left);
    height = std::min(height, ty + th - top);
    if (width <= 0 || height <= 0) return true;
    // Frame pixels to texture coordinates.
    const float du = e->sourceWidth != 0 ? (quad.uv[1][0] - quad.uv[0][0]) / e->sourceWidth : 0;
    const float dv = e->sourceHeight != 0 ? (quad.uv[3][1] - quad.uv[0][1]) / e->sourceHeight : 0;
    const float kx = e->sourceWidth / tw, ky = e->sourceHeight / th;
    const float u0 = quad.uv[0][0] + (left - tx) * kx * du, u1 = u0 + width * kx * du;
    const float v0 = quad.uv[0][1] + (top - ty) * ky * dv, v1 = v0 + height * ky * dv;
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    const float l = offX * xs, t = offY * ys, r = l + width * xs, b = t + height * ys;
    float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    TextureDraw_Place(corners, x, y, angle, limit);
    // Each corner its own colour under the quad's alpha byte, packed as every
    // quad's corners are (with its corner number while corner ids are on).
    const uint32_t byte = quad.colours[0] >> 24;
    uint32_t packed[4];
    for (int32_t k = 0; k < 4; ++k) packed[k] = Colour_AlphaByteCorner(byte, colours[k], k);
    return GR_Texture_AddQuad(quad.texture, corners, uv, packed);
}


// Tiles the entry's target rectangle over the bounds on the tiled axes.
bool TextureDraw_Tiles(TPageEntry* e, float ox, float oy, float x, float y, float xs, float ys, bool tileX, bool tileY,
                       const float bounds[4], uint32_t colour, float alpha)
{
    if (std::fabs(xs) < 0.0001f || std::fabs(ys) < 0.0001f) return false;
    if (!tileX && !tileY) return GR_Texture_Draw(e, ox, oy, x, y, xs, ys, 0, colour, alpha);
    GR_TexturedQuad quad;
    if (!GR_Texture_SetupQuad(e, colour, alpha, &quad)) return false;
    const float W = e->boundingWidth * std::fabs(xs), H = e->boundingHeight * std::fabs(ys);
    if (W <= 0 || H <= 0) return false;
    const float px = x - ox * xs, py = y - oy * ys;
    // start is the anchor of the first tile, on the lattice of the drawn
    // position. A tile of a negative scale is mirrored onto the left (upper)
    // side of its anchor, so its anchors sit one tile further on to cover
    // the same cells as a positive scale.
    auto axis = [](bool tiled, float pos, float lo, float hi, float step, bool mirrored, float& start,
                   int32_t& count) {
        if (!tiled) {
            start = pos;
            count = 1;
            return;
        }
        const float covered = (std::trunc((hi - lo + step - 1) / step) + 2) * step;
        const float first = std::fmod(pos - lo, step) + lo - step;
        // NaN (a NaN position or scale) draws no tiles: std::min keeps a NaN.
        float n = covered / step;
        // With an area or tile size that is not a whole number of pixels the
        // count above can stop short of the far edge by up to a pixel.
        const float needed = std::ceil((hi - first) / step);
        if (needed > n) n = needed;
        count = n > 0 ? static_cast<int32_t>(std::min(n, 1.0e6f)) : 0;
        start = mirrored ? first + step : first;
    };
    float sx, sy;
    int32_t cols, rows;
    axis(tileX, px, bounds[0], bounds[2], W, xs < 0, sx, cols);
    axis(tileY, py, bounds[1], bounds[3], H, ys < 0, sy, rows);
    static bool reported = false;
    if (!GR_TiledDrawAllowed(static_cast<int64_t>(cols) * rows, &reported)) return false;
    const float tw = (e->targetWidth > 0 ? e->targetWidth : 1) * xs;
    const float th = (e->targetHeight > 0 ? e->targetHeight : 1) * ys;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) {
            const float l = sx + c * W + e->targetX * xs, t = sy + r * H + e->targetY * ys;
            const float corners[4][2] = {{l, t}, {l + tw, t}, {l + tw, t + th}, {l, t + th}};
            if (!GR_Texture_AddQuad(quad.texture, corners, quad.uv, quad.colours)) return false;
        }
    return true;
}

}  // namespace

bool GR_Texture_AddQuad(GRTexture* texture, const float corners[4][2], const float uv[4][2], const uint32_t colours[4])
{
    GR_TexturedVertex* v = GR_Batch_AllocTextured(PR_TRIANGLELIST, texture, 6);
    if (!v)
        return false;
    static const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        const int c = order[i];
        v[i] = {uv[c][0], uv[c][1], colours[c], corners[c][0], corners[c][1], g_Render.view.depth};
    }
    return true;
}

void GR_PackCornerColours(uint32_t colour, float alpha, uint32_t out[4])
{
    const float a = alpha * 255.0f;
    const uint32_t byte = !(a >= 0.0f) ? 0u : a >= 256.0f ? 255u : std::min(static_cast<uint32_t>(a), 255u);
    if ((colour & 0xFFFFFFu) != 0xFFFFFFu) {
        Colour_AlphaByteCorners(byte, colour, out);
        return;
    }
    // White quads (most sprite draws) reuse the sets made for the last alpha;
    // a NaN alpha (byte 0) matches no cached one.
    ColourCornerCache& cache = s_colourCornerCache;
    if (!(std::fabs(cache.alpha - alpha) <= 0.0001f)) {
        cache.alpha = alpha;
        const bool cornerId = g_Render.draw.cornerId;
        g_Render.draw.cornerId = false;
        Colour_AlphaByteCorners(byte, colour, cache.plain);
        g_Render.draw.cornerId = true;
        Colour_AlphaByteCorners(byte, colour, cache.corners);
        g_Render.draw.cornerId = cornerId;
    }
    const uint32_t* set = g_Render.draw.cornerId ? cache.corners : cache.plain;
    for (int32_t k = 0; k < 4; ++k) out[k] = set[k];
}

CTexture* GR_Texture_GetForDraw(int32_t id)
{
    CTexture* t = GR_Texture_Get(id, false, false, false, true);
    // A page drawn for the first time is decoded now, so that an image that does not
    // decode is drawn with the fallback images instead of as a blank quad.
    if (t && t->texture && !t->borrowed && !t->texture->gpu && t->texture->blob) {
        GR_Texture_Prefetch(t->texture);
        if (t->texture->flags & kGR_TextureUndecodable)
            t = GR_Texture_Get(id, false, false, false, true);
    }
    return t && t->texture ? t : nullptr;
}

bool GR_Texture_SetupQuad(TPageEntry* entry, uint32_t colour, float alpha, GR_TexturedQuad* out)
{
    if (!entry)
        return false;
    CTexture* t = GR_Texture_GetForDraw(entry->texturePage);
    if (!t)
        return false;
    out->texture = t->texture;
    const float u0 = float(entry->sourceX) * t->texelWidth, v0 = float(entry->sourceY) * t->texelHeight;
    const float u1 = float(entry->sourceX + entry->sourceWidth) * t->texelWidth;
    const float v1 = float(entry->sourceY + entry->sourceHeight) * t->texelHeight;
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    memcpy(out->uv, uv, sizeof uv);
    GR_PackCornerColours(colour, alpha, out->colours);
    return true;
}

bool GR_Texture_Draw(TPageEntry* entry, float originX, float originY, float x, float y, float xScale, float yScale,
                     float angle, uint32_t colour, float alpha)
{
    GR_TexturedQuad quad;
    if (!GR_Texture_SetupQuad(entry, colour, alpha, &quad))
        return false;
    if (entry->targetWidth == 0)
        entry->targetWidth = 1;
    if (entry->targetHeight == 0)
        entry->targetHeight = 1;
    const float left = -(originX - float(entry->targetX)) * xScale;
    const float top = -(originY - float(entry->targetY)) * yScale;
    const float right = left + float(entry->targetWidth) * xScale;
    const float bottom = top + float(entry->targetHeight) * yScale;
    float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    if (std::fabs(angle) < 0.001f) {
        for (auto& c : corners) {
            c[0] += x;
            c[1] += y;
        }
    } else {
        const float cs = std::cos(angle), sn = std::sin(angle);
        for (auto& c : corners) {
            const float px = c[0], py = c[1];
            c[0] = x + cs * px + sn * py;
            c[1] = y - sn * px + cs * py;
        }
    }
    return GR_Texture_AddQuad(quad.texture, corners, quad.uv, quad.colours);
}

bool GR_Texture_DrawById(int32_t id, float originX, float originY, float x, float y, float xScale, float yScale, float angle,
                         uint32_t colour, float alpha)
{
    CTexture* t = GR_Texture_Get(id, false, false, false, true);
    if (!t || !t->texture)
        return false;
    if (t->width == 0 || t->height == 0) {
        t->width = t->height = 8;
        t->texelWidth = t->texelHeight = 0.125f;
    }
    TPageEntry whole{};
    whole.sourceWidth = whole.targetWidth = whole.boundingWidth = int16_t(t->width);
    whole.sourceHeight = whole.targetHeight = whole.boundingHeight = int16_t(t->height);
    whole.texturePage = int16_t(id);
    return GR_Texture_Draw(&whole, originX, originY, x, y, xScale, yScale, angle, colour, alpha);
}

bool GR_Texture_DrawPos(TPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                        uint32_t colour, float alpha)
{
    GR_TexturedQuad quad;
    if (!GR_Texture_SetupQuad(entry, colour, alpha, &quad))
        return false;
    const float corners[4][2] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    return GR_Texture_AddQuad(quad.texture, corners, quad.uv, quad.colours);
}

bool GR_Texture_DrawSimple(TPageEntry* e, float x, float y)
{
    GR_TexturedQuad quad;
    if (!GR_Texture_SetupQuad(e, 0xFFFFFF, Draw_GetAlpha(), &quad)) return false;
    if (e->targetWidth == 0) e->targetWidth = 1;
    if (e->targetHeight == 0) e->targetHeight = 1;
    const float l = x + e->targetX, t = y + e->targetY, r = l + e->targetWidth, b = t + e->targetHeight;
    const float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    return GR_Texture_AddQuad(quad.texture, corners, quad.uv, quad.colours);
}

bool GR_Texture_DrawSimpleById(int32_t id, float x, float y)
{
    TPageEntry whole;
    return TextureDraw_WholeEntry(id, whole) && GR_Texture_DrawSimple(&whole, x, y);
}

bool GR_Texture_DrawPart(TPageEntry* e, float left, float top, float width, float height, float x, float y, float xs,
                         float ys, float angle, uint32_t colour, float alpha)
{
    const uint32_t colours[4] = {colour, colour, colour, colour};
    return TextureDraw_Part(e, left, top, width, height, x, y, xs, ys, angle, colours, alpha, 0.001f);
}

bool GR_Texture_DrawPartById(int32_t id, float left, float top, float width, float height, float x, float y, float xs,
                             float ys, float angle, uint32_t colour, float alpha)
{
    TPageEntry whole;
    return TextureDraw_WholeEntry(id, whole) &&
           GR_Texture_DrawPart(&whole, left, top, width, height, x, y, xs, ys, angle, colour, alpha);
}

bool GR_Texture_DrawGeneral(TPageEntry* e, float left, float top, float width, float height, float x, float y, float xs,
                            float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    const uint32_t colours[4] = {c1, c2, c3, c4};
    const float a = std::round(std::clamp(alpha, 0.0f, 1.0f) * 255.0f) / 255.0f;
    return TextureDraw_Part(e, left, top, width, height, x, y, xs, ys, angle, colours, a, 0.0001f);
}

bool GR_Texture_DrawGeneralById(int32_t id, float left, float top, float width, float height, float x, float y,
                                float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha)
{
    TPageEntry whole;
    return TextureDraw_WholeEntry(id, whole) &&
           GR_Texture_DrawGeneral(&whole, left, top, width, height, x, y, xs, ys, angle, c1, c2, c3, c4, alpha);
}

bool GR_Texture_DrawTiled(TPageEntry* e, float ox, float oy, float x, float y, float xs, float ys, bool tileX,
                          bool tileY, float, float, float, float, uint32_t colour, float alpha)
{
    // Under a 3D camera (cameras come with version-2 data) the view's bounds
    // are no area of the drawing plane: the frame is drawn once there.
    const bool once = g_GameHeader.version2 && !g_Render.view.cameraIs2D;
    return TextureDraw_Tiles(e, ox, oy, x, y, xs, ys, tileX && !once, tileY && !once, g_Render.view.bounds, colour,
                             alpha);
}

bool GR_Texture_DrawTiledById(int32_t id, float ox, float oy, float x, float y, float xs, float ys, bool tileX,
                              bool tileY, float left, float top, float width, float height, uint32_t colour,
                              float alpha)
{
    TPageEntry whole;
    if (!TextureDraw_WholeEntry(id, whole)) return false;
    const float bounds[4] = {left, top, left + width, top + height};
    return TextureDraw_Tiles(&whole, ox, oy, x, y, xs, ys, tileX, tileY, bounds, colour, alpha);
}

// The most tiles one tiled draw lays: a scale near the smallest that draws, or
// a region of a million pixels, would otherwise ask for billions of quads in
// one frame and hold the game there.
constexpr int64_t kMaxTilesPerDraw = 1000000;

bool GR_TiledDrawAllowed(int64_t tiles, bool* reported)
{
    if (tiles <= kMaxTilesPerDraw) return true;
    if (!*reported)
        ErrorConsole_Output("A tiled draw of %lld tiles is not drawn: at most %lld are drawn at once\n",
                            static_cast<long long>(tiles), static_cast<long long>(kMaxTilesPerDraw));
    *reported = true;
    return false;
}
