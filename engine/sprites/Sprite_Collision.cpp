// Precise collision: each test walks the pixels where the shapes' boxes
// overlap, maps every sample into the sprite's frame (undoing position,
// rotation and scale) and looks the pixel up in the frame's mask. The answer
// is true at the first sample set in every mask concerned. Unscaled,
// unrotated cases stay in integers; zero scales never collide.
#include "sprites/Sprite_Collision.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/Conversions.h"
#include "core/VM_Trunc.h"
#include "objects/Geometry.h"
#include "platform/Profiler.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

constexpr float kPreciseAngleLimit = 0.0001f;

// Maps a room offset from an instance's position into its frame.
struct SpriteFrameMapping {
    bool rotated = false;
    float s = 0, c = 1;
    float xscale = 1, yscale = 1;
    float xo = 0, yo = 0;

    SpriteFrameMapping(const CSprite& sprite, const MaskPlacement& m, bool rotate)
        : rotated(rotate),
          xscale(m.xscale),
          yscale(m.yscale),
          xo(static_cast<float>(sprite.m_xOrigin)),
          yo(static_cast<float>(sprite.m_yOrigin))
    {
        if (rotate) {
            const float a = Geometry_Radians(-m.angle);
            s = std::sin(a);
            c = std::cos(a);
        }
    }
    void Map(float dx, float dy, float& fx, float& fy) const
    {
        if (rotated) {
            fx = (dy * s + dx * c) / xscale + xo;
            fy = (dy * c - dx * s) / yscale + yo;
        } else {
            fx = dx / xscale + xo;
            fy = dy / yscale + yo;
        }
    }
};

bool SpriteCollision_ZeroScale(const MaskPlacement& m) { return m.xscale == 0 || m.yscale == 0; }

bool SpriteCollision_Rotated(float angle)
{
    const double eps = g_CompareEpsilon;
    return angle < -eps || angle > eps;
}

// The room rectangle that frame pixels [fx0, fx1] x [fy0, fy1] cover with the
// frame's origin at (px, py), the scales and the turn (s, c) of a sampler's
// mapping (room offset to frame: u = dy s + dx c, v = dy c - dx s, over the
// scales). False when it has no bound: a scale or place that is no finite
// number.
struct SpriteFootprint {
    double left, top, right, bottom, margin;
};

bool SpriteCollision_Footprint(double px, double py, float xscale, float yscale, bool rotated, float s, float c,
                               double xo, double yo, double fx0, double fy0, double fx1, double fy1,
                               SpriteFootprint& out)
{
    if (!std::isfinite(xscale) || !std::isfinite(yscale) || !std::isfinite(px) || !std::isfinite(py)) return false;
    out = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, 0};
    for (const double fx : {fx0, fx1})
        for (const double fy : {fy0, fy1}) {
            const double u = (fx - xo) * xscale, v = (fy - yo) * yscale;
            const double X = px + (rotated ? u * c - v * s : u), Y = py + (rotated ? u * s + v * c : v);
            out.left = std::min(out.left, X);
            out.right = std::max(out.right, X);
            out.top = std::min(out.top, Y);
            out.bottom = std::max(out.bottom, Y);
        }
    // The samplers work in single precision: a margin of whole pixels and of
    // a few float steps of the largest coordinate involved.
    const double far = std::max({std::fabs(out.left), std::fabs(out.right), std::fabs(out.top), std::fabs(out.bottom),
                                 std::fabs(px), std::fabs(py)});
    out.margin = 2 + far * 1e-5;
    return true;
}

// Narrows the whole-number samples first..last (sample k at k + offset) to
// those within [lo, hi] and the margin.
void SpriteCollision_NarrowTo(double lo, double hi, double margin, double offset, int32_t& first, int32_t& last)
{
    constexpr double kFar = 1.0e9;
    const double a = std::clamp(std::floor(lo - offset - margin), -kFar, kFar);
    const double b = std::clamp(std::ceil(hi - offset + margin), -kFar, kFar);
    first = std::max(first, static_cast<int32_t>(a));
    last = std::min(last, static_cast<int32_t>(b));
}

