// Precise tests against a plain per-sample model of their rules, over random
// masks, origins, boxes (inside and outside the frame), scales (negative and
// fractional) and angles: the narrowing of the scans must never lose a hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/Conversions.h"
#include "objects/Geometry.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

// Answers each collision query a second time by looking at one sample after another, and counts a
// mismatch wherever the CSprite methods answer differently. The struct ties a sprite to one
// placement and maps room points back into mask pixels. The free functions walk the overlap of the
// boxes, or of a box and a shape, and ask the struct about each point until one hits. The test
// builds six sprites, then draws two placements and some shapes per trial and compares five
// queries. Scales of zero must be turned away before any mapping, since the mapping divides by
// them.
struct Check31PrecRef {
    const CSprite& s;
    const MaskPlacement& m;
    const uint8_t* mask;
    Check31PrecRef(const CSprite& sp, const MaskPlacement& p) : s(sp), m(p), mask(sp.GetMaskData(p.frame)) {}
    // Pixels outside the frame count as clear, so callers may pass any mapped position. The range
    // check comes before the narrowing to 32 bits, which therefore cannot change the value.
    bool Bit(int64_t x, int64_t y) const
    {
        if (x < 0 || y < 0 || x >= s.m_width || y >= s.m_height) return false;
        return s.TestMaskBit(int32_t(x), int32_t(y), mask);
    }
    // Undoes the placement: turns the offset back by the angle, divides by the scale, then adds
    // the origin. With angle 90, xscale 2 and x origin 3, the offset (0, -2) gives sn = -1 and c =
    // 0, so fx = 2 / 2 + 3 = 4.
    void Map(bool rotated, float dx, float dy, float& fx, float& fy) const
    {
        if (rotated) {
            const float a = -m.angle * 3.1415927f / 180.0f, sn = std::sin(a), c = std::cos(a);
            fx = (dy * sn + dx * c) / m.xscale + float(s.m_xOrigin);
            fy = (dy * c - dx * sn) / m.yscale + float(s.m_yOrigin);
        } else {
            fx = dx / m.xscale + float(s.m_xOrigin);
            fy = dy / m.yscale + float(s.m_yOrigin);
        }
    }
    // Instance-against-instance, default mode.
    bool Counts(float X, float Y) const
    {
        const double eps = g_CompareEpsilon;
        const bool rotated = m.angle < -eps || m.angle > eps;
        float fx, fy;
        Map(rotated, X - m.exactX, Y - m.exactY, fx, fy);
        // The box's right and bottom are inclusive, so one is added to make half-open ranges: a
        // box of 2 to 5 takes 2 <= fx < 6.
        float l = s.m_bboxLeft, t = s.m_bboxTop, r = s.m_bboxRight + 1, b = s.m_bboxBottom + 1;
        // Only kind 1 is held to the frame: on a sprite 8 wide, a box of -2 to 9 becomes the range
        // 0 to 8. Other kinds keep the parts of their box outside the frame.
        if (s.m_collisionKind == 1) {
            l = std::clamp(l, 0.0f, float(s.m_width));
            r = std::clamp(r, 0.0f, float(s.m_width));
            t = std::clamp(t, 0.0f, float(s.m_height));
            b = std::clamp(b, 0.0f, float(s.m_height));
        }
        // Written as a negated conjunction so that a NaN coordinate is also rejected.
        if (!(fx >= l && fx < r && fy >= t && fy < b)) return false;
        if (mask == nullptr) return true;
        return Bit(int64_t(std::trunc(fx)), int64_t(std::trunc(fy)));
    }
    // The shape tests' pixel under a whole-number point.
    bool At(float X, float Y, bool forceMapping) const
    {
        // The line test forces the mapping because one of its coordinates is usually fractional,
        // and the shortcut would cut that fraction off.
        const bool unit = !forceMapping && m.xscale == 1 && m.yscale == 1 && std::fabs(m.angle) < 0.0001f;
        if (unit) return Bit(int64_t(X) - m.x + s.m_xOrigin, int64_t(Y) - m.y + s.m_yOrigin);
        float fx, fy;
        // The half pixel samples the centre: at scale 1 and angle 0, X = 12 with m.x = 10 gives
        // 2.5, which floors to the same column as the shortcut. A fractional X of 12.6 gives 3.1
        // and so goes to the nearer column.
        Map(true, X - (float(m.x) - 0.5f), Y - (float(m.y) - 0.5f), fx, fy);
        // Floor keeps -0.4 outside the frame as -1; truncation would turn it into column 0.
        return Bit(int64_t(std::floor(fx)), int64_t(std::floor(fy)));
    }
};

