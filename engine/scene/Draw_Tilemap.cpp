#include "scene/Draw_Tilemap.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "data/TexturePages.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "rooms/Background.h"
#include "rooms/Layer.h"
#include "rooms/Tilemap_Collision.h"
#include "scene/Draw_Region.h"

namespace {

constexpr uint32_t TILEDRAW_ROTATE = 0x40000000;
// The batch holds 16384 vertices: six per quad.
constexpr int32_t TILEDRAW_BLOCK_QUADS = 2730;

int32_t s_tileDrawReserved = 0;

// What a tile set is drawn from, worked out once per call.
struct TileSetView {
    GRTexture* texture = nullptr;  // batched path
    TPageEntry entry{};            // per-tile path: the trimmed entry on its texture id
    bool perTile = false;
    float uOff = 0, vOff = 0, uSize = 0, vSize = 0, uPitch = 0, vPitch = 0;
    int32_t tw = 0, th = 0, columns = 0, frames = 0, tileCount = 0;
    // The whole cells the image holds: a cell past them (named by damaged
    // data) would show whatever lies beside the image on the texture.
    int32_t imageColumns = 0, imageRows = 0;
    float sepX = 0, sepY = 0;
};

// The texture of a tile set's image once it is resident; none while it
// loads (asking starts the load). A texture standing in meanwhile holds
// another image: cells cut from it would show the wrong pixels.
CTexture* TileDraw_ResidentTexture(int32_t id)
{
    if (!GR_Texture_EnsureLoaded(id, false, false, false, true)) return nullptr;
    return GR_Texture_GetLoaded(id);
}

// False when the tile set has no usable grid or no texture to draw from now
// (a page that is still loading is drawn by a later frame).
bool TileDraw_Prepare(CBackground* b, TileSetView& v)
{
    if (b == nullptr || b->m_tileWidth < 1 || b->m_tileHeight < 1 || b->m_columns < 1 || b->m_framesPerTile < 1)
        return false;
    v.tw = b->m_tileWidth;
    v.th = b->m_tileHeight;
    v.columns = b->m_columns;
    v.frames = b->m_framesPerTile;
    v.tileCount = b->m_tileCount;
    v.sepX = static_cast<float>(b->m_separatorX);
    v.sepY = static_cast<float>(b->m_separatorY);
    if (b->m_hasPageEntry) {
        const TPageEntry& e = b->m_pageEntry;
        const int32_t page = e.texturePage;
        if (page < 0 || static_cast<size_t>(page) >= g_Render.textures.pageMap.size()) return false;
        const int32_t id = g_Render.textures.pageMap[static_cast<size_t>(page)];
        CTexture* t = TileDraw_ResidentTexture(id);
        if (t == nullptr || t->texture == nullptr || e.boundingWidth <= 0 || e.boundingHeight <= 0) return false;
        b->GetImageCells(e.boundingWidth, e.boundingHeight, &v.imageColumns, &v.imageRows);
        if (e.targetX != 0 || e.targetY != 0 || e.targetWidth != e.boundingWidth ||
            e.targetHeight != e.boundingHeight) {
            // The part draw takes image pixels and scales them to the page itself.
            v.perTile = true;
            v.entry = e;
            v.entry.texturePage = static_cast<int16_t>(id);
            return true;
        }
        // Page texels per image pixel.
        const float kx = static_cast<float>(e.sourceWidth) / e.boundingWidth;
        const float ky = static_cast<float>(e.sourceHeight) / e.boundingHeight;
        const float tx = t->texelWidth * kx, ty = t->texelHeight * ky;
        v.texture = t->texture;
        v.uOff = e.sourceX * t->texelWidth + v.sepX * tx;
        v.vOff = e.sourceY * t->texelHeight + v.sepY * ty;
        v.uSize = v.tw * tx;
        v.vSize = v.th * ty;
        v.uPitch = v.uSize + 2 * v.sepX * tx;
        v.vPitch = v.vSize + 2 * v.sepY * ty;
        return true;
    }
    if (b->m_textureId < 0) return false;
    CTexture* t = TileDraw_ResidentTexture(b->m_textureId);
    if (t == nullptr || t->texture == nullptr) return false;
    const float W = b->m_width > 0 ? b->m_width : t->width, H = b->m_height > 0 ? b->m_height : t->height;
    if (W <= 0 || H <= 0) return false;
    b->GetImageCells(static_cast<int32_t>(W), static_cast<int32_t>(H), &v.imageColumns, &v.imageRows);
    v.texture = t->texture;
    v.uOff = v.sepX / W;
    v.vOff = v.sepY / H;
    v.uSize = v.tw / W;
    v.vSize = v.th / H;
    v.uPitch = v.uSize + 2 * v.sepX / W;
    v.vPitch = v.vSize + 2 * v.sepY / H;
    return true;
}

// The six vertices of one tile (cell k of the image) over (x, y)-(x + tw, y + th).
void TileDraw_Quad(const TileSetView& v, GR_TexturedVertex* out, uint32_t k, uint32_t flags, float x, float y, float z,
                   uint32_t colour)
{
    const float col = static_cast<float>(k % static_cast<uint32_t>(v.columns));
    const float row = static_cast<float>(k / static_cast<uint32_t>(v.columns));
    float a = col * v.uPitch + v.uOff, c = a + v.uSize;
    float b = row * v.vPitch + v.vOff, d = b + v.vSize;
    if (flags & TILE_MIRROR) std::swap(a, c);
    if (flags & TILE_FLIP) std::swap(b, d);
    // Corners top-left, top-right, bottom-left, bottom-right.
    float uv[4][2] = {{a, b}, {c, b}, {a, d}, {c, d}};
    if (flags & TILEDRAW_ROTATE) {
        const float turned[4][2] = {{a, d}, {a, b}, {c, d}, {c, b}};
        std::copy(&turned[0][0], &turned[0][0] + 8, &uv[0][0]);
    }
    const float r = x + v.tw, bt = y + v.th;
    const float pos[4][2] = {{x, y}, {r, y}, {x, bt}, {r, bt}};
    static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        const int n = kOrder[i];
        out[i] = {uv[n][0], uv[n][1], colour, pos[n][0], pos[n][1], z};
    }
}