// The whole-number place of an unscaled, unrotated frame at position v: room
// column c, sampled at c + 0.5, lands on frame pixel c - place + origin. A
// position that is no finite number keeps its rounded form.
int64_t SpriteCollision_UnitPlace(float v, int32_t rounded)
{
    constexpr double kFar = 1.0e15;
    if (!(std::fabs(v) < kFar)) return rounded;
    return static_cast<int64_t>(std::ceil(static_cast<double>(v) - 0.5));
}

// One instance's side of the instance-against-instance test.
struct SpriteSampler {
    const CSprite& sprite;
    const MaskPlacement& m;
    SpriteFrameMapping map;
    const uint8_t* mask;
    float l, t, r, b;  // sampling area in frame pixels

    int64_t ux, uy;  // whole-number place when unscaled and unrotated

    SpriteSampler(const CSprite& s, const MaskPlacement& p)
        : sprite(s),
          m(p),
          map(s, p, SpriteCollision_Rotated(p.angle)),
          mask(s.GetMaskData(p.frame)),
          ux(SpriteCollision_UnitPlace(p.exactX, p.x)),
          uy(SpriteCollision_UnitPlace(p.exactY, p.y))
    {
        l = s.m_bboxLeft;
        t = s.m_bboxTop;
        r = s.m_bboxRight + 1;
        b = s.m_bboxBottom + 1;
        if (s.m_collisionKind == 1) {
            l = std::clamp(l, 0.0f, static_cast<float>(s.m_width));
            r = std::clamp(r, 0.0f, static_cast<float>(s.m_width));
            t = std::clamp(t, 0.0f, static_cast<float>(s.m_height));
            b = std::clamp(b, 0.0f, static_cast<float>(s.m_height));
        }
    }
    bool Counts(float X, float Y) const
    {
        float fx, fy;
        map.Map(X - m.exactX, Y - m.exactY, fx, fy);
        if (!(fx >= l && fx < r && fy >= t && fy < b)) return false;
        if (mask == nullptr) return true;
        // A box sprite's area may reach past its frame, where it has no bits.
        if (fx < 0 || fy < 0 || fx >= static_cast<float>(sprite.m_width) || fy >= static_cast<float>(sprite.m_height))
            return false;
        return sprite.TestMaskBit(static_cast<int32_t>(fx), static_cast<int32_t>(fy), mask);
    }
    // The frame area whose samples can count: the sampling area, within the
    // frame when a mask is read (it has no bits past the frame).
    void SampledArea(float& lo, float& hi, float& to, float& bo) const
    {
        lo = l;
        hi = r;
        to = t;
        bo = b;
        if (mask == nullptr) return;
        lo = std::max(lo, 0.0f);
        hi = std::min(hi, static_cast<float>(sprite.m_width));
        to = std::max(to, 0.0f);
        bo = std::min(bo, static_cast<float>(sprite.m_height));
    }
    // Unscaled and unrotated, room column c samples frame pixel c - place +
    // x origin (at its centre): narrows the room range to the pixels that can
    // count.
    void NarrowUnit(int32_t& c0, int32_t& c1, int32_t& r0, int32_t& r1) const
    {
        float lo, hi, to, bo;
        SampledArea(lo, hi, to, bo);
        // In 64 bits: a far place less an origin set by game code may leave the integer range.
        const float ox = static_cast<float>(ux - sprite.m_xOrigin);
        const float oy = static_cast<float>(uy - sprite.m_yOrigin);
        auto whole = [](float v) { return static_cast<int32_t>(std::clamp(std::ceil(v), -1.0e9f, 1.0e9f)); };
        c0 = std::max(c0, whole(lo + ox - 0.5f));
        c1 = std::min(c1, whole(hi + ox - 0.5f) - 1);
        r0 = std::max(r0, whole(to + oy - 0.5f));
        r1 = std::min(r1, whole(bo + oy - 0.5f) - 1);
    }
    bool UnitBit(int32_t c, int32_t row) const
    {
        return mask == nullptr || sprite.TestMaskBit(static_cast<int32_t>(int64_t{c} - ux + sprite.m_xOrigin),
                                                     static_cast<int32_t>(int64_t{row} - uy + sprite.m_yOrigin), mask);
    }
    // Narrows the room columns and rows (samples at their centres) to those
    // whose samples can count: the room footprint of the sampling area.
    void Narrow(int32_t& c0, int32_t& c1, int32_t& r0, int32_t& r1) const
    {
        float lo, hi, to, bo;
        SampledArea(lo, hi, to, bo);
        if (!(lo < hi) || !(to < bo)) {
            c1 = c0 - 1;  // no sample can count
            return;
        }
        SpriteFootprint f;
        if (!SpriteCollision_Footprint(m.exactX, m.exactY, m.xscale, m.yscale, map.rotated, map.s, map.c, map.xo,
                                       map.yo, lo, to, hi, bo, f))
            return;
        SpriteCollision_NarrowTo(f.left, f.right, f.margin, 0.5, c0, c1);
        SpriteCollision_NarrowTo(f.top, f.bottom, f.margin, 0.5, r0, r1);
    }
};