bool Check31PrecRefSprite(const MaskPlacement& a, const CSprite& sa, const MaskPlacement& b, const CSprite& sb)
{
    if (a.xscale == 0 || a.yscale == 0 || b.xscale == 0 || b.yscale == 0) return false;
    const Check31PrecRef ra(sa, a), rb(sb, b);
    const float l = std::max(a.box[0], b.box[0]), r = std::min(a.box[2], b.box[2]);
    const float t = std::max(a.box[1], b.box[1]), bo = std::min(a.box[3], b.box[3]);
    // Samples sit at pixel centres, with the overlap widened to whole pixels: from 10.2 to 12.3
    // the rows tried are 10.5, 11.5 and 12.5.
    for (float Y = std::floor(t) + 0.5f; Y < std::ceil(bo); Y += 1)
        for (float X = std::floor(l) + 0.5f; X < std::ceil(r); X += 1)
            if (ra.Counts(X, Y) && rb.Counts(X, Y)) return true;
    return false;
}

// Instance-against-instance in whole pixels (the collision-mode option on).
bool Check31PrecRefAlt(const MaskPlacement& a, const CSprite& sa, const MaskPlacement& b, const CSprite& sb)
{
    if (sa.m_frameCount <= 0 || sb.m_frameCount <= 0) return false;
    if (a.xscale == 0 || a.yscale == 0 || b.xscale == 0 || b.yscale == 0) return false;
    const double eps = g_CompareEpsilon;
    auto one = [&](float v) { return v >= 1 - eps && v <= 1 + eps; };
    auto turned = [&](float v) { return v < -eps || v > eps; };
    // The shortcut needs both placements unscaled and unturned; if either is not, both go through
    // the mapping below.
    const bool unit =
        one(a.xscale) && one(a.yscale) && one(b.xscale) && one(b.yscale) && !turned(a.angle) && !turned(b.angle);
    auto counts = [&](const MaskPlacement& m, const CSprite& s, int32_t i, int32_t k) {
        const Check31PrecRef ref(s, m);
        if (unit) return ref.Bit(int64_t(i) + s.m_xOrigin - m.x, int64_t(k) + s.m_yOrigin - m.y);
        // A mirrored axis starts one pixel lower, so that the origin's pixel lies on the other
        // side of the position. With exactX = 10 and xscale = -1, x0 is 9: i = 9 maps to the
        // origin column and i = 8 to the one after it.
        const float x0 = m.xscale < 0 ? m.exactX - 1 : m.exactX, y0 = m.yscale < 0 ? m.exactY - 1 : m.exactY;
        const float dx = float(i) - x0, dy = float(k) - y0;
        float fx, fy;
        if (turned(m.angle)) {
            const float an = -m.angle * 3.1415927f / 180.0f, sn = std::sin(an), c = std::cos(an);
            // Multiplying by the reciprocal can round differently from the division in Map, enough
            // to move a sample over a pixel edge, so the two forms are not interchangeable.
            fx = (dy * sn + dx * c) * (1 / m.xscale) + float(s.m_xOrigin);
            fy = (dy * c - dx * sn) * (1 / m.yscale) + float(s.m_yOrigin);
            // Only the turned case checks the range before truncating. There -0.3 is a miss, while
            // in the unturned case below it truncates to column 0 and is tested.
            if (!(fx >= 0 && fy >= 0 && fx < float(s.m_width) && fy < float(s.m_height))) return false;
        } else {
            fx = dx * (1 / m.xscale) + float(s.m_xOrigin);
            fy = dy * (1 / m.yscale) + float(s.m_yOrigin);
        }
        return ref.Bit(int64_t(std::trunc(fx)), int64_t(std::trunc(fy)));
    };
    // Both ends are truncated to whole pixels and included, unlike the centre samples of the
    // default mode.
    for (int32_t k = int32_t(std::max(a.box[1], b.box[1])); k <= int32_t(std::min(a.box[3], b.box[3])); ++k)
        for (int32_t i = int32_t(std::max(a.box[0], b.box[0])); i <= int32_t(std::min(a.box[2], b.box[2])); ++i)
            if (counts(a, sa, i, k) && counts(b, sb, i, k)) return true;
    return false;
}

