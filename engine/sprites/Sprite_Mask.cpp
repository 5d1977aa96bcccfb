// Collision masks of a sprite: stored in the data file or built at run time
// from the frame bitmaps for the four shapes, the bit test, and the two shape
// tests against a tile rectangle.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "sprites/Sprite_Class.h"
#include "platform/Profiler.h"

namespace {

// The whole pixels from trunc(lo) to trunc(hi) that lie in [0, size): first
// and last, first > last when none do.
void SpriteMask_Span(float lo, float hi, int32_t size, int32_t& first, int32_t& last)
{
    // Clamped while still floats, because converting a float outside the int range is undefined.
    // The limits differ so that a span off the frame comes out empty: for size 10, 12 to 15 gives
    // first 10 and last 9, and -5 to -2 gives first 0 and last -1.
    first = static_cast<int32_t>(std::clamp(std::trunc(lo), 0.0f, static_cast<float>(size)));
    last = static_cast<int32_t>(std::clamp(std::trunc(hi), -1.0f, static_cast<float>(size - 1)));
}

}  // namespace

size_t CSprite::MaskBytes() const
{
    // Tested before the casts, which would turn a negative size into a huge one.
    if (m_width <= 0 || m_height <= 0) return 0;
    return static_cast<size_t>(MaskRowBytes()) * static_cast<size_t>(m_height);
}

// Masks built at run time win over those of the data file. The result points into the sprite's
// storage or the file data, so it must not be kept across a rebuild.
const uint8_t* CSprite::GetMaskData(int64_t frame) const
{
    if (m_masksBuilt && !m_builtMasks.empty()) {
        int64_t i = 0;
        if (m_maskPerFrame) {
            const int64_t n = static_cast<int64_t>(m_builtMasks.size());
            i = frame % n;
            // The remainder keeps the frame's sign, so negative frames are lifted back into range:
            // with 4 masks, frame -1 gives -1 + 4 = 3, and frame 5 gives 1.
            if (i < 0) i += n;
        }
        // A mask of no pixels (a vector sprite's masks may be 0 wide or
        // high) is still a mask, with nothing set: null would mean "no mask",
        // every pixel of the box counting.
        static const uint8_t kNoPixels[1] = {0};
        const std::vector<uint8_t>& mask = m_builtMasks[static_cast<size_t>(i)];
        return mask.empty() ? kNoPixels : mask.data();
    }
    if (m_fileMasks != nullptr && m_fileMaskCount > 0) {
        if (!m_maskPerFrame) return m_fileMasks;
        int64_t i = frame % m_fileMaskCount;
        if (i < 0) i += m_fileMaskCount;
        // The file's masks lie back to back, MaskBytes() apart.
        return m_fileMasks + static_cast<size_t>(i) * MaskBytes();
    }
    return nullptr;
}

bool CSprite::TestMaskBit(int32_t x, int32_t y, const uint8_t* mask) const
{
    if (mask == nullptr) return true;
    // The leftmost pixel is a byte's highest bit: x = 10 is byte 1 of its row, bit 0x80 >> 2 =
    // 0x20. Nothing checks x and y here, so the caller must keep them on the frame.
    return (mask[static_cast<size_t>(y) * MaskRowBytes() + (x >> 3)] & (0x80 >> (x & 7))) != 0;
}

void CSprite::FreeMasks()
{
    // Drops only masks built at run time; afterwards GetMaskData falls back on the data file's, if
    // the sprite still has them.
    if (!m_masksBuilt) return;
    m_builtMasks.clear();
    m_masksBuilt = false;
}

void CSprite::ForgetFileMasks()
{
    // The pointer is dropped and nothing is freed. Masks count as one per frame again, because
    // GetMaskData reads that flag for built masks too and would otherwise answer mask 0 for every
    // frame.
    m_fileMasks = nullptr;
    m_fileMaskCount = 0;
    m_maskPerFrame = true;
}