bool SpriteCollision_Unit(const MaskPlacement& p)
{
    return p.xscale == 1 && p.yscale == 1 && !SpriteCollision_Rotated(p.angle);
}

// The whole-pixel test's side: pixel of sample (i, k) in the frame.
struct SpritePixelSampler {
    const CSprite& sprite;
    const MaskPlacement& m;
    const uint8_t* mask;
    bool rotated;
    float s = 0, c = 1, ix, iy, x0, y0;

    SpritePixelSampler(const CSprite& sp, const MaskPlacement& p)
        : sprite(sp),
          m(p),
          mask(sp.GetMaskData(p.frame)),
          rotated(SpriteCollision_Rotated(p.angle)),
          ix(1 / p.xscale),
          iy(1 / p.yscale)
    {
        // Scaled or turned, samples are mapped from the position itself (one
        // less on a mirrored axis); unit frames sit at the rounded one.
        x0 = p.xscale < 0 ? p.exactX - 1 : p.exactX;
        y0 = p.yscale < 0 ? p.exactY - 1 : p.exactY;
        if (rotated) {
            const float a = Geometry_Radians(-p.angle);
            s = std::sin(a);
            c = std::cos(a);
        }
    }
    bool Bit(int64_t px, int64_t py) const
    {
        if (px < 0 || py < 0 || px >= sprite.m_width || py >= sprite.m_height) return false;
        return sprite.TestMaskBit(static_cast<int32_t>(px), static_cast<int32_t>(py), mask);
    }
    bool CountsUnit(int32_t i, int32_t k) const
    {
        return Bit(int64_t{i} + sprite.m_xOrigin - m.x, int64_t{k} + sprite.m_yOrigin - m.y);
    }
    bool Counts(int32_t i, int32_t k) const
    {
        const float dx = static_cast<float>(i) - x0, dy = static_cast<float>(k) - y0;
        float fx, fy;
        if (rotated) {
            fx = (dy * s + dx * c) * ix + static_cast<float>(sprite.m_xOrigin);
            fy = (dy * c - dx * s) * iy + static_cast<float>(sprite.m_yOrigin);
            if (!(fx >= 0 && fy >= 0 && fx < static_cast<float>(sprite.m_width) &&
                  fy < static_cast<float>(sprite.m_height)))
                return false;
        } else {
            fx = dx * ix + static_cast<float>(sprite.m_xOrigin);
            fy = dy * iy + static_cast<float>(sprite.m_yOrigin);
            if (!(fx > -1 && fy > -1 && fx < static_cast<float>(sprite.m_width) &&
                  fy < static_cast<float>(sprite.m_height)))
                return false;
        }
        return Bit(static_cast<int32_t>(fx), static_cast<int32_t>(fy));
    }
    // Narrows the room pixels (i, k) to those that can land on the frame: by
    // the whole-pixel rule when unit, else by the frame's room footprint.
    void Narrow(bool unit, int32_t& i0, int32_t& i1, int32_t& k0, int32_t& k1) const
    {
        if (unit) {
            const int64_t x = int64_t(m.x) - sprite.m_xOrigin, y = int64_t(m.y) - sprite.m_yOrigin;
            SpriteCollision_NarrowTo(double(x), double(x + sprite.m_width - 1), 0, 0, i0, i1);
            SpriteCollision_NarrowTo(double(y), double(y + sprite.m_height - 1), 0, 0, k0, k1);
            return;
        }
        SpriteFootprint f;
        if (!SpriteCollision_Footprint(x0, y0, m.xscale, m.yscale, rotated, s, c, sprite.m_xOrigin, sprite.m_yOrigin, -1,
                                       -1, sprite.m_width, sprite.m_height, f))
            return;
        SpriteCollision_NarrowTo(f.left, f.right, f.margin, 0, i0, i1);
        SpriteCollision_NarrowTo(f.top, f.bottom, f.margin, 0, k0, k1);
    }
};

