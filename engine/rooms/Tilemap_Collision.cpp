#include "rooms/Tilemap_Collision.h"

#include <algorithm>
#include <cmath>

#include "core/Error.h"
#include "core/RValue.h"
#include "core/VM_Trunc.h"
#include "objects/Command_Collision.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "rooms/Background.h"
#include "rooms/Layer.h"
#include "rooms/Tile_Mask.h"

namespace {

// n cells of `size` pixels as a float: the product is taken in 64 bits, as a
// frame-table entry of the data or a wide grid of wide tiles may exceed 32.
float CellSpan(int64_t n, int32_t size) { return static_cast<float>(n * size); }

}  // namespace

void Tilemap_GetTileRect(TileQuad& q, int32_t row, int32_t column, int32_t tw, int32_t th, uint32_t word)
{
    const float x = CellSpan(column, tw), y = CellSpan(row, th);
    TileQuad b{{x, x + tw, x + tw, x}, {y, y, y + th, y + th}};
    auto permute = [&b](int a, int c, int d, int e) {
        TileQuad n{{b.x[a], b.x[c], b.x[d], b.x[e]}, {b.y[a], b.y[c], b.y[d], b.y[e]}};
        b = n;
    };
    if (word & TILE_MIRROR) permute(1, 0, 3, 2);
    if (word & TILE_FLIP) permute(3, 2, 1, 0);
    switch ((word >> 30) & 3) {
    case 1: permute(3, 0, 1, 2); break;
    case 2: permute(2, 3, 0, 1); break;
    case 3: permute(1, 2, 3, 0); break;
    default: break;
    }
    q = b;
}

