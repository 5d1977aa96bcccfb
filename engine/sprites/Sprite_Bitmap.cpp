#include "sprites/Sprite_Bitmap.h"

#include <algorithm>

SpriteBitmap::SpriteBitmap(int32_t w, int32_t h, uint32_t fill)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(static_cast<size_t>(width) * height, fill)
{
}

bool SpriteBitmap::ComputeBBox(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom, uint32_t threshold) const
{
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
            d = (d & 0xFFFFFFu) | (std::min(d >> 24, brightness) << 24);
        }
}