bool SpriteCollision_NearOne(float v)
{
    const double eps = g_CompareEpsilon;
    return v >= 1 - eps && v <= 1 + eps;
}

// The pixel of the frame under a whole-number room point of the shape tests.
struct SpriteShapeSampler {
    const CSprite& sprite;
    const MaskPlacement& m;
    const uint8_t* mask;
    bool unit;
    SpriteFrameMapping map;

    SpriteShapeSampler(const CSprite& s, const MaskPlacement& p, const uint8_t* bits, bool forceMapping = false)
        : sprite(s),
          m(p),
          mask(bits),
          unit(!forceMapping && p.xscale == 1 && p.yscale == 1 && std::fabs(p.angle) < kPreciseAngleLimit),
          map(s, p, true)
    {
    }
    bool At(float X, float Y) const
    {
        int32_t px, py;
        if (unit) {
            const int64_t fx = int64_t{static_cast<int32_t>(X)} - m.x + sprite.m_xOrigin;
            const int64_t fy = int64_t{static_cast<int32_t>(Y)} - m.y + sprite.m_yOrigin;
            if (fx < 0 || fy < 0 || fx >= sprite.m_width || fy >= sprite.m_height) return false;
            px = static_cast<int32_t>(fx);
            py = static_cast<int32_t>(fy);
        } else {
            float fx, fy;
            map.Map(X - (static_cast<float>(m.x) - 0.5f), Y - (static_cast<float>(m.y) - 0.5f), fx, fy);
            if (!(fx >= 0 && fy >= 0 && fx < static_cast<float>(sprite.m_width) &&
                  fy < static_cast<float>(sprite.m_height)))
                return false;
            px = static_cast<int32_t>(std::floor(fx));
            py = static_cast<int32_t>(std::floor(fy));
        }
        if (px < 0 || py < 0 || px >= sprite.m_width || py >= sprite.m_height) return false;
        return sprite.TestMaskBit(px, py, mask);
    }
    // Narrows the whole-number room points (i, j) to those that can land on
    // the frame.
    void Narrow(int32_t& i0, int32_t& i1, int32_t& j0, int32_t& j1) const
    {
        if (unit) {
            // The points pass through single precision, which far out is
            // coarser than a pixel.
            const int64_t x = int64_t(m.x) - sprite.m_xOrigin, y = int64_t(m.y) - sprite.m_yOrigin;
            const double margin = 2 + (std::fabs(double(x)) + std::fabs(double(y)) + sprite.m_width + sprite.m_height) * 1e-5;
            SpriteCollision_NarrowTo(double(x), double(x + sprite.m_width - 1), margin, 0, i0, i1);
            SpriteCollision_NarrowTo(double(y), double(y + sprite.m_height - 1), margin, 0, j0, j1);
            return;
        }
        SpriteFootprint f;
        if (!SpriteCollision_Footprint(m.x - 0.5, m.y - 0.5, m.xscale, m.yscale, map.rotated, map.s, map.c, map.xo,
                                       map.yo, 0, 0, sprite.m_width, sprite.m_height, f))
            return;
        SpriteCollision_NarrowTo(f.left, f.right, f.margin, 0, i0, i1);
        SpriteCollision_NarrowTo(f.top, f.bottom, f.margin, 0, j0, j1);
    }
};