bool Check31PrecRefRect(const MaskPlacement& m, const CSprite& s, int32_t l, int32_t t, int32_t r, int32_t b)
{
    const Check31PrecRef ref(s, m);
    // Without a mask the answer is true before the scale or the box is looked at, so this check
    // has to stay ahead of the one for zero scale.
    if (ref.mask == nullptr) return true;
    if (m.xscale == 0 || m.yscale == 0) return false;
    for (int32_t j = int32_t(std::max(m.box[1], float(t))); j <= int32_t(std::min(m.box[3], float(b))); ++j)
        for (int32_t i = int32_t(std::max(m.box[0], float(l))); i <= int32_t(std::min(m.box[2], float(r))); ++i)
            if (ref.At(float(i), float(j), false)) return true;
    return false;
}

bool Check31PrecRefEllipse(const MaskPlacement& m, const CSprite& s, int32_t l, int32_t t, int32_t r, int32_t b)
{
    const Check31PrecRef ref(s, m);
    if (ref.mask == nullptr) return true;
    if (m.xscale == 0 || m.yscale == 0) return false;
    // The half axes are divisors below, so the caller must pass r > l and b > t. For l = 3 and r =
    // 8 the centre is 5.5 and the half axis 2.5, which puts i = 3 at u = -1, on the rim; rim
    // points count.
    const float cx = float(l + r) / 2, cy = float(t + b) / 2, hx = float(r - l) / 2, hy = float(b - t) / 2;
    for (int32_t j = int32_t(std::max(m.box[1], float(t))); j <= int32_t(std::min(m.box[3], float(b))); ++j)
        for (int32_t i = int32_t(std::max(m.box[0], float(l))); i <= int32_t(std::min(m.box[2], float(r))); ++i) {
            const float u = (i - cx) / hx, v = (j - cy) / hy;
            if (u * u + v * v > 1) continue;
            if (ref.At(float(i), float(j), false)) return true;
        }
    return false;
}

bool Check31PrecRefLine(const MaskPlacement& m, const CSprite& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const Check31PrecRef ref(s, m);
    if (ref.mask == nullptr) return true;
    if (m.xscale == 0 || m.yscale == 0) return false;
    // Upright and level lines are rectangles one pixel thick. The x ends are passed on unsorted,
    // so x1 must not exceed x2, which the test's choice of x2 ensures.
    if (x1 == x2 || y1 == y2) return Check31PrecRefRect(m, s, x1, std::min(y1, y2), x2, std::max(y1, y2));
    const float fx1 = float(x1), fy1 = float(y1), fx2 = float(x2), fy2 = float(y2);
    // Steps along the longer axis, so that the line leaves no gaps: from (0, 0) to (2, 10) this
    // tries 11 rows, where columns would give 3 samples. Exact diagonals go by columns.
    if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
        // lx is the x at the upper end, whichever end was given first. From (10, 20) to (14, 10),
        // ly = 10, lx = 14 and the slope is -0.4, so row 15 is sampled at x = 12.
        const float ly = std::min(fy1, fy2), uy = std::max(fy1, fy2), lx = fy1 < fy2 ? fx1 : fx2;
        const float slope = (fx2 - fx1) / (fy2 - fy1);
        for (int32_t i = int32_t(std::max(m.box[1], ly)); i <= int32_t(std::min(m.box[3], uy)); ++i)
            if (ref.At(lx + (float(i) - ly) * slope, float(i), true)) return true;
        return false;
    }
    const float lx = std::min(fx1, fx2), ux = std::max(fx1, fx2), ly = fx1 < fx2 ? fy1 : fy2;
    const float slope = (fy2 - fy1) / (fx2 - fx1);
    for (int32_t i = int32_t(std::max(m.box[0], lx)); i <= int32_t(std::min(m.box[2], ux)); ++i)
        if (ref.At(float(i), ly + (float(i) - lx) * slope, true)) return true;
    return false;
}

struct Check31PrecReference : testing::Test {
    void TearDown() override { Sprite_Init(); }
};

