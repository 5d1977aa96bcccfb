#include "objects/Geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "core/VM_Trunc.h"
#include "data/Header.h"
#include "objects/Instance.h"
#include "platform/Profiler.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool (*g_pSpriteGetCollision)(int32_t sprite, CollisionSprite* out) = nullptr;
bool (*g_pSpriteNineSliceBBox)(int32_t sprite, float sx, float sy, float out[4]) = nullptr;
SpriteMaskTests g_SpriteMaskTests;
SkeletonCollisionTests g_SkeletonCollisionTests;

bool Geometry_WholePixel() { return g_GameOptions.inclusiveBoundingBoxes; }

static float Round(float v) { return std::nearbyint(v); }
// Out of the integer range (and not a number) the most negative integer.
static int32_t RoundI(float v) { return VM_Trunc32(std::nearbyint(v)); }
static int32_t TruncI(float v) { return VM_Trunc32(v); }

// How far past the instance's box a shape is followed into the per-pixel
// tests. The mask lies within the box, so an edge beyond this reach meets
// the pixels one at the reach does; the tests are given whole pixels whose
// differences an integer holds, where an edge past the integer range would
// come to them as the most negative integer and miss the mask it covers.
// (Past 2^24 a float holds no odd whole numbers either.)
static constexpr float kMaskReach = 16777216.0f;
// The farthest pixel from the origin the tests are given, for a box that is
// itself that large (a scaled-up frame): the sum or difference of two such
// pixels is still an integer.
static constexpr float kMaskLimit = 536870912.0f;

static float WithinLimit(float v) { return v < -kMaskLimit ? -kMaskLimit : (v > kMaskLimit ? kMaskLimit : v); }

// v held within the reach of [lo, hi] and the limit; a value that is not a
// number stays so.
static float WithinReach(float v, float lo, float hi)
{
    if (v < lo - kMaskReach) return WithinLimit(lo - kMaskReach);
    if (v > hi + kMaskReach) return WithinLimit(hi + kMaskReach);
    return WithinLimit(v);
}

// The segment (a0, b0)-(a1, b1) cut down along its first coordinate to
// [lo, hi]: an end beyond goes to the point of the same line at the edge
// (both ends beyond on one side: both to that edge).
static void ClipSegment(float& a0, float& b0, float& a1, float& b1, float lo, float hi)
{
    const auto side = [lo, hi](float a) { return a < lo ? -1 : (a > hi ? 1 : 0); };
    const int32_t s0 = side(a0), s1 = side(a1);
    if (s0 != 0 && s0 == s1) {
        a0 = a1 = s0 < 0 ? lo : hi;
        return;
    }
    const auto cut = [lo, hi](float& pa, float& pb, float qa, float qb, int32_t s) {
        if (s == 0) return;
        const float edge = s < 0 ? lo : hi;
        pb += (qb - pb) * ((edge - pa) / (qa - pa));
        pa = edge;
    };
    cut(a0, b0, a1, b1, s0);
    cut(a1, b1, a0, b0, s1);
}

// The mask index when set, else the sprite index.
static int32_t CollisionSpriteIndex(const CInstance* inst)
{
    const int32_t mask = inst->m_maskIndex, sprite = inst->m_spriteIndex;
    return mask >= 0 ? mask : sprite;
}

bool Instance_GetCollisionSprite(const CInstance* inst, CollisionSprite* out, int32_t* index)
{
    const int32_t sprite = CollisionSpriteIndex(inst);
    if (index) *index = sprite;
    if (sprite < 0 || g_pSpriteGetCollision == nullptr) return false;
    return g_pSpriteGetCollision(sprite, out);
}

// The frame rectangle relative to the origin, scaled: the unrotated collision
// rectangle of a plain frame around its position.
static void PlainScaledRect(const CollisionSprite& s, float sx, float sy, float out[4])
{
    float L = std::min(s.bboxLeft, s.bboxRight) - static_cast<float>(s.originX);
    float R = std::max(s.bboxLeft, s.bboxRight) - static_cast<float>(s.originX);
    float T = std::min(s.bboxTop, s.bboxBottom) - static_cast<float>(s.originY);
    float B = std::max(s.bboxTop, s.bboxBottom) - static_cast<float>(s.originY);
    out[0] = L * sx;
    out[1] = T * sy;
    out[2] = (R + 1) * sx;
    out[3] = (B + 1) * sy;
}