int32_t SpriteCollision_Trunc(float v) { return VM_Trunc32(v); }

// The pixel columns (or rows) first..last whose centres lie in [lo, hi):
// false when there are none or an edge is not a number. The count comes from
// whole numbers, not from stepping a float that a far-off coordinate no
// longer moves by 1; far edges are clamped.
bool SpriteCollision_Span(float lo, float hi, int32_t& first, int32_t& last)
{
    constexpr float kFar = 1.0e9f;
    const float f = std::floor(lo), l = std::ceil(hi);
    if (!(f < l)) return false;
    first = static_cast<int32_t>(std::clamp(f, -kFar, kFar));
    last = static_cast<int32_t>(std::clamp(l, -kFar, kFar)) - 1;
    return first <= last;
}

// ---- the hooks ----

bool SpriteMask_Point(const MaskPlacement& m, int32_t px, int32_t py)
{
    CSprite* s = Sprite_Data(m.sprite);
    return s != nullptr && s->CollisionPoint(m, px, py);
}

bool SpriteMask_Rectangle(const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    CSprite* s = Sprite_Data(m.sprite);
    return s != nullptr && s->CollisionRectangle(m, x1, y1, x2, y2);
}

bool SpriteMask_Line(const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    CSprite* s = Sprite_Data(m.sprite);
    return s != nullptr && s->CollisionLine(m, x1, y1, x2, y2);
}

bool SpriteMask_Ellipse(const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    CSprite* s = Sprite_Data(m.sprite);
    return s != nullptr && s->CollisionEllipse(m, x1, y1, x2, y2);
}

bool SpriteMask_Sprite(const MaskPlacement& a, const MaskPlacement& b)
{
    CSprite* s = Sprite_Data(a.sprite);
    return s != nullptr && s->CollisionSprite(a, Sprite_Data(b.sprite), b);
}

bool SpriteMask_SpriteAlt(const MaskPlacement& a, const MaskPlacement& b)
{
    CSprite* s = Sprite_Data(a.sprite);
    return s != nullptr && s->CollisionSpriteAlt(a, Sprite_Data(b.sprite), b);
}

}  // namespace

void SpriteCollision_InstallMaskTests()
{
    g_SpriteMaskTests.point = SpriteMask_Point;
    g_SpriteMaskTests.rectangle = SpriteMask_Rectangle;
    g_SpriteMaskTests.line = SpriteMask_Line;
    g_SpriteMaskTests.ellipse = SpriteMask_Ellipse;
    g_SpriteMaskTests.sprite = SpriteMask_Sprite;
    g_SpriteMaskTests.spriteAlt = SpriteMask_SpriteAlt;
}

