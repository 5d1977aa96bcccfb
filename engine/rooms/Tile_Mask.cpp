#include "rooms/Tile_Mask.h"

#include <algorithm>
#include <cmath>

#include "objects/Geometry.h"

bool (*g_pSpriteGetTileSet)(int32_t, TileSetSprite*) = nullptr;

namespace {

// Pixel numbers are taken in 64 bits, held well inside that range: a tile of
// a map moved far out lies past what 32 bits hold, and its span must stay the
// tile's few pixels, not wrap into a walk over every number.
constexpr double kPixelLimit = 4.0e18;

int64_t PixelFloor(double v)
{
    if (!(v > -kPixelLimit)) return static_cast<int64_t>(-kPixelLimit);
    if (!(v < kPixelLimit)) return static_cast<int64_t>(kPixelLimit);
    return static_cast<int64_t>(std::floor(v));
}

int64_t PixelCeil(double v) { return -PixelFloor(-v); }

struct PixelRange {
    int64_t x0, y0, x1, y1;  // inclusive room pixels of the tile
};

PixelRange TilePixels(const TileQuad& room)
{
    return {PixelFloor(room.x[0]), PixelFloor(room.y[0]), PixelCeil(room.x[2]) - 1, PixelCeil(room.y[2]) - 1};
}

// The offset from the centre of the span [a, b] to the nearest point of
// [lo, hi], in half-widths of the span. A span from minus to plus infinity (a
// circle of infinite radius) has no centre: its every point is at offset 0,
// not the no number its centre gave.
float EllipseOffset(float lo, float hi, float a, float b)
{
    if (std::isinf(a) && std::isinf(b) && a != b) return 0;
    const float c = (a + b) * 0.5f;
    return (std::clamp(c, lo, hi) - c) / (std::fabs(b - a) * 0.5f);
}

// Whether the ellipse inscribed in (x1, y1)-(x2, y2) overlaps the box
// [left, right) x [top, bottom). The whole box is taken, not only its pixel
// centres: a small circle inside a solid tile holds none of them and missed
// it, and one reaching into a solid pixel missed it short of its centre.
// Touching the box's edge is no overlap.
bool EllipseMeetsBox(float left, float top, float right, float bottom, float x1, float y1, float x2, float y2)
{
    if (!(std::fabs(x2 - x1) > 0) || !(std::fabs(y2 - y1) > 0)) return false;
    const float dx = EllipseOffset(left, right, x1, x2), dy = EllipseOffset(top, bottom, y1, y2);
    return dx * dx + dy * dy < 1.0f;
}

}  // namespace

bool TileMask_TestBit(int32_t x, int32_t y, const TileSetSprite& s)
{
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return false;
    // A tile set image without mask data (no precise masks, or none built)
    // is solid over its tiles, as a sprite without a mask is over its box:
    // read as clear, a precise instance passed through every tile of it.
    if (s.mask == nullptr) return true;
    const int32_t stride = (s.width + 7) / 8;
    return (s.mask[y * stride + x / 8] & (0x80 >> (x & 7))) != 0;
}

bool TileMask_Sample(const TileSetSprite& s, const TileQuad& room, const TileQuad& src, float px, float py)
{
    const float tw = room.x[1] - room.x[0], th = room.y[3] - room.y[0];
    if (tw <= 0 || th <= 0) return false;
    const float fx = (px - room.x[0]) / tw, fy = (py - room.y[0]) / th;
    if (fx < 0 || fy < 0 || fx >= 1 || fy >= 1) return false;
    return TileMask_SourceBit(s, src, fx, fy);
}

bool TileMask_SourceBit(const TileSetSprite& s, const TileQuad& src, float fx, float fy)
{
    float sx = (src.x[1] - src.x[0]) * fx + src.x[0] + (src.x[3] - src.x[0]) * fy;
    float sy = (src.y[1] - src.y[0]) * fx + src.y[0] + (src.y[3] - src.y[0]) * fy;
    // Kept to the tile's own image: along an axis the quad runs backwards
    // (mirrored, flipped or turned), a place on the tile's first edge maps
    // to the far edge of its image, one past its last pixel, which is the
    // next image of the tile set.
    const auto [xLow, xHigh] = std::minmax({src.x[0], src.x[1], src.x[2], src.x[3]});
    const auto [yLow, yHigh] = std::minmax({src.y[0], src.y[1], src.y[2], src.y[3]});
    if (sx >= xHigh) sx = xHigh - 0.5f;
    if (sy >= yHigh) sy = yHigh - 0.5f;
    sx = std::max(sx, xLow);
    sy = std::max(sy, yLow);
    // Compared as floats first: a frame-table entry far past the tile set
    // image puts the source beyond what an integer holds.
    if (!(sx >= 0 && sy >= 0 && sx < static_cast<float>(s.width) && sy < static_cast<float>(s.height))) return false;
    return TileMask_TestBit(static_cast<int32_t>(sx), static_cast<int32_t>(sy), s);
}