// The unrotated collision rectangle of the instance around its position (the
// nine-slice bounds when the sprite has them).
static void ScaledFrameRect(const CInstance* inst, const CollisionSprite& s, int32_t index, bool whole, float out[4])
{
    const float sx = inst->m_imageXScale, sy = inst->m_imageYScale;
    if (s.nineSlice && g_pSpriteNineSliceBBox && g_pSpriteNineSliceBBox(index, sx, sy, out)) {
        if (whole) {
            out[2] += 1;
            out[3] += 1;
        }
        return;
    }
    PlainScaledRect(s, sx, sy, out);
}

// The box at (x, y) of the rectangle r turned by a (degrees, not 0).
static void TurnedBox(const float r[4], float x, float y, float a, bool whole, float out[4])
{
    const float l = r[0], t = r[1], rr = r[2], b = r[3];
    const float th = Geometry_Radians(a);
    const float c = std::cos(th), sn = std::sin(th);
    float left = x + std::min(c * l, c * rr) + std::min(sn * t, sn * b);
    float right = x + std::max(c * l, c * rr) + std::max(sn * t, sn * b);
    float top = y + std::min(c * t, c * b) - std::max(sn * l, sn * rr);
    float bottom = y + std::max(c * t, c * b) - std::min(sn * l, sn * rr);
    if (whole) {
        left = Round(left);
        top = Round(top);
        right = Round(right) - 1;
        bottom = Round(bottom) - 1;
    }
    out[0] = left;
    out[1] = top;
    out[2] = right;
    out[3] = bottom;
}

void Geometry_FrameBox(const CollisionSprite& s, float x, float y, float sx, float sy, float a, bool whole,
                       float out[4])
{
    if (a != 0) {
        float r[4];
        PlainScaledRect(s, sx, sy, r);
        TurnedBox(r, x, y, a, whole, out);
        return;
    }
    float left = (s.bboxLeft - static_cast<float>(s.originX)) * sx + x;
    float right = sx * (s.bboxRight - s.bboxLeft + 1) + left;
    float top = (s.bboxTop - static_cast<float>(s.originY)) * sy + y;
    float bottom = sy * (s.bboxBottom - s.bboxTop + 1) + top;
    if (whole) {
        left = Round(left);
        right = Round(right);
        top = Round(top);
        bottom = Round(bottom);
    }
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (whole) {
        right -= 1;
        bottom -= 1;
    }
    out[0] = left;
    out[1] = top;
    out[2] = right;
    out[3] = bottom;
}

void Geometry_UnrotatedFrameBox(const CollisionSprite& s, float x, float y, float sx, float sy, float out[4])
{
#if defined(__SSE2__)
    // Both axes at once: each lane does the general path's operations in its
    // order. The fields are read one by one, as the sprite module writes
    // them: a wider read of narrower stores waits for them to retire. The min
    // and max take the general path's swaps: each keeps its first edge unless
    // the second is smaller (a NaN or an equal pair stays).
    const auto pair = [](float a, float b) { return _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b)); };
    const __m128 lt = pair(s.bboxLeft, s.bboxTop), rb = pair(s.bboxRight, s.bboxBottom);
    const __m128 origin =
        _mm_cvtepi32_ps(_mm_unpacklo_epi32(_mm_cvtsi32_si128(s.originX), _mm_cvtsi32_si128(s.originY)));
    const __m128 scale = pair(sx, sy);
    const __m128 near = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(lt, origin), scale), pair(x, y));
    const __m128 span = _mm_add_ps(_mm_sub_ps(rb, lt), _mm_setr_ps(1, 1, 0, 0));
    const __m128 far = _mm_add_ps(_mm_mul_ps(span, scale), near);
    _mm_storeu_ps(out, _mm_movelh_ps(_mm_min_ps(far, near), _mm_max_ps(near, far)));
#else
    Geometry_FrameBox(s, x, y, sx, sy, 0, false, out);
#endif
}

// Whether any of four coordinates is not a number (a position, scale or
// angle that is none): such a box or shape covers no place.
static bool AnyNaN(float a, float b, float c, float d)
{
    return std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d);
}

