// Nine-slice drawing: a bitmap frame drawn into a rectangle as a 3 x 3 grid
// whose corners keep their size. With every region stretched the 54 vertices
// are computed on the stack and written straight into the batch; with any
// region repeated, mirrored, single or hidden the tiled geometry is built
// once per frame and drawn size into the settings' cache and then only
// placed, turned and coloured. A frame whose texture cannot be had draws
// nothing and reports nothing.
//
// Borders that fill the whole frame (left + right >= width, or top + bottom
// >= height) leave the centre without pixels: the corners are drawn at their
// places and nothing between them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Console.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"

namespace {

constexpr float kNineSliceDegToRad = 0.017453292f;
constexpr int32_t kNineSliceRunTriangles = 16384 / 3;
// Tiles of one repeated or mirrored region kept in the cache (six vertices
// each): a one-pixel tile over 1024 x 1024. A larger draw would hold
// gigabytes; the tiles past the limit are left out.
constexpr int64_t kNineSliceMaxRegionTiles = 1 << 20;
// Tiles kept along one axis of a region: a strip of them is at least 65536
// pixels long, four times the widest render target. Without it each of the
// four edges of a draw far past the screen kept the region's whole limit.
constexpr int64_t kNineSliceMaxAxisTiles = 1 << 16;
// Tile counts are worked out up to here (a drawn size may be near the float range).
constexpr double kNineSliceCountedTiles = 1e15;

// Where a frame's pixels are: its content rectangle in frame pixels, the
// page position and scale of that content, and the page's texture.
struct NineSliceSource {
    GRTexture* texture = nullptr;
    float pageX = 0, pageY = 0;
    float contentX = 0, contentY = 0, contentW = 0, contentH = 0;
    float ratioX = 1, ratioY = 1;  // content pixels per page texel
    float texelW = 0, texelH = 0;  // 1 / the GPU texture's size

    float U(float x) const { return (pageX + (x - contentX) / ratioX) * texelW; }
    float V(float y) const { return (pageY + (y - contentY) / ratioY) * texelH; }
};

bool NineSlice_SourceOf(CSprite* sprite, int32_t frame, NineSliceSource& out)
{
    const SpriteFrameTexture t = sprite->GetTPE(frame);
    if (sprite->HasPageEntries()) {
        const TPageEntry* e = t.entry;
        if (e == nullptr || e->sourceWidth <= 0 || e->sourceHeight <= 0) return false;
        const CTexture* tex = GR_Texture_Get(e->texturePage, false, false, false, true);
        if (tex == nullptr || tex->texture == nullptr) return false;
        out.texture = tex->texture;
        out.pageX = e->sourceX;
        out.pageY = e->sourceY;
        out.contentX = e->targetX;
        out.contentY = e->targetY;
        out.contentW = e->targetWidth;
        out.contentH = e->targetHeight;
        out.ratioX = out.contentW / e->sourceWidth;
        out.ratioY = out.contentH / e->sourceHeight;
        out.texelW = tex->texelWidth;
        out.texelH = tex->texelHeight;
        return out.ratioX > 0 && out.ratioY > 0;
    }
    const CTexture* tex = GR_Texture_Get(t.textureId, false, false, false, true);
    if (tex == nullptr || tex->texture == nullptr) return false;
    out.texture = tex->texture;
    out.contentW = static_cast<float>(sprite->m_width);
    out.contentH = static_cast<float>(sprite->m_height);
    out.texelW = tex->texelWidth;
    out.texelH = tex->texelHeight;
    return true;
}

// One axis of the grid for a signed drawn size: its sign and size, the frame's
// size and centre (frame pixels between the borders), the drawn widths of the
// near and far borders and the centre's drawn size.
struct NineSliceAxis {
    float sign, drawn, frame, centre;
    float nearDrawn, farDrawn, centreDrawn;
};

NineSliceAxis NineSlice_Axis(float signedDrawn, int32_t frameSize, int32_t nearBorder, int32_t farBorder)
{
    // Borders are taken within the frame: a negative one, or one reaching
    // past the frame's far side, would take texels from beside the frame
    // (other images of its page). The settings keep what scripts set.
    nearBorder = std::clamp(nearBorder, 0, std::max(frameSize, 0));
    farBorder = std::clamp(farBorder, 0, std::max(frameSize, 0) - nearBorder);
    const float drawn = std::fabs(signedDrawn), n = static_cast<float>(nearBorder), f = static_cast<float>(farBorder);
    NineSliceAxis a{signedDrawn < 0 ? -1.0f : 1.0f, drawn, static_cast<float>(frameSize),
                    static_cast<float>(frameSize) - n - f, n, f, drawn - n - f};
    if (n > drawn) {
        a.nearDrawn = drawn;
        a.farDrawn = a.centreDrawn = 0;
    } else if (n + f > drawn) {
        a.farDrawn = drawn - n;
        a.centreDrawn = 0;
    }
    return a;
}

// Takes the frame-space grid lines g of one axis within the content range
// [lo, hi], moving each drawn line d with it along the region the new place
// lies in (the borders at their own size, the centre by its scale): content
// that starts or ends inside a region is drawn where that region lays it.
void NineSlice_ClipGrid(float g[4], float d[4], float centreScale, float lo, float hi)
{
    const float frame[4] = {g[0], g[1], g[2], g[3]}, drawn[4] = {d[0], d[1], d[2], d[3]};
    const float scale[3] = {1, centreScale, 1};
    const auto place = [&](int region, float at) { return drawn[region] + (at - frame[region]) * scale[region]; };
    for (int i = 0; i < 4; ++i) {
        if (g[i] < lo) {
            g[i] = lo;
            d[i] = drawn[3];  // content past the frame: nothing of it is drawn
            for (int r = i; r < 3; ++r)
                if (frame[r] <= lo && lo < frame[r + 1]) {
                    d[i] = place(r, lo);
                    break;
                }
        } else if (g[i] > hi) {
            g[i] = hi;
            d[i] = drawn[0];
            for (int r = i - 1; r >= 0; --r)
                if (frame[r] < hi && hi <= frame[r + 1]) {
                    d[i] = place(r, hi);
                    break;
                }
        }
    }
}

// Places a point of the drawn rectangle: moved by (x, y) less the origin
// offset, turned about (x, y) unless the angle is exactly 0.
struct NineSlicePlacement {
    float x, y, ox, oy, cs = 1, sn = 0;
    bool turned;