bool TileMask_InstanceRect(const TileSetSprite& s, const TileQuad& room, const TileQuad& src, float x1, float y1,
                           float x2, float y2)
{
    const PixelRange t = TilePixels(room);
    const int64_t ax = std::max(t.x0, PixelFloor(std::min(x1, x2)));
    const int64_t bx = std::min(t.x1, PixelFloor(std::max(x1, x2)));
    const int64_t ay = std::max(t.y0, PixelFloor(std::min(y1, y2)));
    const int64_t by = std::min(t.y1, PixelFloor(std::max(y1, y2)));
    for (int64_t y = ay; y <= by; ++y)
        for (int64_t x = ax; x <= bx; ++x)
            if (TileMask_Sample(s, room, src, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) return true;
    return false;
}

bool TileMask_Ellipse(const TileQuad& room, float x1, float y1, float x2, float y2)
{
    return EllipseMeetsBox(room.x[0], room.y[0], room.x[2], room.y[2], x1, y1, x2, y2);
}

bool TileMask_EllipseMask(const TileSetSprite& s, const TileQuad& room, const TileQuad& src, float x1, float y1,
                          float x2, float y2)
{
    const PixelRange t = TilePixels(room);
    for (int64_t y = t.y0; y <= t.y1; ++y)
        for (int64_t x = t.x0; x <= t.x1; ++x) {
            const float px = static_cast<float>(x), py = static_cast<float>(y);
            if (EllipseMeetsBox(px, py, px + 1, py + 1, x1, y1, x2, y2) &&
                TileMask_Sample(s, room, src, px + 0.5f, py + 0.5f))
                return true;
        }
    return false;
}

bool TileMask_Line(const TileQuad& room, float x1, float y1, float x2, float y2)
{
    // A level or upright segment, or one of no length, is its own box: it
    // meets the tile's pixels [left, right) x [top, bottom) when that box
    // does. The separating axes count a touch as a miss, so one lying on a
    // line of the tile grid met neither the tiles it runs along (their first
    // pixel row or column) nor those before it.
    if (x1 == x2 || y1 == y2) {
        const float left = room.x[0], top = room.y[0], right = room.x[2], bottom = room.y[2];
        return std::min(x1, x2) < right && left <= std::max(x1, x2) && std::min(y1, y2) < bottom &&
               top <= std::max(y1, y2);
    }
    RotatedBox box = RotatedBox::FromRect(room.x[0], room.y[0], room.x[2], room.y[2]);
    return box.IntersectsLine(x1, y1, x2, y2);
}

bool TileMask_LineMask(const TileSetSprite& s, const TileQuad& room, const TileQuad& src, float x1, float y1, float x2,
                       float y2)
{
    // Only the stretch of the segment over the tile is walked: a line far longer
    // than the tile (a vertical one comes whole) would take more steps than
    // can be counted. The clip is in doubles so that its ends stay exact.
    if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return false;
    // A level or upright segment is cut by its one varying coordinate: along
    // the line's own parameter an end at infinity gave infinity over
    // infinity, no number, and the segment met no tile.
    if (x1 == x2 || y1 == y2) {
        const bool upright = x1 == x2;
        const float at = upright ? x1 : y1;
        const float lo = upright ? room.x[0] : room.y[0], hi = upright ? room.x[2] : room.y[2];
        if (at < lo || at > hi) return false;
        const float from = upright ? std::min(y1, y2) : std::min(x1, x2);
        const float to = upright ? std::max(y1, y2) : std::max(x1, x2);
        const float a = std::max(from, upright ? room.y[0] : room.x[0]);
        const float b = std::min(to, upright ? room.y[2] : room.x[2]);
        if (a > b) return false;
        x1 = upright ? at : a;
        x2 = upright ? at : b;
        y1 = upright ? a : at;
        y2 = upright ? b : at;
    }
    double t0 = 0, t1 = 1;
    const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    // Keeps the stretch where p * t <= q; false when nothing is left.
    auto keep = [&t0, &t1](double p, double q) {
        if (p == 0) return q >= 0;
        const double r = q / p;
        if (p < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        return t0 <= t1;
    };
    if (!keep(-dx, x1 - static_cast<double>(room.x[0])) || !keep(dx, static_cast<double>(room.x[2]) - x1) ||
        !keep(-dy, y1 - static_cast<double>(room.y[0])) || !keep(dy, static_cast<double>(room.y[2]) - y1))
        return false;
    const auto ax = static_cast<float>(x1 + dx * t0), ay = static_cast<float>(y1 + dy * t0);
    const auto bx = static_cast<float>(x1 + dx * t1), by = static_cast<float>(y1 + dy * t1);
    // Walk the segment in quarter-pixel steps and sample the tile's pixel
    // under each point at its centre. Not the centre of the room pixel
    // holding the point: on a map at a fraction of a pixel that centre may
    // lie past the tile, in the next one, which a segment ending short of it
    // never visits (the two are one on a map at a whole place).
    const float len = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
    if (!std::isfinite(len)) return false;
    const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(len * 4)));
    for (int32_t i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        const float px = room.x[0] + std::floor(ax + (bx - ax) * t - room.x[0]) + 0.5f;
        const float py = room.y[0] + std::floor(ay + (by - ay) * t - room.y[0]) + 0.5f;
        if (TileMask_Sample(s, room, src, px, py)) return true;
    }
    return false;
}

bool TileMask_InstancePlace(const MaskPlacement& m, const TileQuad& room, const TileQuad& src, const TileSetSprite& s)
{
    const PixelRange t = TilePixels(room);
    const int64_t ax = std::max(t.x0, PixelFloor(m.box[0]));
    const int64_t bx = std::min(t.x1, PixelFloor(m.box[2]));
    const int64_t ay = std::max(t.y0, PixelFloor(m.box[1]));
    const int64_t by = std::min(t.y1, PixelFloor(m.box[3]));
    for (int64_t y = ay; y <= by; ++y)
        for (int64_t x = ax; x <= bx; ++x) {
            if (!TileMask_Sample(s, room, src, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) continue;
            if (g_SpriteMaskTests.point == nullptr ||
                g_SpriteMaskTests.point(m, static_cast<int32_t>(x), static_cast<int32_t>(y)))
                return true;
        }
    return false;
}