// Stores the box and its flags and moves the tree entry when asked. A box
// with an edge that is not a number does not move the entry: in the tree
// it broke the search for others (entries of finite boxes were no longer
// found), and no test meets such a box anyway. The entry moves again once
// the box is a number.
static void SetBox(CInstance* inst, const float box[4], bool precise, bool updateTree)
{
    const float old[4] = {inst->m_bboxLeft, inst->m_bboxTop, inst->m_bboxRight, inst->m_bboxBottom};
    inst->m_bboxLeft = box[0];
    inst->m_bboxTop = box[1];
    inst->m_bboxRight = box[2];
    inst->m_bboxBottom = box[3];
    const uint32_t flags = inst->m_instanceFlags & ~(INSTANCE_BBOX_DIRTY | INSTANCE_PRECISE_BBOX);
    inst->m_instanceFlags = precise ? flags | INSTANCE_PRECISE_BBOX : flags;
    if (updateTree && !AnyNaN(box[0], box[1], box[2], box[3])) [[likely]]
        inst->ReinsertInCollisionTree(old);
}

// The box of every sprite the common case leaves: a skeleton's posed
// polygons, nine-slice bounds, a rotated frame, whole-pixel mode.
[[gnu::noinline]] static void ComputeOtherBox(CInstance* inst, const CollisionSprite& s, bool updateTree)
{
    const int32_t index = CollisionSpriteIndex(inst);
    float box[4];
    if (s.collisionKind == COLLISION_KIND_SKELETON && g_SkeletonCollisionTests.bbox &&
        g_SkeletonCollisionTests.bbox(inst, box)) {
        SetBox(inst, box, false, updateTree);
        return;
    }
    const bool whole = Geometry_WholePixel();
    const float x = inst->m_x, y = inst->m_y;
    const float sx = inst->m_imageXScale, sy = inst->m_imageYScale, a = inst->m_imageAngle;
    float ns[4];
    if (a != 0) {
        float r[4];
        ScaledFrameRect(inst, s, index, whole, r);
        TurnedBox(r, x, y, a, whole, box);
    } else if (s.nineSlice && g_pSpriteNineSliceBBox && g_pSpriteNineSliceBBox(index, sx, sy, ns)) {
        box[0] = x + ns[0];
        box[1] = y + ns[1];
        box[2] = x + ns[2];
        box[3] = y + ns[3];
    } else {
        Geometry_FrameBox(s, x, y, sx, sy, 0, whole, box);
    }
    SetBox(inst, box, s.collisionKind == COLLISION_KIND_PRECISE, updateTree);
}

// v == 0 (either zero; false for a NaN) in one test of its bits.
static bool IsZero(float v) { return (std::bit_cast<uint32_t>(v) & 0x7fffffffu) == 0; }

// The box computation. The common case (a plain unrotated frame outside
// whole-pixel mode, every instance of most games) is kept short: it runs for
// every moved instance each frame.
[[gnu::always_inline]] static inline void ComputeBox(CInstance* inst, bool updateTree)
{
    CollisionSprite s;
    if (!Instance_GetCollisionSprite(inst, &s)) {
        inst->m_bboxLeft = inst->m_bboxRight = inst->m_x;
        inst->m_bboxTop = inst->m_bboxBottom = inst->m_y;
        inst->m_instanceFlags &= ~(INSTANCE_BBOX_DIRTY | INSTANCE_PRECISE_BBOX);
        return;
    }
    if (s.collisionKind == COLLISION_KIND_SKELETON || s.nineSlice || !IsZero(inst->m_imageAngle) ||
        Geometry_WholePixel()) [[unlikely]] {
        ComputeOtherBox(inst, s, updateTree);
        return;
    }
    float box[4];
    Geometry_UnrotatedFrameBox(s, inst->m_x, inst->m_y, inst->m_imageXScale, inst->m_imageYScale, box);
    SetBox(inst, box, s.collisionKind == COLLISION_KIND_PRECISE, updateTree);
}