    NineSlicePlacement(float px, float py, float originX, float originY, float angle)
        : x(px), y(py), ox(originX), oy(originY), turned(angle != 0)
    {
        if (turned) {
            cs = std::cos(angle * kNineSliceDegToRad);
            sn = std::sin(angle * kNineSliceDegToRad);
        }
    }
    void Apply(float px, float py, float& outX, float& outY) const
    {
        const float dx = px - ox, dy = py - oy;
        if (!turned) {
            outX = dx + x;
            outY = dy + y;
            return;
        }
        outX = dx * cs + dy * sn + x;
        outY = -dx * sn + dy * cs + y;
    }
};

// Corner order of a quad's six vertices (0 top-left, 1 top-right, 2
// bottom-left, 3 bottom-right, before mirroring); the second keeps the
// winding when exactly one axis is mirrored.
constexpr int kNineSliceOrder[2][6] = {{0, 1, 2, 2, 1, 3}, {2, 1, 0, 3, 1, 2}};

// The tile mode of grid region (column, row); corners always stretch.
int32_t NineSlice_RegionMode(const CNineSliceData& d, int col, int row)
{
    if (row == 1 && col == 0) return d.tileModes[0];
    if (row == 0 && col == 1) return d.tileModes[1];
    if (row == 1 && col == 2) return d.tileModes[2];
    if (row == 2 && col == 1) return d.tileModes[3];
    if (row == 1 && col == 1) return d.tileModes[4];
    return NINESLICE_STRETCH;
}

// A linear stretch of one axis from destination d0..d1 onto source s0..s1
// (s1 < s0 for a flipped tile), clipped to the destination range lo..hi and
// to the source's content range cLo..cHi. False when nothing is left.
struct NineSliceSpan {
    float d0, d1, s0, s1;
};

bool NineSlice_Clip(NineSliceSpan& span, float lo, float hi, float cLo, float cHi)
{
    if (!(span.d1 > span.d0) || span.s1 == span.s0) return false;
    const float k = (span.d1 - span.d0) / (span.s1 - span.s0);
    float a = span.d0 + (cLo - span.s0) * k, b = span.d0 + (cHi - span.s0) * k;
    if (a > b) std::swap(a, b);
    const float d0 = std::max({span.d0, lo, a}), d1 = std::min({span.d1, hi, b});
    if (!(d1 > d0)) return false;
    const float s0 = span.s0 + (d0 - span.d0) / k, s1 = span.s0 + (d1 - span.d0) / k;
    span = {d0, d1, s0, s1};
    return true;
}

// Appends a quad to the cache: destination spans (before the signs) and
// their source spans turned into texture coordinates.
void NineSlice_AddQuad(NineSliceCache& cache, const NineSliceSource& src, const NineSliceSpan& h,
                       const NineSliceSpan& v, float signX, float signY)
{
    const float xs[2] = {h.d0 * signX, h.d1 * signX}, ys[2] = {v.d0 * signY, v.d1 * signY};
    const float us[2] = {src.U(h.s0), src.U(h.s1)}, vs[2] = {src.V(v.s0), src.V(v.s1)};
    const int* order = kNineSliceOrder[(signX < 0) != (signY < 0) ? 1 : 0];
    for (int k = 0; k < 6; ++k) {
        const int c = order[k], cx = c & 1, cy = c >> 1;
        cache.AddVertex(xs[cx], ys[cy], us[cx], vs[cy]);
    }
}

// Tiles of a repeated or mirrored region along one axis; one when single,
// none for a drawn size that is no number (a scale of NaN).
int64_t NineSlice_TileCount(int32_t mode, float drawn, float source)
{
    if (mode == NINESLICE_SINGLE) return 1;
    const double tiles = std::ceil(static_cast<double>(drawn) / static_cast<double>(source));
    if (!(tiles > 0)) return 0;
    return static_cast<int64_t>(std::min(tiles, kNineSliceCountedTiles));
}

// Columns and rows of a region's tiles, each axis within its limit and the
// columns cut so that the region stays within the tile limit.
void NineSlice_RegionTiles(int32_t mode, float drawnW, float drawnH, float sourceW, float sourceH, int32_t& cols,
                           int32_t& rows)
{
    const int64_t wantC = NineSlice_TileCount(mode, drawnW, sourceW), wantR = NineSlice_TileCount(mode, drawnH, sourceH);
    int64_t c = std::min(wantC, kNineSliceMaxAxisTiles), r = std::min(wantR, kNineSliceMaxAxisTiles);
    const bool overRegion = c * r > kNineSliceMaxRegionTiles;
    if (overRegion) c = std::min(c, kNineSliceMaxRegionTiles / std::max<int64_t>(r, 1));
    if (c != wantC || r != wantR)
        ErrorConsole_Output("nineslice region of %lld x %lld tiles cut to %lld tiles\n", static_cast<long long>(wantC),
                            static_cast<long long>(wantR),
                            static_cast<long long>(overRegion ? kNineSliceMaxRegionTiles : c * r));
    cols = static_cast<int32_t>(c);
    rows = static_cast<int32_t>(r);
}

// The sprite's origin on one axis scaled to a signed drawn size.
float NineSlice_ScaledOrigin(float signedDrawn, int32_t frameSize, int32_t origin)
{
    return std::fabs(signedDrawn) / static_cast<float>(frameSize) * static_cast<float>(origin) *
           (signedDrawn < 0 ? -1.0f : 1.0f);
}

}  // namespace