// Writes one frame's mask from scratch into `mask`, which must hold MaskBytes() bytes, then adds
// the bits of `other` when given. A precise shape without a bitmap sets no bits of its own.
void CSprite::BuildFrameMask(const uint8_t* other, uint8_t* mask, const SpriteBitmap* bitmap, int32_t shape) const
{
    const size_t bytes = MaskBytes();
    if (bytes == 0) return;  // a frame of no pixels has a mask of no bytes (and no storage)
    const int32_t stride = MaskRowBytes();
    memset(mask, 0, bytes);
    if (shape == MASK_SHAPE_PRECISE && bitmap != nullptr) {
        // Only the area that frame and bitmap share is read; the rest of the mask stays clear.
        // Alpha of 1 already counts as solid.
        const int32_t w = std::min(m_width, bitmap->width), h = std::min(m_height, bitmap->height);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (bitmap->Alpha(x, y) != 0) mask[static_cast<size_t>(y) * stride + (x >> 3)] |= 0x80 >> (x & 7);
    } else if (shape == MASK_SHAPE_ELLIPSE || shape == MASK_SHAPE_DIAMOND) {
        // The half pixel makes the radius reach the outer edge of the border pixels, not just
        // their centres. A box from 0 to 9 gives cx = 4.5 and rx = 5, so column 0 lies at u = -0.9
        // and is still inside near the middle rows.
        const float cx = (m_bboxLeft + m_bboxRight) / 2, rx = cx - m_bboxLeft + 0.5f;
        const float cy = (m_bboxTop + m_bboxBottom) / 2, ry = cy - m_bboxTop + 0.5f;
        // A box turned inside out can give a radius of 0 or less; it sets no bits, and the
        // division below is never reached.
        if (rx > 0 && ry > 0) {
            // The box's rows and columns, walked only where they lie on the
            // frame: no bit outside it is set, and a box set by game code may
            // span billions of pixels.
            int32_t i0, i1, j0, j1;
            SpriteMask_Span(m_bboxTop, m_bboxBottom, m_height, i0, i1);
            SpriteMask_Span(m_bboxLeft, m_bboxRight, m_width, j0, j1);
            for (int32_t i = i0; i <= i1; ++i)
                for (int32_t j = j0; j <= j1; ++j) {
                    const float u = (j - cx) / rx, v = (i - cy) / ry;
                    const bool in = shape == MASK_SHAPE_ELLIPSE ? u * u + v * v < 1 : std::fabs(u) + std::fabs(v) < 1;
                    if (in) mask[static_cast<size_t>(i) * stride + (j >> 3)] |= 0x80 >> (j & 7);
                }
        }
    }
    if (other != nullptr)
        for (size_t k = 0; k < bytes; ++k) mask[k] |= other[k];
}