void Compute_BoundingBox(CInstance* inst, bool updateTree)
{
    // The profiler's bracket only while it samples (the bracket's own test),
    // which keeps the common case free of its saved state.
    if (g_ProfilerSampling) [[unlikely]] {
        PROFILER_SCOPE(Compute_BoundingBox);
        ComputeBox(inst, updateTree);
        return;
    }
    ComputeBox(inst, updateTree);
}

// Whether the box comes from a skeleton's posed bounds (the collision sprite
// collides by skeleton): such a box follows the frame, which the animation
// moves without marking the box out of date.
static bool BoxFromSkeleton(const CInstance* inst)
{
    if (inst->m_skeleton == nullptr && inst->m_maskSkeleton == nullptr) return false;
    CollisionSprite s;
    return g_SkeletonCollisionTests.bbox && Instance_GetCollisionSprite(inst, &s) &&
           s.collisionKind == COLLISION_KIND_SKELETON;
}

CInstance* g_GeometryPlacedInstance = nullptr;

void CInstance::EnsureBoundingBox(bool updateTree)
{
    // A skeleton's box is taken again from its pose at the frame now (the
    // pose is kept while the frame and transform stay, so this is its bounds
    // read once more).
    if ((m_instanceFlags & INSTANCE_BBOX_DIRTY) || (BoxFromSkeleton(this) && this != g_GeometryPlacedInstance))
        Compute_BoundingBox(this, updateTree);
}

void CInstance::ComputeRotatedBox(RotatedBox& out) const
{
    CollisionSprite s;
    int32_t index = -1;
    float r[4] = {0, 0, 0, 0};
    if (Instance_GetCollisionSprite(this, &s, &index)) ScaledFrameRect(this, s, index, Geometry_WholePixel(), r);
    const float l = r[0], t = r[1], rr = r[2], b = r[3];
    const float th = Geometry_Radians(-m_imageAngle);
    const float c = std::cos(th), sn = std::sin(th);
    const float cx = m_x - 0.5f, cy = m_y - 0.5f;
    out.x[0] = cx + c * l - sn * t;
    out.y[0] = cy + c * t + sn * l;
    out.x[1] = cx + c * rr - sn * t;
    out.y[1] = cy + c * t + sn * rr;
    out.x[2] = cx + c * rr - sn * b;
    out.y[2] = cy + c * b + sn * rr;
    out.x[3] = cx + c * l - sn * b;
    out.y[3] = cy + c * b + sn * l;
}

// ---------------------------------------------------------------------------
// Separating axes

namespace {

struct Axis {
    float x, y;
};

Axis EdgeNormal(float dx, float dy)
{
    float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) return {0, 0};
    return {-dy / len, dx / len};
}

