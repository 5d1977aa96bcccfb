/*
 * Pixel work on single sprite frames held in main memory: measuring the visible box, masking
 * alpha, scaling, cutting out and converting loaded RGBA data. Each operation works on the pixel
 * vector alone, so a sprite that already has textures must rebuild them before a change shows on
 * screen. Sizes are clamped to zero or more on construction, so a negative side gives an empty
 * bitmap.
 */
#include "sprites/Sprite_Bitmap.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "render/Graphics_Bitmap.h"
#include "render/Graphics_BitmapLoader.h"

SpriteBitmap::SpriteBitmap(int32_t w, int32_t h, uint32_t fill)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(static_cast<size_t>(width) * height, fill)
{
}

bool SpriteBitmap::ComputeBBox(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom, uint32_t threshold) const
{
    // The box starts inside out, so the first visible pixel sets all four edges. If none is found,
    // r stays -1 and the caller's variables are left untouched.
    int32_t l = width, t = height, r = -1, b = -1;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (Alpha(x, y) <= threshold) continue;
            l = std::min(l, x);
            r = std::max(r, x);
            t = std::min(t, y);
            b = std::max(b, y);
        }
    if (r < 0) return false;
    left = l, top = t, right = r, bottom = b;
    return true;
}

void SpriteBitmap::SetAlphaFrom(const SpriteBitmap& source)
{
    const int32_t w = std::min(width, source.width), h = std::min(height, source.height);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t s = source.At(x, y);
            const uint32_t brightness = ((s & 0xFF) + ((s >> 8) & 0xFF) + ((s >> 16) & 0xFF)) / 3;
            uint32_t& d = At(x, y);
            // Taking the minimum means alpha can only fall: alpha 200 under a source pixel (30,
            // 60, 90) becomes 60, under white it stays 200.
            d = (d & 0xFFFFFFu) | (std::min(d >> 24, brightness) << 24);
        }
}

void SpriteBitmap::Resize(int32_t w, int32_t h)
{
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == width && h == height) return;
    SpriteBitmap out(w, h);
    // Going from 4 to 2 pixels wide reads old columns 0 and 2. An empty bitmap has nothing to
    // sample, so the enlarged one stays all zero.
    if (width > 0 && height > 0)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                out.At(x, y) = At(static_cast<int32_t>(static_cast<int64_t>(x) * width / w),
                                  static_cast<int32_t>(static_cast<int64_t>(y) * height / h));
    *this = std::move(out);
}

SpriteBitmap SpriteBitmap::Crop(int32_t x, int32_t y, int32_t w, int32_t h) const
{
    SpriteBitmap out(w, h);
    for (int32_t r = 0; r < out.height; ++r)
        memcpy(&out.At(0, r), pixels.data() + static_cast<size_t>(y + r) * width + x,
               static_cast<size_t>(out.width) * 4);
    return out;
}

SpriteBitmap SpriteBitmap_FromRGBA(const uint8_t* rgba, int32_t w, int32_t h, bool removeBackground, bool smooth)
{
    SpriteBitmap out;
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(rgba, w, h));
    if (!loader) return out;
    std::unique_ptr<TBitmap> frame(loader->GetFrame(0));
    CBitmap32 converted;
    converted.ConstructWithOptions(frame.get(), removeBackground, removeBackground && smooth, !removeBackground);
    if (!converted.IsValid()) return out;
    out = SpriteBitmap(converted.GetWidth(), converted.GetHeight());
    int32_t bytes = 0;
    const uint32_t* pixels = converted.GetPixelBlock(&bytes);
    // The copy is limited to the smaller of both sizes, so it cannot run past the new bitmap.
    if (pixels != nullptr)
        memcpy(out.pixels.data(), pixels, std::min(static_cast<size_t>(std::max(bytes, 0)), out.pixels.size() * 4));
    return out;
}