bool CSprite::CollisionSprite(const MaskPlacement& a, CSprite* other, const MaskPlacement& b)
{
    PROFILER_SCOPE(PreciseCollision);
    if (other == nullptr || SpriteCollision_ZeroScale(a) || SpriteCollision_ZeroScale(b)) return false;
    const SpriteSampler s1(*this, a), s2(*other, b);
    // Samples at the centres of the pixels of the boxes' overlap.
    int32_t c0, c1, r0, r1;
    if (!SpriteCollision_Span(std::max(a.box[0], b.box[0]), std::min(a.box[2], b.box[2]), c0, c1) ||
        !SpriteCollision_Span(std::max(a.box[1], b.box[1]), std::min(a.box[3], b.box[3]), r0, r1))
        return false;
    if (SpriteCollision_Unit(a) && SpriteCollision_Unit(b)) {
        s1.NarrowUnit(c0, c1, r0, r1);
        s2.NarrowUnit(c0, c1, r0, r1);
        for (int32_t row = r0; row <= r1; ++row)
            for (int32_t c = c0; c <= c1; ++c)
                if (s1.UnitBit(c, row) && s2.UnitBit(c, row)) return true;
        return false;
    }
    // Only where both can count: a box set by game code may be far larger
    // than the frames in it.
    s1.Narrow(c0, c1, r0, r1);
    s2.Narrow(c0, c1, r0, r1);
    for (int32_t row = r0; row <= r1; ++row) {
        const float Y = static_cast<float>(row) + 0.5f;
        for (int32_t c = c0; c <= c1; ++c) {
            const float X = static_cast<float>(c) + 0.5f;
            if (s1.Counts(X, Y) && s2.Counts(X, Y)) return true;
        }
    }
    return false;
}

bool CSprite::CollisionSpriteAlt(const MaskPlacement& a, CSprite* other, const MaskPlacement& b)
{
    PROFILER_SCOPE(PreciseCollision);
    if (other == nullptr || m_frameCount <= 0 || other->m_frameCount <= 0 || SpriteCollision_ZeroScale(a) ||
        SpriteCollision_ZeroScale(b))
        return false;
    const SpritePixelSampler s1(*this, a), s2(*other, b);
    int32_t i0 = SpriteCollision_Trunc(std::max(a.box[0], b.box[0])), i1 = SpriteCollision_Trunc(std::min(a.box[2], b.box[2]));
    int32_t k0 = SpriteCollision_Trunc(std::max(a.box[1], b.box[1])), k1 = SpriteCollision_Trunc(std::min(a.box[3], b.box[3]));
    const bool unit = SpriteCollision_NearOne(a.xscale) && SpriteCollision_NearOne(a.yscale) &&
                      SpriteCollision_NearOne(b.xscale) && SpriteCollision_NearOne(b.yscale) &&
                      !SpriteCollision_Rotated(a.angle) && !SpriteCollision_Rotated(b.angle);
    // Only the pixels that land on both frames.
    s1.Narrow(unit, i0, i1, k0, k1);
    s2.Narrow(unit, i0, i1, k0, k1);
    for (int32_t k = k0; k <= k1; ++k)
        for (int32_t i = i0; i <= i1; ++i) {
            if (unit ? s1.CountsUnit(i, k) && s2.CountsUnit(i, k) : s1.Counts(i, k) && s2.Counts(i, k)) return true;
        }
    return false;
}

bool CSprite::CollisionPoint(const MaskPlacement& m, int32_t px, int32_t py)
{
    if (m_frameCount <= 0 || SpriteCollision_ZeroScale(m)) return false;
    const SpriteFrameMapping map(*this, m, std::fabs(m.angle) >= kPreciseAngleLimit);
    float fx, fy;
    map.Map(static_cast<float>(px) - (static_cast<float>(m.x) - 0.5f),
            static_cast<float>(py) - (static_cast<float>(m.y) - 0.5f), fx, fy);
    if (!(fx >= 0 && fy >= 0 && fx < static_cast<float>(m_width) && fy < static_cast<float>(m_height))) return false;
    return TestMaskBit(static_cast<int32_t>(std::floor(fx)), static_cast<int32_t>(std::floor(fy)),
                       GetMaskData(m.frame));
}

bool CSprite::CollisionRectangle(const MaskPlacement& m, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const uint8_t* mask = GetMaskData(m.frame);
    if (mask == nullptr) return true;
    if (m_frameCount <= 0 || SpriteCollision_ZeroScale(m)) return false;
    const SpriteShapeSampler s(*this, m, mask);
    int32_t i0 = SpriteCollision_Trunc(std::max(m.box[0], static_cast<float>(left)));
    int32_t i1 = SpriteCollision_Trunc(std::min(m.box[2], static_cast<float>(right)));
    int32_t j0 = SpriteCollision_Trunc(std::max(m.box[1], static_cast<float>(top)));
    int32_t j1 = SpriteCollision_Trunc(std::min(m.box[3], static_cast<float>(bottom)));
    s.Narrow(i0, i1, j0, j1);
    for (int32_t j = j0; j <= j1; ++j)
        for (int32_t i = i0; i <= i1; ++i)
            if (s.At(static_cast<float>(i), static_cast<float>(j))) return true;
    return false;
}