// Sets the box first and then builds the masks, as the ellipse and diamond are shaped from the
// box. A mode other than the three handled here keeps the box as it was.
void CSprite::SetCollisionMask(bool separate, int32_t bboxMode, const SpriteRect& box, int32_t shape,
                               uint32_t tolerance)
{
    if (m_kind != SPRITE_KIND_BITMAP) return;
    // Built masks go even when the next test returns: a sprite drawing from page entries it does
    // not own keeps its box, and its masks then come from the file data, if any.
    FreeMasks();
    if (HasPageEntries() && !m_ownsPageEntries) return;
    m_bboxMode = bboxMode;
    if (bboxMode == BBOX_MODE_FULL) {
        m_bboxLeft = m_bboxTop = 0;
        // The box's edges are pixels inside it, so a sprite 32 wide ends at 31.
        m_bboxRight = static_cast<float>(m_width - 1);
        m_bboxBottom = static_cast<float>(m_height - 1);
    } else if (bboxMode == BBOX_MODE_MANUAL) {
        // Each edge is clamped by itself: on a width of 16, a right edge of 20 becomes 15 and a
        // left edge of -3 becomes 0.
        auto clamp = [](float v, int32_t size) { return v < 0 ? 0.0f : std::min(v, static_cast<float>(size - 1)); };
        m_bboxLeft = clamp(box.left, m_width);
        m_bboxRight = clamp(box.right, m_width);
        m_bboxTop = clamp(box.top, m_height);
        m_bboxBottom = clamp(box.bottom, m_height);
    } else if (bboxMode == BBOX_MODE_AUTOMATIC) {
        // The limits start reversed so that the first frame with pixels sets them. The box ends up
        // covering all frames; if no frame adds anything, r stays below l and the box becomes all
        // zeros.
        float l = FLT_MAX, t = FLT_MAX, r = -FLT_MAX, b = -FLT_MAX;
        // Only the top byte counts: a tolerance of 0x40000000 gives a threshold of 64.
        const uint32_t threshold = tolerance >> 24;
        for (size_t f = 0; f < m_bitmaps.size(); ++f) {
            const SpriteBitmap& bm = m_bitmaps[f];
            int32_t bl, bt, br, bb;
            if (bm.ComputeBBox(bl, bt, br, bb, threshold)) {
                l = std::min(l, static_cast<float>(bl));
                t = std::min(t, static_cast<float>(bt));
                r = std::max(r, static_cast<float>(br));
                b = std::max(b, static_cast<float>(bb));
            }
            // An owned page entry shrinks to the frame's visible pixels, measured from
            // the whole frame's place on its page: the entry may be cropped already
            // (by an earlier mask, or by the loader).
            if (!m_ownsPageEntries || f >= m_ownedEntries.size()) continue;
            TPageEntry& e = m_ownedEntries[f];
            // Measured with threshold 0, so the tolerance affects the collision box alone and not
            // how far the drawn entry is cropped.
            if (bm.ComputeBBox(bl, bt, br, bb, 0)) {
                // Source positions are moved before the targets are overwritten, as they need the
                // old ones. With sourceX 100, targetX 4 and bl 6, the whole frame starts at 96 on
                // the page, so the new sourceX is 102.
                e.sourceX = static_cast<int16_t>(e.sourceX - e.targetX + bl);
                e.sourceY = static_cast<int16_t>(e.sourceY - e.targetY + bt);
                e.targetX = static_cast<int16_t>(bl);
                e.targetY = static_cast<int16_t>(bt);
                e.sourceWidth = e.targetWidth = static_cast<int16_t>(br - bl + 1);
                e.sourceHeight = e.targetHeight = static_cast<int16_t>(bb - bt + 1);
            } else {
                // A frame without visible pixels goes back to its corner on the page, with a
                // target of one pixel.
                e.sourceX = static_cast<int16_t>(e.sourceX - e.targetX);
                e.sourceY = static_cast<int16_t>(e.sourceY - e.targetY);
                e.targetX = e.targetY = 0;
                e.targetWidth = e.targetHeight = 1;
            }
        }
        if (r < l) l = t = r = b = 0;
        m_bboxLeft = l;
        m_bboxTop = t;
        m_bboxRight = r;
        m_bboxBottom = b;
    }
    // For a rectangle the box is enough, so m_masksBuilt stays false.
    if (shape == MASK_SHAPE_RECTANGLE) return;
    const size_t bytes = MaskBytes();
    // A negative frame count would become an enormous size here, hence the max.
    m_builtMasks.assign(static_cast<size_t>(std::max(m_frameCount, 0)), std::vector<uint8_t>(bytes));
    for (size_t i = 0; i < m_builtMasks.size(); ++i) {
        const SpriteBitmap* bm = i < m_bitmaps.size() ? &m_bitmaps[i] : nullptr;
        // Frame 0 is built first, so its finished mask can be handed to later frames when the
        // masks are not separate.
        const uint8_t* joined = (!separate && i > 0) ? m_builtMasks[0].data() : nullptr;
        BuildFrameMask(joined, m_builtMasks[i].data(), bm, shape);
    }
    m_masksBuilt = true;
}

void CSprite::BuildPreciseMasks()
{
    FreeMasks();
    // Each of these cases leaves the sprite without built masks. Past them, a frame that has no
    // bitmap gets a cleared mask, which hits nothing, while a null mask would count every pixel.
    if (m_collisionKind != 1 || !m_transparent || m_frameCount <= 0 || m_kind != SPRITE_KIND_BITMAP ||
        m_bitmaps.empty() || (HasPageEntries() && !m_ownsPageEntries))
        return;
    m_builtMasks.assign(static_cast<size_t>(m_frameCount), std::vector<uint8_t>(MaskBytes()));
    for (size_t i = 0; i < m_builtMasks.size(); ++i)
        BuildFrameMask(nullptr, m_builtMasks[i].data(), i < m_bitmaps.size() ? &m_bitmaps[i] : nullptr,
                       MASK_SHAPE_PRECISE);
    m_masksBuilt = true;
}