// One tile through the trimmed entry: the image part of cell k, mirrored,
// flipped and turned in place.
void TileDraw_Part(TileSetView& v, uint32_t k, uint32_t flags, float x, float y, uint32_t colour, float alpha)
{
    const float col = static_cast<float>(k % static_cast<uint32_t>(v.columns));
    const float row = static_cast<float>(k / static_cast<uint32_t>(v.columns));
    const float left = col * (v.tw + 2 * v.sepX) + v.sepX;
    const float top = row * (v.th + 2 * v.sepY) + v.sepY;
    const float xs = (flags & TILE_MIRROR) ? -1.0f : 1.0f, ys = (flags & TILE_FLIP) ? -1.0f : 1.0f;
    const bool rotated = (flags & TILEDRAW_ROTATE) != 0;
    if (rotated) {
        x += (v.th / 2.0f) * (1 + ys);
        y += (v.tw / 2.0f) * (1 - xs);
    } else {
        x += (v.tw / 2.0f) * (1 - xs);
        y += (v.th / 2.0f) * (1 - ys);
    }
    const float angle = rotated ? -90.0f * 0.017453292f : 0.0f;
    GR_Texture_DrawGeneral(&v.entry, left, top, v.tw, v.th, x, y, xs, ys, angle, colour, colour, colour, colour, alpha);
}