void Project(const RotatedBox& b, Axis a, float& lo, float& hi)
{
    lo = hi = b.x[0] * a.x + b.y[0] * a.y;
    for (int i = 1; i < 4; ++i) {
        float d = b.x[i] * a.x + b.y[i] * a.y;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

bool Separate(float lo1, float hi1, float lo2, float hi2) { return hi1 <= lo2 || hi2 <= lo1; }

// The normal of an edge of no length (a line that is a point, a box scaled to
// nothing) has no direction: it separates nothing, the other axes decide.
bool NoDirection(Axis a) { return a.x == 0 && a.y == 0; }

void BoxAxes(const RotatedBox& b, Axis out[2])
{
    out[0] = EdgeNormal(b.x[1] - b.x[0], b.y[1] - b.y[0]);
    out[1] = EdgeNormal(b.x[2] - b.x[1], b.y[2] - b.y[1]);
}

}  // namespace

RotatedBox RotatedBox::FromRect(float left, float top, float right, float bottom)
{
    return RotatedBox{{left, right, right, left}, {top, top, bottom, bottom}};
}

bool RotatedBox::IntersectsRect(const RotatedBox& other) const
{
    Axis axes[4];
    BoxAxes(*this, axes);
    BoxAxes(other, axes + 2);
    for (const Axis& a : axes) {
        if (NoDirection(a)) continue;
        float lo1, hi1, lo2, hi2;
        Project(*this, a, lo1, hi1);
        Project(other, a, lo2, hi2);
        if (Separate(lo1, hi1, lo2, hi2)) return false;
    }
    return true;
}

bool RotatedBox::IntersectsLine(float x1, float y1, float x2, float y2) const
{
    Axis axes[3];
    BoxAxes(*this, axes);
    axes[2] = EdgeNormal(x2 - x1, y2 - y1);
    for (const Axis& a : axes) {
        if (NoDirection(a)) continue;
        float lo1, hi1;
        Project(*this, a, lo1, hi1);
        float d1 = x1 * a.x + y1 * a.y, d2 = x2 * a.x + y2 * a.y;
        if (Separate(lo1, hi1, std::min(d1, d2), std::max(d1, d2))) return false;
    }
    return true;
}

bool RotatedBox::ContainsPoint(float px, float py) const
{
    Axis axes[2];
    BoxAxes(*this, axes);
    for (const Axis& a : axes) {
        float lo, hi;
        Project(*this, a, lo, hi);
        float d = px * a.x + py * a.y;
        if (!(lo < d && d < hi)) return false;
    }
    return true;
}

bool RotatedBox::IntersectsEllipse(float cx, float cy, float rx, float ry)
{
    const float k = std::fabs(ry / rx);
    for (float& v : x) v *= k;
    cx *= k;
    const float r = std::fabs(ry);
    Axis axes[2];
    BoxAxes(*this, axes);
    for (const Axis& a : axes) {
        if (NoDirection(a)) continue;
        float lo, hi;
        Project(*this, a, lo, hi);
        float c = cx * a.x + cy * a.y;
        if (Separate(lo, hi, c - r, c + r)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Shape tests

static bool IsGone(const CInstance* i) { return (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) != 0; }

// The box tests below are each written as the overlap they need, so that a
// box or shape edge that is not a number fails them: written as their
// rejections, every comparison with it was false and nothing was rejected (a
// shape of no number, or an instance at x = NaN, met everything on the other
// axis).

// The first rejection of the line and ellipse tests: true when the shape's
// box (x1, y1)-(x2, y2) misses the instance's box or the instance is gone.
// right and bottom are the box's far edges as those tests compare them (one
// pixel further in whole-pixel mode, a hair inside otherwise).
static bool MissesBox(const CInstance* i, float x1, float y1, float x2, float y2, float& right, float& bottom)
{
    const float e = Geometry_WholePixel() ? 1.0f : -0.00001f;
    right = i->m_bboxRight + e;
    bottom = i->m_bboxBottom + e;
    if (AnyNaN(x1, y1, x2, y2)) return true;
    return !(std::min(x1, x2) < right && i->m_bboxLeft <= std::max(x1, x2) && std::min(y1, y2) < bottom &&
             i->m_bboxTop <= std::max(y1, y2)) ||
           IsGone(i);
}

// The frame whose mask is tested, as drawing picks the frame it shows: NaN is
// frame 0 and a number past the int32 range keeps its whole value (held as
// int32 it named another frame than the one drawn).
int64_t Geometry_MaskFrame(const CInstance* inst) { return VM_TruncHeld64(inst->m_imageIndex); }

// From the two-point form: the ends' cross product is exact for float ends
// (each product fits a double), where a far end plus the slope times the run
// to x lost the line's place near the origin (from ends at +-1e38 the line y
// = x crossed x = 92 at 0). An end at infinity has no such product: it takes
// the far end plus the slope.
double Geometry_LineYAt(double x1, double y1, double x2, double y2, double x)
{
    const bool finite = std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2);
    const double y = finite ? (y1 * x2 - x1 * y2 + x * (y2 - y1)) / (x2 - x1) : y1 + (x - x1) * (y2 - y1) / (x2 - x1);
    return std::clamp(y, std::min(y1, y2), std::max(y1, y2));
}

static MaskPlacement Placement(CInstance* inst, int32_t sprite, const float* box)
{
    return MaskPlacement{sprite,
                         Geometry_MaskFrame(inst),
                         box,
                         RoundI(inst->m_x),
                         RoundI(inst->m_y),
                         inst->m_imageXScale,
                         inst->m_imageYScale,
                         inst->m_imageAngle,
                         inst->m_x,
                         inst->m_y};
}

// What every shape test does once its box test has passed, in order: the
// collision sprite (none, or no frames: a miss), the rotated box of a rotated
// mask (inRotatedBox false: a miss), then a skeleton mask's own test when the
// skeleton module gave one. Only a precise query tests the skeleton's
// polygons; any other answers from the box, as for every sprite, once the
// pose has a bounding shape (one without covers no place). A value when one
// of them settles the test; none leaves s and frame the sprite for the mask
// test.
template <typename InRotatedBox, typename SkeletonTest, typename... Shape>
static std::optional<bool> SettledBySprite(CInstance* inst, bool precise, CollisionSprite& s, int32_t& frame,
                                           InRotatedBox inRotatedBox, SkeletonTest skeleton, Shape... shape)
{
    if (!Instance_GetCollisionSprite(inst, &s, &frame) || s.frameCount <= 0) return false;
    if (s.collisionKind == COLLISION_KIND_ROTATED) {
        RotatedBox rb;
        inst->ComputeRotatedBox(rb);
        if (!inRotatedBox(rb)) return false;
    }
    if (s.collisionKind == COLLISION_KIND_SKELETON && skeleton) {
        if (precise) return skeleton(inst, shape...);
        float posed[4];
        if (g_SkeletonCollisionTests.bbox && !g_SkeletonCollisionTests.bbox(inst, posed)) return false;
    }
    return std::nullopt;
}

// The per-pixel test of the instance's mask frame; without one the box hit
// stands.
template <typename MaskTest, typename... Shape>
static bool MaskHit(CInstance* inst, int32_t frame, MaskTest test, Shape... shape)
{
    if (test == nullptr) return true;
    const float box[4] = {inst->m_bboxLeft, inst->m_bboxTop, inst->m_bboxRight, inst->m_bboxBottom};
    return test(Placement(inst, frame, box), shape...);
}

bool CInstance::CollisionPoint(float px, float py, bool precise)
{
    EnsureBoundingBox(true);
    const float e = Geometry_WholePixel() ? 1.0f : -0.00001f;
    if (!(m_bboxLeft <= px && px < m_bboxRight + e && m_bboxTop <= py && py < m_bboxBottom + e) || IsGone(this))
        return false;
    CollisionSprite s;
    int32_t index;
    const auto inBox = [&](const RotatedBox& rb) { return rb.ContainsPoint(px, py); };
    if (auto settled = SettledBySprite(this, precise, s, index, inBox, g_SkeletonCollisionTests.point, px, py))
        return *settled;
    if (!precise || s.collisionKind != COLLISION_KIND_PRECISE) return true;
    return MaskHit(this, index, g_SpriteMaskTests.point, RoundI(px), RoundI(py));
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise)
{
    EnsureBoundingBox(true);
    const bool whole = Geometry_WholePixel();
    const float e = whole ? 1.0f : 0.0f;
    if (AnyNaN(x1, y1, x2, y2)) return false;
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (!(minX < m_bboxRight + e && m_bboxLeft <= maxX && minY < m_bboxBottom + e && m_bboxTop <= maxY) ||
        IsGone(this))
        return false;
    CollisionSprite s;
    int32_t index;
    const auto inBox = [&](const RotatedBox& rb) {
        return rb.IntersectsRect(RotatedBox::FromRect(minX, minY, maxX, maxY));
    };
    if (auto settled =
            SettledBySprite(this, precise, s, index, inBox, g_SkeletonCollisionTests.rectangle, x1, y1, x2, y2))
        return *settled;
    if (precise && (m_instanceFlags & INSTANCE_PRECISE_BBOX)) {
        const float l = WithinReach(minX, m_bboxLeft, m_bboxRight), r = WithinReach(maxX, m_bboxLeft, m_bboxRight);
        const float t = WithinReach(minY, m_bboxTop, m_bboxBottom), b = WithinReach(maxY, m_bboxTop, m_bboxBottom);
        if (whole) return MaskHit(this, index, g_SpriteMaskTests.rectangle, RoundI(l), RoundI(t), RoundI(r), RoundI(b));
        return MaskHit(this, index, g_SpriteMaskTests.rectangle, TruncI(l), TruncI(t), TruncI(r), TruncI(b));
    }
    if (whole) return true;
    // The overlap must hold a pixel centre on both axes.
    return std::floor(std::max(minX, m_bboxLeft) + 0.5f) != std::floor(std::min(maxX, m_bboxRight) + 0.5f) &&
           std::floor(std::max(minY, m_bboxTop) + 0.5f) != std::floor(std::min(maxY, m_bboxBottom) + 0.5f);
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise)
{
    EnsureBoundingBox(true);
    float R, Bm;
    if (MissesBox(this, x1, y1, x2, y2, R, Bm)) return false;
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // The cuts are taken in double: for a segment reaching far out of the
    // box, its span or the product of its two spans overflowed a float, and
    // an infinite (or no number of a) y at the box's edge let a segment that
    // passes far above the box meet it, or one through it miss.
    // A level segment stays level: from an end at infinity its cut was 0
    // times infinity over infinity, no number, and the mask test got a
    // segment running off to no place.
    const double dx = double{x2} - x1;
    const bool slopes = dx != 0 && y1 != y2;
    const float sx = x1, sy = y1;
    if (m_bboxLeft > x1) {
        if (slopes) y1 = static_cast<float>(Geometry_LineYAt(sx, sy, x2, y2, m_bboxLeft));
        x1 = m_bboxLeft;
    }
    float yEnd = y2;
    if (R < x2 && slopes) yEnd = static_cast<float>(Geometry_LineYAt(sx, sy, x2, y2, R));
    if ((y1 < m_bboxTop && yEnd < m_bboxTop) || (y1 >= Bm && yEnd >= Bm)) return false;
    CollisionSprite s;
    int32_t index;
    const float xEnd = std::min(R, x2);
    const auto inBox = [&](const RotatedBox& rb) { return rb.IntersectsLine(x1, y1, xEnd, yEnd); };
    if (auto settled =
            SettledBySprite(this, precise, s, index, inBox, g_SkeletonCollisionTests.line, x1, y1, xEnd, yEnd))
        return *settled;
    if (!precise || !(m_instanceFlags & INSTANCE_PRECISE_BBOX)) return true;
    // Across the box's columns already; cut down to its rows' reach as well,
    // and both to the limit.
    float ax = x1, ay = y1, bx = xEnd, by = yEnd;
    ClipSegment(ax, ay, bx, by, -kMaskLimit, kMaskLimit);
    ClipSegment(ay, ax, by, bx, std::max(m_bboxTop - kMaskReach, -kMaskLimit), std::min(Bm + kMaskReach, kMaskLimit));
    return MaskHit(this, index, g_SpriteMaskTests.line, RoundI(ax), RoundI(ay), RoundI(bx), RoundI(by));
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise)
{
    EnsureBoundingBox(true);
    float R, Bm;
    if (MissesBox(this, x1, y1, x2, y2, R, Bm)) return false;
    if (Round(x1) == Round(x2) || Round(y1) == Round(y2)) return CollisionRectangle(x1, y1, x2, y2, precise);
    const float minX = Round(std::min(x1, x2)), maxX = Round(std::max(x1, x2));
    const float minY = Round(std::min(y1, y2)), maxY = Round(std::max(y1, y2));
    const float ecx = (x1 + x2) / 2, ecy = (y1 + y2) / 2;
    // A whole-pixel box's right and bottom name its last pixel: its far
    // corners lie one pixel further. Taken at the last pixel, an ellipse
    // reaching into the box's right or bottom corner pixel missed it, where
    // the same reach into its left or top corner met it.
    const bool whole = Geometry_WholePixel();
    const float farX = whole ? m_bboxRight + 1 : m_bboxRight, farY = whole ? m_bboxBottom + 1 : m_bboxBottom;
    const bool outsideX = ecx < m_bboxLeft || ecx > farX;
    const bool outsideY = ecy < m_bboxTop || ecy > farY;
    if (outsideX && outsideY) {
        const double cx = (static_cast<double>(maxX) + minX) / 2, cy = (static_cast<double>(maxY) + minY) / 2;
        const double rx = (static_cast<double>(maxX) - minX) / 2, ry = (static_cast<double>(maxY) - minY) / 2;
        const float cxs[2] = {m_bboxLeft, farX}, cys[2] = {m_bboxTop, farY};
        bool inside = false;
        for (float px : cxs)
            for (float py : cys) {
                double u = (px - cx) / rx, v = (py - cy) / ry;
                if (u * u + v * v <= 1.0) inside = true;
            }
        if (!inside) return false;
    }
    CollisionSprite s;
    int32_t index;
    const auto inBox = [&](RotatedBox& rb) {
        return rb.IntersectsEllipse(ecx, ecy, std::fabs(x1 - x2) / 2, std::fabs(y2 - y1) / 2);
    };
    if (auto settled = SettledBySprite(this, precise, s, index, inBox, g_SkeletonCollisionTests.ellipse,
                                       std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)))
        return *settled;
    if (!precise || !(m_instanceFlags & INSTANCE_PRECISE_BBOX)) return true;
    return MaskHit(this, index, g_SpriteMaskTests.ellipse, TruncI(WithinReach(minX, m_bboxLeft, m_bboxRight)),
                   TruncI(WithinReach(minY, m_bboxTop, m_bboxBottom)), TruncI(WithinReach(maxX, m_bboxLeft, m_bboxRight)),
                   TruncI(WithinReach(maxY, m_bboxTop, m_bboxBottom)));
}

bool Collision_Instance(CInstance* a, CInstance* b, bool recomputeBoxes)
{
    PROFILER_SCOPE(Collision_Instance);
    if (a == b || IsGone(a) || IsGone(b)) return false;
    if (recomputeBoxes) {
        b->EnsureBoundingBox(true);
        a->EnsureBoundingBox(true);
    }
    const bool whole = Geometry_WholePixel();
    const float e = whole ? 1.0f : 0.0f;
    if (!(b->m_bboxLeft < a->m_bboxRight + e && a->m_bboxLeft < b->m_bboxRight + e &&
          b->m_bboxTop < a->m_bboxBottom + e && a->m_bboxTop < b->m_bboxBottom + e))
        return false;
    CollisionSprite sa, sb;
    int32_t ia, ib;
    if (!Instance_GetCollisionSprite(a, &sa, &ia) || sa.frameCount <= 0) return false;
    if (!Instance_GetCollisionSprite(b, &sb, &ib) || sb.frameCount <= 0) return false;
    const bool skelA = sa.collisionKind == COLLISION_KIND_SKELETON && g_SkeletonCollisionTests.sprite;
    const bool skelB = sb.collisionKind == COLLISION_KIND_SKELETON && g_SkeletonCollisionTests.sprite;
    if (skelA && skelB && g_SkeletonCollisionTests.skeleton) return g_SkeletonCollisionTests.skeleton(a, b);
    if (skelA) return g_SkeletonCollisionTests.sprite(a, b);
    if (skelB) return g_SkeletonCollisionTests.sprite(b, a);
    const bool anyPrecise = sa.collisionKind == COLLISION_KIND_PRECISE || sb.collisionKind == COLLISION_KIND_PRECISE;
    const bool anyRotated = sa.collisionKind == COLLISION_KIND_ROTATED || sb.collisionKind == COLLISION_KIND_ROTATED;
    if (anyRotated || (anyPrecise && (a->m_imageAngle != 0 || b->m_imageAngle != 0))) {
        RotatedBox ra, rb;
        a->ComputeRotatedBox(ra);
        b->ComputeRotatedBox(rb);
        if (!ra.IntersectsRect(rb)) return false;
    }
    if (anyPrecise) {
        auto test = whole ? g_SpriteMaskTests.spriteAlt : g_SpriteMaskTests.sprite;
        if (test == nullptr) return true;
        const float boxA[4] = {a->m_bboxLeft, a->m_bboxTop, a->m_bboxRight, a->m_bboxBottom};
        const float boxB[4] = {b->m_bboxLeft, b->m_bboxTop, b->m_bboxRight, b->m_bboxBottom};
        return test(Placement(a, ia, boxA), Placement(b, ib, boxB));
    }
    if (whole) return true;
    return std::floor(std::max(a->m_bboxLeft, b->m_bboxLeft) + 0.49999f) !=
               std::floor(std::min(a->m_bboxRight, b->m_bboxRight) + 0.5f) &&
           std::floor(std::max(a->m_bboxTop, b->m_bboxTop) + 0.49999f) !=
               std::floor(std::min(a->m_bboxBottom, b->m_bboxBottom) + 0.5f);
}
