/*
 * Turns loose frame images into texture pages, page entries and sprites. Pack_PlaceFrames trims
 * each frame, fills working pages shelf by shelf, adds one entry per frame to the game, and at the
 * end appends the cropped pages. Pack_SpriteFromPlacedFrames trims the frames again for the
 * collision box and builds the masks from the same alpha test, so box, mask and placed rectangle
 * agree on what is visible.
 */
#include "Pack_TexturePlacement.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

struct PlacementRect {
    int32_t x = 0, y = 0, w = 1, h = 1;  // the visible rectangle inside the frame
    bool empty = true;
};

// Tracks the inclusive bounds of the pixels with non-zero alpha: visible columns 3 to 5 give x = 3
// and w = 3. If none is found, rr stays -1 and the default 1 x 1 empty rectangle is returned.
PlacementRect Placement_Trim(const PackFrameImage& f)
{
    PlacementRect r;
    int32_t l = f.width, t = f.height, rr = -1, b = -1;
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x)
            if ((f.pixels[static_cast<size_t>(y) * f.width + x] >> 24) != 0) {
                l = std::min(l, x);
                t = std::min(t, y);
                rr = std::max(rr, x);
                b = std::max(b, y);
            }
    if (rr >= 0) r = PlacementRect{l, t, rr - l + 1, b - t + 1, false};
    return r;
}

}  // namespace

std::vector<uint32_t> Pack_PlaceFrames(PackGame& game, const std::vector<PackFrameImage>& frames, int32_t pageSize,
                                       std::string* error)
{
    std::vector<PlacementRect> trims;
    for (const PackFrameImage& f : frames) trims.push_back(Placement_Trim(f));
    // Tallest first, shelf by shelf.
    std::vector<size_t> order(frames.size());
    std::iota(order.begin(), order.end(), 0);
    // With heights descending, the first frame on a shelf is its tallest and sets the shelf's
    // height. The stable sort keeps frames of equal height in input order, so the layout is
    // repeatable.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return trims[a].h > trims[b].h; });

    std::vector<uint32_t> entries(frames.size(), 0);
    std::vector<std::vector<uint32_t>> pages;
    std::vector<std::pair<int32_t, int32_t>> used;  // the extent of each page in use
    int32_t shelfX = 0, shelfY = 0, shelfH = 0;
    for (size_t k : order) {
        const PlacementRect& r = trims[k];
        // The trimmed size counts, not the frame's: a 2000-wide frame with 10 visible columns
        // still fits a page of 1024.
        if (r.w > pageSize || r.h > pageSize) {
            if (error)
                *error = "a frame of " + std::to_string(r.w) + " x " + std::to_string(r.h) + " does not fit a page";
            return {};
        }
        // An exact fit is allowed: on a 1024 page a width of 24 fits at shelfX 1000, while 25
        // opens a new shelf. This comes before the page test, which needs the new shelf's y.
        if (pages.empty() || shelfX + r.w > pageSize) {
            shelfX = 0;
            shelfY += shelfH;
            shelfH = 0;
        }
        if (pages.empty() || shelfY + r.h > pageSize) {
            pages.emplace_back(static_cast<size_t>(pageSize) * pageSize, 0u);
            used.emplace_back(1, 1);
            shelfX = shelfY = shelfH = 0;
        }
        std::vector<uint32_t>& page = pages.back();
        const PackFrameImage& f = frames[k];
        // A fully transparent frame copies nothing but still takes a 1 x 1 cell, so it too has a
        // valid entry.
        if (!r.empty)
            for (int32_t y = 0; y < r.h; ++y)
                std::copy_n(f.pixels.begin() + static_cast<ptrdiff_t>((r.y + y) * f.width + r.x), r.w,
                            page.begin() + static_cast<ptrdiff_t>((shelfY + y) * pageSize + shelfX));
        // Source is the place on the page, target the place inside the frame. A 32 x 32 frame
        // visible in columns 4-9 and rows 2-11 gets size 6 x 10, target 4, 2 and bounding size 32
        // x 32.
        PackTPageEntry e;
        e.sourceX = static_cast<int16_t>(shelfX);
        e.sourceY = static_cast<int16_t>(shelfY);
        e.sourceWidth = e.targetWidth = static_cast<int16_t>(r.w);
        e.sourceHeight = e.targetHeight = static_cast<int16_t>(r.h);
        e.targetX = static_cast<int16_t>(r.empty ? 0 : r.x);
        e.targetY = static_cast<int16_t>(r.empty ? 0 : r.y);
        e.boundingWidth = static_cast<int16_t>(f.width);
        e.boundingHeight = static_cast<int16_t>(f.height);
        // The new pages are appended only after this loop, so the number counts those already in
        // the game: with 2 there, the first new page is 2 + 1 - 1 = 2.
        e.page = static_cast<int16_t>(game.texturePages.size() + pages.size() - 1);
        entries[k] = static_cast<uint32_t>(game.texturePageEntries.size());
        game.texturePageEntries.push_back(e);
        // The extent leaves out the one-texel gap that the shelf steps below include.
        used.back().first = std::max(used.back().first, shelfX + r.w);
        used.back().second = std::max(used.back().second, shelfY + r.h);
        shelfX += r.w + 1;
        shelfH = std::max(shelfH, r.h + 1);
    }
    // Each page is cut to the part in use.
    for (size_t k = 0; k < pages.size(); ++k) {
        const auto [w, h] = used[k];
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        // Bytes go out from the lowest bits up, which gives red, green, blue, alpha.
        std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 4);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    bytes[(static_cast<size_t>(y) * w + x) * 4 + c] =
                        static_cast<uint8_t>(pages[k][static_cast<size_t>(y) * pageSize + x] >> (8 * c));
        page.image = Pack_RawImage(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0, bytes);
        game.texturePages.push_back(std::move(page));
    }
    return entries;
}