TEST_F(Check31PrecReference, NarrowedScansAgreeWithEverySample)
{
    // The fixed seed repeats the same sequence, so a trial number in a failure can be run again.
    // Adding, removing or reordering a pick changes every case after it.
    std::mt19937 rng(31);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    // 1 and 0 are listed twice so that unscaled and unturned placements come up more often. The
    // angle 0.00005 lies under the 0.0001 limit in At, which treats it as unturned.
    const float scales[] = {1, 1, -1, 2, 0.5f, -1.5f, 3, -0.25f};
    const float angles[] = {0, 0, 0.00005f, 30, 90, 180, 271, -45};
    std::vector<int32_t> ids;
    for (int k = 0; k < 6; ++k) {
        const int32_t w = pick(1, 12), h = pick(1, 12);
        std::vector<SpriteBitmap> frames;
        SpriteBitmap b(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (pick(0, 2) == 0) b.At(x, y) = 0xFF000000u;
        frames.push_back(std::move(b));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), pick(-3, w + 3), pick(-3, h + 3));
        // A box reaching past the frame on some sides, as sprite_set_bbox may set it.
        s->m_bboxLeft = float(pick(-4, w)) + (pick(0, 1) ? 0.5f : 0);
        s->m_bboxTop = float(pick(-4, h));
        // Right and bottom are built from left and top, so the box is never inverted, though it
        // may lie partly or wholly outside the frame.
        s->m_bboxRight = s->m_bboxLeft + float(pick(0, w + 4));
        s->m_bboxBottom = s->m_bboxTop + float(pick(0, h + 4)) + (pick(0, 1) ? 0.25f : 0);
        // Some are box sprites: no mask, their box not held to the frame.
        if (k >= 4) {
            s->m_collisionKind = 0;
            s->FreeMasks();
        }
        ids.push_back(Sprite_Add(s));
    }
    int mismatches = 0, hits = 0;
    for (int trial = 0; trial < 4000 && mismatches < 10; ++trial) {
        MaskPlacement p[2];
        float boxes[2][4];
        for (int k = 0; k < 2; ++k) {
            const float x = float(pick(30, 40)) + (pick(0, 2) == 0 ? 0.5f : pick(0, 1) ? 0.3f : 0);
            const float y = float(pick(30, 40)) + (pick(0, 2) == 0 ? 0.75f : 0);
            // The boxes are drawn around the position without regard to the sprite's real extent,
            // so they may cut through it. The model and the tested code get the same box, so they
            // must still agree.
            boxes[k][0] = x - float(pick(0, 40));
            boxes[k][1] = y - float(pick(0, 40));
            boxes[k][2] = x + float(pick(0, 40));
            boxes[k][3] = y + float(pick(0, 40));
            const int32_t id = ids[size_t(pick(0, int32_t(ids.size()) - 1))];
            // The whole position is rounded while the exact one keeps its fraction; with the
            // default rounding mode, 30.5 gives 30 and 31.5 gives 32. The model reads the whole
            // one for shapes and unit placements, and the exact one elsewhere.
            p[k] = MaskPlacement{id,
                                 0,
                                 boxes[k],
                                 int32_t(std::nearbyint(x)),
                                 int32_t(std::nearbyint(y)),
                                 scales[pick(0, 7)],
                                 scales[pick(0, 7)],
                                 angles[pick(0, 7)],
                                 x,
                                 y};
        }
        CSprite& a = *Sprite_Data(p[0].sprite);
        CSprite& b = *Sprite_Data(p[1].sprite);
        const bool want = Check31PrecRefSprite(p[0], a, p[1], b);
        // Counts the model's own hits in the default instance test, for the check after the loop.
        hits += want;
        if (a.CollisionSprite(p[0], &b, p[1]) != want) {
            ++mismatches;
            ADD_FAILURE() << "sprite trial " << trial << " want " << want;
        }
        const bool alt = Check31PrecRefAlt(p[0], a, p[1], b);
        if (a.CollisionSpriteAlt(p[0], &b, p[1]) != alt) {
            ++mismatches;
            ADD_FAILURE() << "alt trial " << trial << " want " << alt;
        }
        const int32_t l = pick(0, 80), t = pick(0, 80), r = l + pick(0, 20), bo = t + pick(0, 20);
        if (a.CollisionRectangle(p[0], l, t, r, bo) != Check31PrecRefRect(p[0], a, l, t, r, bo)) {
            ++mismatches;
            ADD_FAILURE() << "rect trial " << trial;
        }
        // Flat boxes are left out because the model would divide by a half axis of zero.
        if (r > l && bo > t && a.CollisionEllipse(p[0], l, t, r, bo) != Check31PrecRefEllipse(p[0], a, l, t, r, bo)) {
            ++mismatches;
            ADD_FAILURE() << "ellipse trial " << trial;
        }
        // x2 is never left of l, while y2 may fall above or below t, so lines slope both ways and
        // are sometimes upright.
        const int32_t x2 = l + pick(0, 30), y2 = pick(0, 80);
        if (a.CollisionLine(p[0], l, t, x2, y2) != Check31PrecRefLine(p[0], a, l, t, x2, y2)) {
            ++mismatches;
            ADD_FAILURE() << "line trial " << trial << " " << l << "," << t << " " << x2 << "," << y2;
        }
    }
    // Agreement alone would prove little if nearly every answer were false, so a fair number of
    // real hits is required too.
    EXPECT_GT(hits, 100);
}

}  // namespace
