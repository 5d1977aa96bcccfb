// The pixels of one frame of a sprite made or changed at run time: four bytes
// per pixel (red in bits 0-7, alpha in bits 24-31), rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SpriteBitmap {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;

    SpriteBitmap() = default;
    SpriteBitmap(int32_t w, int32_t h, uint32_t fill = 0);

    uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t Alpha(int32_t x, int32_t y) const { return At(x, y) >> 24; }
    // The box of the pixels whose alpha is above the threshold (inclusive
    // edges); false when there is none.
    bool ComputeBBox(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom, uint32_t threshold = 0) const;
    // Over the area both cover, each alpha becomes the smaller of itself and
    // the source pixel's brightness ((red + green + blue) / 3).
    void SetAlphaFrom(const SpriteBitmap& source);
    // Nearest-pixel resize: pixel (x, y) becomes the old (x * old width / w, y * old height / h).
    void Resize(int32_t w, int32_t h);
    // The w x h rectangle at (x, y), which must lie inside the bitmap.
    SpriteBitmap Crop(int32_t x, int32_t y, int32_t w, int32_t h) const;
};

// A bitmap of w x h pixels of 4 bytes R, G, B, A. Without background removal
// the image's alpha is kept; with it every pixel is made opaque, then the
// pixels of the bottom-left pixel's colour become transparent (and, when
// smooth, their neighbours fade).
SpriteBitmap SpriteBitmap_FromRGBA(const uint8_t* rgba, int32_t w, int32_t h, bool removeBackground, bool smooth);