PackSprite Pack_SpriteFromFrames(PackGame& game, const std::string& name, const std::vector<PackFrameImage>& frames,
                                 int32_t originX, int32_t originY, int32_t collisionKind)
{
    return Pack_SpriteFromPlacedFrames(name, frames, frames.empty() ? std::vector<uint32_t>{} : Pack_PlaceFrames(game, frames),
                                       originX, originY, collisionKind);
}

PackSprite Pack_SpriteFromPlacedFrames(const std::string& name, const std::vector<PackFrameImage>& frames,
                                       const std::vector<uint32_t>& entries, int32_t originX, int32_t originY,
                                       int32_t collisionKind)
{
    PackSprite s;
    s.name = name;
    s.originX = originX;
    s.originY = originY;
    s.collisionKind = collisionKind;
    if (frames.empty()) return s;
    s.width = frames[0].width;
    s.height = frames[0].height;
    // The box starts inverted so that any visible pixel replaces both ends. Its edges are
    // inclusive: columns 3-5 in one frame and 8-9 in another give left 3 and right 9.
    int32_t l = s.width - 1, t = s.height - 1, r = 0, b = 0;
    for (const PackFrameImage& f : frames) {
        const PlacementRect trim = Placement_Trim(f);
        if (trim.empty) continue;
        l = std::min(l, trim.x);
        t = std::min(t, trim.y);
        r = std::max(r, trim.x + trim.w - 1);
        b = std::max(b, trim.y + trim.h - 1);
    }
    // Still inverted means that nothing was visible in any frame.
    if (r < l) l = t = r = b = 0;
    s.bboxLeft = l;
    s.bboxTop = t;
    s.bboxRight = r;
    s.bboxBottom = b;
    for (uint32_t e : entries) s.frames.push_back(e);
    if (collisionKind != 1) return s;
    const int32_t stride = (s.width + 7) >> 3;
    for (const PackFrameImage& f : frames) {
        // Each row starts on a new byte and the leftmost pixel is the highest bit: x = 10 sets
        // 0x80 >> 2 = 0x20 in byte 1 of its row.
        std::vector<uint8_t> mask(Pack_MaskSize(s.width, s.height));
        for (int32_t y = 0; y < std::min(f.height, s.height); ++y)
            for (int32_t x = 0; x < std::min(f.width, s.width); ++x)
                if ((f.pixels[static_cast<size_t>(y) * f.width + x] >> 24) != 0)
                    mask[static_cast<size_t>(y) * stride + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
        s.masks.push_back(std::move(mask));
    }
    return s;
}