namespace {

constexpr uint32_t REFTYPE_TILEMAP = 0x1000004;

// What every test needs: the element, its origin, tile set and its sprite.
struct MapContext {
    CLayerTilemapElement* map = nullptr;
    CBackground* tileset = nullptr;
    TileSetSprite sprite;
    float ox = 0, oy = 0;
    int32_t tw = 0, th = 0, columns = 0;
    int32_t frame = 0;
};

bool Prepare(const RValue& ref, const char* who, MapContext& c)
{
    int32_t id;
    if ((ref.kind & KIND_MASK) == VALUE_REF) id = static_cast<int32_t>(ref.bits & 0xFFFFFFFFu);
    else id = static_cast<int32_t>(RValue_AsReal(&ref));
    CLayer* layer = nullptr;
    CLayerElementBase* e = Room_FindElement(Room_GetTargetRoom(), id, &layer);
    if (e == nullptr || e->m_type != eLayerElementType_Tilemap || layer == nullptr) return false;
    c.map = static_cast<CLayerTilemapElement*>(e);
    if (c.map->m_cells == nullptr) return false;
    c.tileset = Background_Get(c.map->m_tileset);
    if (c.tileset == nullptr) {
        Error_Report("%s() - could not find tileset for this map", who);
        return false;
    }
    if (g_pSpriteGetTileSet == nullptr || !g_pSpriteGetTileSet(c.tileset->m_spriteIndex, &c.sprite) ||
        !c.sprite.hasMasks)
        return false;
    c.tw = c.tileset->m_tileWidth;
    c.th = c.tileset->m_tileHeight;
    if (c.tw < 1 || c.th < 1) return false;
    c.columns = c.sprite.width / c.tw;
    if (c.columns < 1) return false;  // an image narrower than one tile holds no tiles
    c.ox = c.map->m_x + layer->m_x;
    c.oy = c.map->m_y + layer->m_y;
    c.frame = VM_Trunc32(c.map->m_frame);
    return true;
}

// The tile word of a cell, 0 when its tile is empty or has no image for the frame.
uint32_t TileAt(const MapContext& c, int32_t i, int32_t j, uint32_t* image)
{
    const uint32_t word =
        c.map->m_cells[static_cast<int64_t>(j) * c.map->m_width + i] & c.map->m_mask & g_TilemapGlobalMask;
    const uint32_t index = word & TILE_INDEX_MASK;
    if (index == 0) return 0;
    const int32_t fpt = std::max(c.tileset->m_framesPerTile, 1);
    *image = c.tileset->GetFrameEntry(static_cast<int64_t>(index) * fpt + c.frame);
    return *image == 0 ? 0 : word;
}

TileQuad RoomQuad(const MapContext& c, int32_t i, int32_t j)
{
    const float X = CellSpan(i, c.tw) + c.ox, Y = CellSpan(j, c.th) + c.oy;
    return {{X, X + c.tw, X + c.tw, X}, {Y, Y, Y + c.th, Y + c.th}};
}

TileQuad SourceQuad(const MapContext& c, uint32_t image, uint32_t word)
{
    TileQuad q;
    Tilemap_GetTileRect(q, static_cast<int32_t>(image / c.columns), static_cast<int32_t>(image % c.columns), c.tw, c.th,
                        word);
    return q;
}

bool Hit(const RValue& ref, CollisionHits* list)
{
    if (list) list->Add(&ref);
    return true;
}

// Walks the cells under the box, columns outer; test(i, j, word, image) decides per non-empty tile.
template <typename F>
bool ForCells(const MapContext& c, float x1, float y1, float x2, float y2, F&& test)
{
    const float cLow = (std::min(x1, x2) - c.ox) / c.tw;
    const float cHigh = std::min((std::max(x1, x2) - c.ox) / c.tw, static_cast<float>(c.map->m_width - 1));
    const float rLow = (std::min(y1, y2) - c.oy) / c.th;
    const float rHigh = std::min((std::max(y1, y2) - c.oy) / c.th, static_cast<float>(c.map->m_height - 1));
    // A box that starts beyond the last column or row (or a NaN position) misses:
    // the first cell is then known to fit the grid before it becomes an integer.
    if (!(cLow < static_cast<float>(c.map->m_width)) || !(rLow < static_cast<float>(c.map->m_height))) return false;
    const int32_t firstC = static_cast<int32_t>(std::max(cLow, 0.0f));
    const int32_t firstR = static_cast<int32_t>(std::max(rLow, 0.0f));
    if (cHigh < firstC) return false;
    // The last cells as integers: past 2^24 a float counter no longer grows by
    // one, and the capped bound (width - 1 as a float) may round up to width.
    const auto lastCell = [](float high, int32_t count) {
        if (!(high >= 0)) return -1;
        return high >= static_cast<float>(count - 1) ? count - 1 : static_cast<int32_t>(high);
    };
    const int32_t lastC = lastCell(cHigh, c.map->m_width), lastR = lastCell(rHigh, c.map->m_height);
    for (int32_t i = firstC; i <= lastC; ++i)
        for (int32_t j = firstR; j <= lastR; ++j) {
            uint32_t image = 0;
            const uint32_t word = TileAt(c, i, j, &image);
            if (word != 0 && test(i, j, word, image)) return true;
        }
    return false;
}

// The first and last cell, on one axis, under a box edge pair [low, high] cut
// to the map's area [origin, end]; false when there is none. Compared as
// floats before they become integers: a map at an infinite place (layer_x of
// infinity) or a box edge past the float range makes the cell number no
// number or infinite, which as an integer addressed cells far outside the map.
bool BoxCells(float low, float high, float origin, float end, int32_t size, int32_t count, int32_t* first,
              int32_t* last)
{
    const float f = std::max((std::max(low, origin) - origin) / size, 0.0f);
    const float h = (std::min(high, end) - origin) / size;
    if (!(f < static_cast<float>(count)) || !(h >= 0)) return false;
    *first = static_cast<int32_t>(f);
    *last = h >= static_cast<float>(count - 1) ? count - 1 : static_cast<int32_t>(h);
    return *last >= *first;
}

bool Overlaps(const MapContext& c, int32_t i, int32_t j, float x1, float y1, float x2, float y2)
{
    const float X = CellSpan(i, c.tw) + c.ox, Y = CellSpan(j, c.th) + c.oy;
    return !(X + c.tw <= std::min(x1, x2) || X > std::max(x1, x2) || Y + c.th <= std::min(y1, y2) ||
             Y > std::max(y1, y2));
}

// The span [a, b] (either way round) widened to the centres of its first
// and last pixels, across the seams of the map's cells but not onto the map
// from beside it [start, end]: a shape beside the map meets nothing.
void PixelCentreSpan(float a, float b, float start, float end, float& low, float& high)
{
    low = std::min(a, b);
    high = std::max(a, b);
    if (std::isfinite(low) && !(low >= end)) low = std::min(low, std::floor(low) + 0.5f);
    if (std::isfinite(high) && !(high < start)) high = std::max(high, std::floor(high) + 0.5f);
}

bool RectOrEllipse(float x1, float y1, float x2, float y2, const RValue& tilemap, CollisionHits* list, bool precise,
                   bool ellipse)
{
    MapContext c;
    if (!Prepare(tilemap, "Tilemap_CollisionRect", c)) return false;
    const bool perPixel = precise && c.sprite.collisionKind == COLLISION_KIND_PRECISE;
    // Per pixel, the tiles read are those under the centres of the pixels
    // the shape covers: on a map at a fractional place the centre of its last
    // pixel may lie in the next tile, which the shape's own box did not reach,
    // and a shape within that pixel on a floor of solid tiles met none.
    float lx = x1, ly = y1, hx = x2, hy = y2;
    if (perPixel) {
        PixelCentreSpan(x1, x2, c.ox, c.ox + CellSpan(c.map->m_width, c.tw), lx, hx);
        PixelCentreSpan(y1, y2, c.oy, c.oy + CellSpan(c.map->m_height, c.th), ly, hy);
    }
    const bool hit = ForCells(c, lx, ly, hx, hy, [&](int32_t i, int32_t j, uint32_t word, uint32_t image) {
        const TileQuad room = RoomQuad(c, i, j);
        if (perPixel) {
            if (!Overlaps(c, i, j, lx, ly, hx, hy)) return false;
            const TileQuad src = SourceQuad(c, image, word);
            return ellipse ? TileMask_EllipseMask(c.sprite, room, src, x1, y1, x2, y2)
                           : TileMask_InstanceRect(c.sprite, room, src, x1, y1, x2, y2);
        }
        return ellipse ? TileMask_Ellipse(room, x1, y1, x2, y2) : true;
    });
    return hit && Hit(tilemap, list);
}

}  // namespace

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, const RValue& tilemap, CollisionHits* list,
                           bool precise)
{
    return RectOrEllipse(x1, y1, x2, y2, tilemap, list, precise, false);
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, const RValue& tilemap, CollisionHits* list,
                              bool precise)
{
    return RectOrEllipse(x1, y1, x2, y2, tilemap, list, precise, true);
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, const RValue& tilemap, CollisionHits* list,
                           bool precise)
{
    MapContext c;
    if (!Prepare(tilemap, "Tilemap_CollisionLine", c)) return false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const bool perPixel = precise && c.sprite.collisionKind == COLLISION_KIND_PRECISE;
    const bool hit = ForCells(c, x1, y1, x2, y2, [&](int32_t i, int32_t j, uint32_t word, uint32_t image) {
        const TileQuad room = RoomQuad(c, i, j);
        if (!perPixel) return TileMask_Line(room, x1, y1, x2, y2);
        if (!Overlaps(c, i, j, x1, y1, x2, y2)) return false;
        float ax = x1, ay = y1, bx = x2, by = y2;
        if (x1 != x2) {
            const float X = room.x[0], Y = room.y[0];
            ax = std::max(x1, X);
            bx = std::min(x2, X + c.tw);
            // In double, and a level line kept level: for far ends the
            // product of the spans overflowed a float, and an end at
            // infinity gave 0 times infinity, no number, for its y.
            const auto yAt = [&](float x) {
                if (y1 == y2) return y1;
                return static_cast<float>(y1 + (double{y2} - y1) * (double{x} - x1) / (double{x2} - x1));
            };
            ay = yAt(ax);
            by = yAt(bx);
            if ((Y > ay && Y > by) || (Y + c.th <= ay && Y + c.th <= by)) return false;
        }
        return TileMask_LineMask(c.sprite, room, SourceQuad(c, image, word), ax, ay, bx, by);
    });
    return hit && Hit(tilemap, list);
}