void NineSliceCache::AddVertex(float x, float y, float u, float v)
{
    positions.push_back(x);
    positions.push_back(y);
    uvs.push_back(u);
    uvs.push_back(v);
}

void CNineSliceData::Draw(float x, float y, float width, float height, float angle, uint32_t colour, float alpha,
                          int32_t frame, CSprite* sprite, bool originIgnored)
{
    if (sprite == nullptr || sprite->m_kind != SPRITE_KIND_BITMAP || sprite->m_frameCount < 1) return;
    frame %= sprite->m_frameCount;
    if (frame < 0) frame += sprite->m_frameCount;
    for (const int32_t mode : tileModes) {
        if (mode == NINESLICE_STRETCH) continue;
        if (geometryDirty || cache.width != width || cache.height != height || cache.frame != frame ||
            cache.sprite != sprite->m_index)
            BuildGeometry(width, height, frame, sprite);
        // The geometry does not depend on the origin, which may have moved
        // since it was built (sprite_set_offset).
        cache.xOrigin = NineSlice_ScaledOrigin(width, sprite->m_width, sprite->m_xOrigin);
        cache.yOrigin = NineSlice_ScaledOrigin(height, sprite->m_height, sprite->m_yOrigin);
        DrawCached(x, y, angle, colour, alpha, sprite, originIgnored);
        return;
    }

    NineSliceSource src;
    if (!NineSlice_SourceOf(sprite, frame, src)) return;
    const NineSliceAxis ax = NineSlice_Axis(width, sprite->m_width, left, right);
    const NineSliceAxis ay = NineSlice_Axis(height, sprite->m_height, top, bottom);
    const float signX = ax.sign, signY = ay.sign, W = ax.drawn, H = ay.drawn, SW = ax.frame, SH = ay.frame;
    const float CW = ax.centre, CH = ay.centre;
    const float fx = CW > 0 ? ax.centreDrawn / CW : 0, fy = CH > 0 ? ay.centreDrawn / CH : 0;

    // Frame-space grid lines and where they are drawn; an empty centre keeps
    // the far border at the far edge. Then each line is taken within the
    // content rectangle (a trimmed page entry), its drawn place moved along
    // the region it lands in.
    float gx[4] = {0, ax.nearDrawn, ax.nearDrawn + CW, ax.nearDrawn + CW + ax.farDrawn};
    float gy[4] = {0, ay.nearDrawn, ay.nearDrawn + CH, ay.nearDrawn + CH + ay.farDrawn};
    float X[4] = {0, gx[1], gx[1] + ax.centreDrawn, gx[1] + ax.centreDrawn + ax.farDrawn};
    float Y[4] = {0, gy[1], gy[1] + ay.centreDrawn, gy[1] + ay.centreDrawn + ay.farDrawn};
    NineSlice_ClipGrid(gx, X, fx, src.contentX, src.contentX + src.contentW);
    NineSlice_ClipGrid(gy, Y, fy, src.contentY, src.contentY + src.contentH);
    float u[4], v[4];
    for (int i = 0; i < 4; ++i) {
        u[i] = src.U(gx[i]);
        v[i] = src.V(gy[i]);
    }
    const float ox = originIgnored ? 0 : sprite->m_xOrigin * W / SW * signX;
    const float oy = originIgnored ? 0 : sprite->m_yOrigin * H / SH * signY;
    const NineSlicePlacement place(x, y, ox, oy, angle);
    float px[4][4], py[4][4];  // [row][column]
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) place.Apply(X[i] * signX, Y[j] * signY, px[j][i], py[j][i]);

    GR_TexturedVertex* out = GR_Batch_AllocTextured(PR_TRIANGLELIST, src.texture, 54);
    if (out == nullptr) return;
    const uint32_t packed = Colour_PackAlpha(colour, alpha);
    const float z = g_Render.view.depth;
    const int* order = kNineSliceOrder[signX != signY ? 1 : 0];
    // A centre without frame pixels is written as empty quads.
    const bool flatCol = !(CW > 0), flatRow = !(CH > 0);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const bool flat = (col == 1 && flatCol) || (row == 1 && flatRow);
            for (int k = 0; k < 6; ++k) {
                const int c = order[k], i = col + (c & 1), j = row + (c >> 1);
                const int pi = flat ? col : i, pj = flat ? row : j;
                *out++ = {u[i], v[j], packed, px[pj][pi], py[pj][pi], z};
            }
        }
}