// The image cell of a tile word's index at frame f; 0 draws nothing. Words
// whose index lies past the tile set, and cells past its image, draw nothing.
uint32_t TileDraw_Cell(const CBackground* b, const TileSetView& v, uint32_t word, int32_t f)
{
    const uint32_t i = word & TILE_INDEX_MASK;
    if (i == 0 || static_cast<int64_t>(i) >= v.tileCount) return 0;
    const uint32_t k = b->GetFrameEntry(static_cast<int64_t>(i) * v.frames + f);
    return b->CellInImage(k, v.imageColumns, v.imageRows) ? k : 0;
}

// Where cell n of a row or column starts in map pixels: the product is taken
// in 64 bits, since a wide tile set on a layer scrolled far puts cells past
// the int range.
float TileDraw_CellEdge(int32_t n, int32_t size) { return static_cast<float>(int64_t{n} * size); }

// floor(a / b) held inside the int32 range; a quotient that is no number
// (a map placed at NaN) bounds no cell: the lowest int.
int32_t TileDraw_CellBound(double a, double b)
{
    const double q = std::floor(a / b);
    if (std::isnan(q)) return INT32_MIN;
    return static_cast<int32_t>(std::clamp(q, -2147483648.0, 2147483647.0));
}

// The part of the map's own plane that the region shows. Under a world
// matrix (a map drawn scaled or turned) the region is taken back through it,
// so the cells it brings under the view are the ones visited; a world matrix
// that moves cells out of the drawing plane leaves every cell to visit. False
// when the matrix flattens the map to nothing.
bool TileDraw_LocalRegion(const DrawRegion& region, float depth, DrawRegion& out)
{
    float m[16], identity[16];
    GR_Matrix_Get(MATRIX_WORLD, m);
    Matrix_Identity(identity);
    if (Matrix_SameBits(m, identity)) {
        out = region;
        return true;
    }
    if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) {
        out = DrawRegion{-INFINITY, -INFINITY, INFINITY, INFINITY};
        return true;
    }
    // x' = a x + c y + e, y' = b x + d y + f on the plane at the draw depth.
    const double a = m[0], b = m[1], c = m[4], d = m[5];
    const double e = double(depth) * m[8] + m[12], f = double(depth) * m[9] + m[13];
    const double det = a * d - b * c;
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) return false;
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (const double px : {double(region.left), double(region.right)})
        for (const double py : {double(region.top), double(region.bottom)}) {
            const double u = (d * (px - e) - c * (py - f)) / det, v = (a * (py - f) - b * (px - e)) / det;
            lo[0] = std::min(lo[0], u);
            hi[0] = std::max(hi[0], u);
            lo[1] = std::min(lo[1], v);
            hi[1] = std::max(hi[1], v);
        }
    out = DrawRegion{float(lo[0]), float(lo[1]), float(hi[0]), float(hi[1])};
    return true;
}

}  // namespace

int32_t Tilemap_LastReservedQuads() { return s_tileDrawReserved; }