bool Tilemap_PointPlace(float x, float y, const RValue& tilemap, CollisionHits* list)
{
    MapContext c;
    if (!Prepare(tilemap, "Tilemap_PointPlace", c)) return false;
    // Written so that a NaN position misses too.
    if (!(x >= c.ox && x < c.ox + CellSpan(c.map->m_width, c.tw) && y >= c.oy &&
          y < c.oy + CellSpan(c.map->m_height, c.th)))
        return false;
    int32_t i = static_cast<int32_t>((x - c.ox) / c.tw), j = static_cast<int32_t>((y - c.oy) / c.th);
    const bool precise = c.sprite.collisionKind == COLLISION_KIND_PRECISE;
    float fx = 0, fy = 0;
    if (precise) {
        // The point is tested at its nearest pixel, sampled at x + 0.5. In
        // the far half of a tile's last pixel (or near a seam of a map at a
        // fractional place) that pixel is the next tile's first: read past
        // the end of this tile, a point on a row of solid tiles met nothing
        // at their seams.
        const auto at = [](float v, float origin, int32_t& cell, int32_t size) {
            float f = (v + 0.5f - (CellSpan(cell, size) + origin)) / size;
            if (f >= 1) {
                // At the next tile's first pixel, whatever the rounding of its edge.
                ++cell;
                f = std::max((v + 0.5f - (CellSpan(cell, size) + origin)) / size, 0.0f);
            }
            return f;
        };
        fx = at(x, c.ox, i, c.tw);
        fy = at(y, c.oy, j, c.th);
    }
    // Float rounding at the far edge, or a nearest pixel past it.
    if (i >= c.map->m_width || j >= c.map->m_height) return false;
    uint32_t image = 0;
    const uint32_t word = TileAt(c, i, j, &image);
    if (word == 0) return false;
    if (precise) {
        // Never past the tile, which would read the image beside its own.
        if (!(fx < 1 && fy < 1)) return false;
        if (!TileMask_SourceBit(c.sprite, SourceQuad(c, image, word), fx, fy)) return false;
    }
    return Hit(tilemap, list);
}