void CNineSliceData::BuildGeometry(float width, float height, int32_t frame, CSprite* sprite)
{
    cache.width = width;
    cache.height = height;
    cache.frame = frame;
    cache.sprite = sprite->m_index;
    cache.positions.clear();
    cache.uvs.clear();
    NineSliceSource src;
    // A page still being read (or unloaded) builds nothing and stays out of
    // date, so that a draw after it has come builds the tiles.
    geometryDirty = !NineSlice_SourceOf(sprite, frame, src);
    if (geometryDirty) return;
    const NineSliceAxis ax = NineSlice_Axis(width, sprite->m_width, left, right);
    const NineSliceAxis ay = NineSlice_Axis(height, sprite->m_height, top, bottom);
    const float signX = ax.sign, signY = ay.sign, W = ax.drawn, H = ay.drawn;
    const float CW = ax.centre, CH = ay.centre;
    // Source and destination edges of the columns and rows; an empty centre
    // keeps the far border at the far edge.
    const float sx[4] = {0, ax.nearDrawn, ax.nearDrawn + CW, ax.nearDrawn + CW + ax.farDrawn};
    const float sy[4] = {0, ay.nearDrawn, ay.nearDrawn + CH, ay.nearDrawn + CH + ay.farDrawn};
    const float dx[4] = {0, ax.nearDrawn, W - ax.farDrawn, W};
    const float dy[4] = {0, ay.nearDrawn, H - ay.farDrawn, H};
    cache.xOrigin = NineSlice_ScaledOrigin(width, sprite->m_width, sprite->m_xOrigin);
    cache.yOrigin = NineSlice_ScaledOrigin(height, sprite->m_height, sprite->m_yOrigin);
    const float cx0 = src.contentX, cx1 = src.contentX + src.contentW;
    const float cy0 = src.contentY, cy1 = src.contentY + src.contentH;

    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const int32_t mode = NineSlice_RegionMode(*this, col, row);
            const float sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
            if (mode == NINESLICE_HIDE || !(sw > 0) || !(sh > 0) || sx[col + 1] < cx0 || sy[row + 1] < cy0) continue;
            if (mode < NINESLICE_REPEAT || mode > NINESLICE_SINGLE) {
                NineSliceSpan h{dx[col], dx[col + 1], sx[col], sx[col + 1]};
                NineSliceSpan v{dy[row], dy[row + 1], sy[row], sy[row + 1]};
                if (NineSlice_Clip(h, dx[col], dx[col + 1], cx0, cx1) &&
                    NineSlice_Clip(v, dy[row], dy[row + 1], cy0, cy1))
                    NineSlice_AddQuad(cache, src, h, v, signX, signY);
                continue;
            }
            int32_t cols, rows;
            NineSlice_RegionTiles(mode, dx[col + 1] - dx[col], dy[row + 1] - dy[row], sw, sh, cols, rows);
            for (int32_t tr = 0; tr < rows; ++tr) {
                const bool flipY = mode == NINESLICE_MIRROR && (tr & 1) != 0;
                const float ty = dy[row] + static_cast<float>(tr) * sh;
                NineSliceSpan v{ty, ty + sh, flipY ? sy[row + 1] : sy[row], flipY ? sy[row] : sy[row + 1]};
                if (!NineSlice_Clip(v, dy[row], dy[row + 1], cy0, cy1)) continue;
                for (int32_t tc = 0; tc < cols; ++tc) {
                    const bool flipX = mode == NINESLICE_MIRROR && (tc & 1) != 0;
                    const float tx = dx[col] + static_cast<float>(tc) * sw;
                    NineSliceSpan h{tx, tx + sw, flipX ? sx[col + 1] : sx[col], flipX ? sx[col] : sx[col + 1]};
                    if (NineSlice_Clip(h, dx[col], dx[col + 1], cx0, cx1))
                        NineSlice_AddQuad(cache, src, h, v, signX, signY);
                }
            }
        }
}

void CNineSliceData::DrawCached(float x, float y, float angle, uint32_t colour, float alpha, CSprite* sprite,
                                bool originIgnored)
{
    NineSliceSource src;
    if (!NineSlice_SourceOf(sprite, cache.frame, src)) return;
    const uint32_t packed = Colour_PackAlpha(colour, alpha);
    const float z = g_Render.view.depth;
    const NineSlicePlacement place(x, y, originIgnored ? 0 : cache.xOrigin, originIgnored ? 0 : cache.yOrigin, angle);
    const int32_t total = cache.Count();
    for (int32_t at = 0; at < total;) {
        const int32_t n = std::min(total - at, kNineSliceRunTriangles * 3);
        GR_TexturedVertex* out = GR_Batch_AllocTextured(PR_TRIANGLELIST, src.texture, n);
        if (out == nullptr) return;
        for (int32_t k = at; k < at + n; ++k) {
            float px, py;
            place.Apply(cache.positions[2 * size_t(k)], cache.positions[2 * size_t(k) + 1], px, py);
            *out++ = {cache.uvs[2 * size_t(k)], cache.uvs[2 * size_t(k) + 1], packed, px, py, z};
        }
        at += n;
    }
}