void Tilemap_Draw(const DrawRegion& region, CLayer* layer, CLayerTilemapElement* map, float x, float y, float depth)
{
    s_tileDrawReserved = 0;
    if (map == nullptr || map->m_cells == nullptr || map->m_width < 1 || map->m_height < 1) return;
    CBackground* b = Background_Get(map->m_tileset);
    TileSetView v;
    if (!TileDraw_Prepare(b, v)) return;
    if (layer) {
        x = map->m_x + layer->m_x;
        y = map->m_y + layer->m_y;
    }
    if (layer || std::isnan(depth)) depth = g_Render.view.depth;
    const uint32_t mask = map->m_mask & g_TilemapGlobalMask;
    const float frame = std::trunc(map->m_frame);
    if (!(frame >= 0 && frame < v.frames)) return;
    const int32_t f = static_cast<int32_t>(frame);
    const int32_t width = map->m_width, height = map->m_height;

    // Only the cells under the view are visited, on either path. The range
    // comes from the exact position: taken from the position cut to whole
    // pixels, it dropped the edge cell of a map at a fraction past one half
    // where a cell edge met the view's, and left that row of the view empty.
    DrawRegion shown;
    if (!TileDraw_LocalRegion(region, depth, shown)) return;
    const double mx = x, my = y;
    const int32_t c0 = std::max(0, TileDraw_CellBound(shown.left - mx, v.tw));
    const int32_t c1 = std::min(width, TileDraw_CellBound(shown.right - mx + v.tw, v.tw));
    const int32_t r0 = std::max(0, TileDraw_CellBound(shown.top - my, v.th));
    const int32_t r1 = std::min(height, TileDraw_CellBound(shown.bottom - my + v.th, v.th));
    if (c0 >= c1 || r0 >= r1) return;

    if (v.perTile) {
        for (int32_t r = r0; r < r1; ++r)
            for (int32_t c = c0; c < c1; ++c) {
                const uint32_t word = map->m_cells[static_cast<int64_t>(r) * width + c] & mask;
                const uint32_t k = TileDraw_Cell(b, v, word, f);
                if (k == 0) continue;
                TileDraw_Part(v, k, word, TileDraw_CellEdge(c, v.tw) + x, TileDraw_CellEdge(r, v.th) + y, 0xFFFFFF, 1.0f);
            }
        return;
    }

    int64_t unvisited = static_cast<int64_t>(c1 - c0) * (r1 - r0);
    GR_TexturedVertex* out = nullptr;
    int32_t left = 0;  // quads reserved and not written yet
    for (int32_t r = r0; r < r1; ++r)
        for (int32_t c = c0; c < c1; ++c, --unvisited) {
            const uint32_t word = map->m_cells[static_cast<int64_t>(r) * width + c] & mask;
            const uint32_t k = TileDraw_Cell(b, v, word, f);
            if (k == 0) continue;
            if (left == 0) {
                left = static_cast<int32_t>(std::min<int64_t>(unvisited, TILEDRAW_BLOCK_QUADS));
                out = GR_Batch_AllocTextured(PR_TRIANGLELIST, v.texture, left * 6);
                if (out == nullptr) return;
                s_tileDrawReserved += left;
            }
            TileDraw_Quad(v, out, k, word, TileDraw_CellEdge(c, v.tw) + x, TileDraw_CellEdge(r, v.th) + y, depth,
                          0xFFFFFFFF);
            out += 6;
            --left;
        }
    if (left > 0) GR_Batch_ReturnVertices(left * 6);
}

void Background_DrawTileEntry(CBackground* tileset, uint32_t entry, uint32_t flags, float x, float y, float depth)
{
    TileSetView v;
    if (entry == 0 || !TileDraw_Prepare(tileset, v) || !tileset->CellInImage(entry, v.imageColumns, v.imageRows))
        return;
    if (std::isnan(depth)) depth = g_Render.view.depth;
    flags &= g_TilemapGlobalMask;
    if (v.perTile) {
        TileDraw_Part(v, entry, flags, x, y, Draw_GetColour(), Draw_GetAlpha());
        return;
    }
    GR_TexturedVertex* out = GR_Batch_AllocTextured(PR_TRIANGLELIST, v.texture, 6);
    if (out) TileDraw_Quad(v, out, entry, flags, x, y, depth, Colour_PackAlpha(Draw_GetColour(), Draw_GetAlpha()));
}

void Background_DrawTile(const DrawRegion&, CBackground* tileset, uint32_t word, int32_t frame, float x, float y,
                         float depth)
{
    if (tileset == nullptr || tileset->m_framesPerTile < 1) return;
    word &= g_TilemapGlobalMask;
    const uint32_t i = word & TILE_INDEX_MASK;
    if (static_cast<int64_t>(i) >= tileset->m_tileCount) return;
    // A negative frame wraps into the tile's own frames.
    const int32_t frames = tileset->m_framesPerTile;
    int32_t f = frame % frames;
    if (f < 0) f += frames;
    const uint32_t entry = tileset->GetFrameEntry(static_cast<int64_t>(i) * frames + f);
    Background_DrawTileEntry(tileset, i == 0 ? 0 : entry, word, x, y, depth);
}