bool Tilemap_InstancePlace(CInstance* inst, float x, float y, const RValue& tilemap, CollisionHits* list, bool precise)
{
    MapContext c;
    if (!Prepare(tilemap, "Tilemap_InstancePlace", c)) return false;
    inst->EnsureBoundingBox(false);
    const float x0 = inst->m_x, y0 = inst->m_y;
    const float box0[4] = {inst->m_bboxLeft, inst->m_bboxTop, inst->m_bboxRight, inst->m_bboxBottom};
    const uint32_t dirty0 = inst->m_instanceFlags & INSTANCE_BBOX_DIRTY;
    inst->SetPosition(x, y);
    inst->EnsureBoundingBox(false);
    auto restore = [&](bool result) {
        inst->SetPosition(x0, y0);
        inst->m_bboxLeft = box0[0];
        inst->m_bboxTop = box0[1];
        inst->m_bboxRight = box0[2];
        inst->m_bboxBottom = box0[3];
        inst->m_instanceFlags = (inst->m_instanceFlags & ~INSTANCE_BBOX_DIRTY) | dirty0;
        return result;
    };

    CollisionSprite cs;
    int32_t spriteIndex = -1;
    TileSetSprite own;
    if (!Instance_GetCollisionSprite(inst, &cs, &spriteIndex) || !g_pSpriteGetTileSet(spriteIndex, &own) ||
        !own.hasMasks)
        return restore(false);
    const float l = inst->m_bboxLeft, t = inst->m_bboxTop, r = inst->m_bboxRight, b = inst->m_bboxBottom;
    const float areaR = c.ox + CellSpan(c.map->m_width, c.tw), areaB = c.oy + CellSpan(c.map->m_height, c.th);
    // A box wholly beside the map (or with a NaN edge) misses; the cell numbers
    // below then lie within the grid before they become integers.
    if (!(l < areaR) || !(t < areaB) || !(r >= c.ox) || !(b >= c.oy)) return restore(false);
    int32_t c0, c1, r0, r1;
    if (!BoxCells(l, r, c.ox, areaR, c.tw, c.map->m_width, &c0, &c1) ||
        !BoxCells(t, b, c.oy, areaB, c.th, c.map->m_height, &r0, &r1))
        return restore(false);
    const bool perPixel =
        precise && (c.sprite.collisionKind == COLLISION_KIND_PRECISE || cs.collisionKind == COLLISION_KIND_PRECISE);
    const float box[4] = {l, t, r, b};
    // A whole-pixel box's right and bottom name its last pixel, whose far
    // side is one further: taken as the edge, a box whose last column or row
    // lay on a tile's first met nothing there (at its left and top it did).
    const float farX = Geometry_WholePixel() ? r + 1 : r, farY = Geometry_WholePixel() ? b + 1 : b;
    const MaskPlacement m{spriteIndex,
                          Geometry_MaskFrame(inst),
                          box,
                          VM_Trunc32(std::nearbyint(inst->m_x)),
                          VM_Trunc32(std::nearbyint(inst->m_y)),
                          inst->m_imageXScale,
                          inst->m_imageYScale,
                          inst->m_imageAngle,
                          inst->m_x,
                          inst->m_y};
    for (int32_t i = c0; i <= c1; ++i)
        for (int32_t j = r0; j <= r1; ++j) {
            uint32_t image = 0;
            const uint32_t word = TileAt(c, i, j, &image);
            if (word == 0) continue;
            const TileQuad room = RoomQuad(c, i, j);
            bool hit;
            if (perPixel) {
                hit = TileMask_InstancePlace(m, room, SourceQuad(c, image, word), c.sprite);
            } else {
                const float X = room.x[0], Y = room.y[0];
                hit = std::floor(std::max(l, X) + 0.49999f) != std::floor(std::min(farX, X + c.tw) + 0.5f) &&
                      std::floor(std::max(t, Y) + 0.49999f) != std::floor(std::min(farY, Y + c.th) + 0.5f);
            }
            if (hit) {
                restore(true);
                return Hit(tilemap, list);
            }
        }
    return restore(false);
}

double Tilemap_Distance2(const RValue& ref, float rx, float ry)
{
    CLayer* layer = nullptr;
    const int32_t id = static_cast<int32_t>(ref.v64 & 0xFFFFFFFF);
    CLayerElementBase* e = Room_FindElement(Room_GetTargetRoom(), id, &layer);
    if (e == nullptr || e->m_type != eLayerElementType_Tilemap) return 0;
    const auto* map = static_cast<const CLayerTilemapElement*>(e);
    if (map->m_cells == nullptr) return 0;
    const double dx = static_cast<double>(map->m_x) - rx, dy = static_cast<double>(map->m_y) - ry;
    return dx * dx + dy * dy;
}

void Tilemap_InstallCollision()
{
    g_TilemapCollision = {Tilemap_CollisionRect, Tilemap_CollisionEllipse, Tilemap_CollisionLine,
                          Tilemap_PointPlace,    Tilemap_InstancePlace,    Tilemap_Distance2};
}