bool CSprite::CollisionEllipse(const MaskPlacement& m, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const uint8_t* mask = GetMaskData(m.frame);
    if (mask == nullptr) return true;
    if (m_frameCount <= 0 || SpriteCollision_ZeroScale(m)) return false;
    const SpriteShapeSampler s(*this, m, mask);
    // Summed and differenced in 64 bits: the sides may lie anywhere in the
    // integer range (an end that was not a number comes as its minimum).
    const auto half = [](int64_t v) { return static_cast<float>(v) / 2.0f; };
    const float cx = half(int64_t{left} + right), cy = half(int64_t{top} + bottom);
    const float hx = half(int64_t{right} - left), hy = half(int64_t{bottom} - top);
    int32_t i0 = SpriteCollision_Trunc(std::max(m.box[0], static_cast<float>(left)));
    int32_t i1 = SpriteCollision_Trunc(std::min(m.box[2], static_cast<float>(right)));
    int32_t j0 = SpriteCollision_Trunc(std::max(m.box[1], static_cast<float>(top)));
    int32_t j1 = SpriteCollision_Trunc(std::min(m.box[3], static_cast<float>(bottom)));
    s.Narrow(i0, i1, j0, j1);
    for (int32_t j = j0; j <= j1; ++j)
        for (int32_t i = i0; i <= i1; ++i) {
            const float u = (i - cx) / hx, v = (j - cy) / hy;
            if (u * u + v * v > 1) continue;
            if (s.At(static_cast<float>(i), static_cast<float>(j))) return true;
        }
    return false;
}

bool CSprite::CollisionLine(const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const uint8_t* mask = GetMaskData(m.frame);
    if (mask == nullptr) return true;
    if (m_frameCount <= 0 || SpriteCollision_ZeroScale(m)) return false;
    if (x1 == x2 || y1 == y2) return CollisionRectangle(m, x1, std::min(y1, y2), x2, std::max(y1, y2));
    const SpriteShapeSampler s(*this, m, mask, true);
    const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
    const float fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
    if (std::abs(int64_t{x2} - x1) < std::abs(int64_t{y2} - y1)) {
        const bool firstLower = fy1 < fy2;
        const float lx = firstLower ? fx1 : fx2, ly = firstLower ? fy1 : fy2;
        const float uy = firstLower ? fy2 : fy1;
        const float slope = (fx2 - fx1) / (fy2 - fy1);
        int32_t i0 = SpriteCollision_Trunc(std::max(m.box[1], ly)), i1 = SpriteCollision_Trunc(std::min(m.box[3], uy));
        int32_t unused0 = 0, unused1 = 0;
        s.Narrow(unused0, unused1, i0, i1);
        for (int32_t i = i0; i <= i1; ++i)
            if (s.At(lx + (static_cast<float>(i) - ly) * slope, static_cast<float>(i))) return true;
        return false;
    }
    const float slope = (fy2 - fy1) / (fx2 - fx1);
    const float lx = std::min(fx1, fx2), ux = std::max(fx1, fx2);
    const float ly = fx1 < fx2 ? fy1 : fy2;
    int32_t i0 = SpriteCollision_Trunc(std::max(m.box[0], lx)), i1 = SpriteCollision_Trunc(std::min(m.box[2], ux));
    int32_t unused0 = 0, unused1 = 0;
    s.Narrow(i0, i1, unused0, unused1);
    for (int32_t i = i0; i <= i1; ++i)
        if (s.At(static_cast<float>(i), ly + (static_cast<float>(i) - lx) * slope)) return true;
    return false;
}