void CSprite::BuildVectorMasks(const uint8_t* const* blobs, const uint32_t* lengths, int32_t count)
{
    // Missing input leaves the present masks alone; the later return has dropped them already.
    if (blobs == nullptr || lengths == nullptr) return;
    FreeMasks();
    if (m_collisionKind != 1 || count <= 0) return;
    const size_t bytes = MaskBytes();
    const int32_t stride = MaskRowBytes();
    // Multiplied in 64 bits, since the product of two large sizes may not fit in 32.
    const int64_t pixels = static_cast<int64_t>(std::max(m_width, 0)) * std::max(m_height, 0);
    m_builtMasks.assign(static_cast<size_t>(count), std::vector<uint8_t>(bytes));
    for (int32_t k = 0; k < count; ++k) {
        uint8_t* mask = m_builtMasks[static_cast<size_t>(k)].data();
        int64_t p = 0;
        // Each byte: the value in bit 7 and a run of (bits 0-6) + 1 pixels.
        for (uint32_t at = 0; at < lengths[k] && p < pixels; ++at) {
            const uint8_t run = blobs[k][at];
            // 0x83 sets 3 + 1 = 4 pixels and 0x03 skips 4. The min cuts a run that would pass the
            // last pixel; pixels after the end of a short blob stay clear.
            const int64_t end = std::min(pixels, p + (run & 0x7F) + 1);
            for (; p < end; ++p)
                if (run & 0x80) {
                    // Runs carry on across row ends, so the place comes from the running count: at
                    // width 10, pixel 12 is x = 2, y = 1. A width of 0 makes `pixels` 0, and this
                    // division is not reached.
                    const int32_t x = static_cast<int32_t>(p % m_width), y = static_cast<int32_t>(p / m_width);
                    mask[static_cast<size_t>(y) * stride + (x >> 3)] |= 0x80 >> (x & 7);
                }
        }
    }
    m_masksBuilt = true;
}

bool CSprite::TileCollisionEllipse(const float rect[4][2], float x1, float y1, float x2, float y2)
{
    PROFILER_SCOPE(PreciseCollision);
    // Corner 0 is taken as left and top, corner 2 as right and bottom; the other two are not read.
    const float left = rect[0][0], top = rect[0][1], right = rect[2][0], bottom = rect[2][1];
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, ax = (x2 - x1) / 2, ay = (y2 - y1) / 2;
    // Whole-pixel points in the overlap of the ellipse's box and the rectangle are tested, with
    // the range rounded outwards: a left edge of 9.5 starts at 9. When the two lie apart the range
    // is empty, as with x2 = 10 and a left edge of 12.3, which gives 12 to 10.
    const int32_t xs = static_cast<int32_t>(std::floor(std::max(x1, left)));
    const int32_t xe = static_cast<int32_t>(std::ceil(std::min(x2, right)));
    const int32_t ys = static_cast<int32_t>(std::floor(std::max(y1, top)));
    const int32_t ye = static_cast<int32_t>(std::ceil(std::min(y2, bottom)));
    for (int32_t x = xs; x <= xe; ++x)
        for (int32_t y = ys; y <= ye; ++y) {
            const float u = (x - cx) / ax, v = (y - cy) / ay;
            if (u * u + v * v <= 1) return true;
        }
    return false;
}

bool CSprite::TileCollisionLine(const float rect[4][2], float x1, float y1, float x2, float y2)
{
    const float left = rect[0][0], top = rect[0][1], right = rect[2][0], bottom = rect[2][1];
    // A line of no length is tested as a point, which also keeps the slopes below from dividing by
    // zero. Right and bottom edges are outside, so a point on the edge between two tiles belongs
    // to one of them only.
    if (x1 == x2 && y1 == y2) return left <= x1 && x1 < right && top <= y1 && y1 < bottom;
    // The walk follows the longer axis, so the other coordinate changes by at most one pixel a
    // step and no row or column the line crosses is jumped over.
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        const float slope = (y2 - y1) / (x2 - x1);
        const int32_t first = static_cast<int32_t>(std::floor(std::max(left, x1)));
        const int32_t last = static_cast<int32_t>(std::floor(std::min(right, x2)));
        if (first < left || first >= right) return false;
        // The walk starts at the rectangle, so y is brought forward to that column: from (0, 0) to
        // (10, 5) with a left edge of 4, the slope is 0.5 and y starts at 2.
        float y = y1 + (first - x1) * slope;
        for (int32_t x = first; x <= last; ++x, y += slope)
            if (top <= y && y < bottom) return true;
        return false;
    }
    // The steep walk goes down the rows, so the upper end has to come first.
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        x1 = std::trunc(x1);
        y1 = std::trunc(y1);
    }
    const float slope = (x2 - x1) / (y2 - y1);
    const int32_t first = static_cast<int32_t>(std::floor(std::max(top, y1)));
    const int32_t last = static_cast<int32_t>(std::floor(std::min(bottom, y2)));
    if (first < top || first >= bottom) return false;
    float x = x1 + (first - y1) * slope;
    for (int32_t y = first; y <= last; ++y, x += slope)
        if (left <= x && x < right) return true;
    return false;
}
