/*
 * Converts, blends and multiplies colours that hold red in the low byte, then green and blue, and
 * puts an alpha byte on top; blending and multiplying leave that top byte zero.
 */
#include "render/Graphics_Colour.h"

#include <algorithm>
#include <cmath>

namespace {

float Colour_Clamp255(float v)
{
    return std::min(255.0f, std::max(0.0f, v));
}

}  // namespace

ColourHSV Colour_ToHSV(uint32_t colour)
{
    const float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f;
    const float b = float((colour >> 16) & 0xFF) / 255.0f;
    const float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    const float delta = mx - mn;
    const float saturation = mx != 0.0f ? delta / mx : 0.0f;
    float hue = 0.0f;
    // Greys and black have no hue and skip the divisions by delta, which is 0 for them.
    if (mx != 0.0f && saturation != 0.0f) {
        if (r == mx)
            hue = (g - b) * 60.0f / delta;
        else if (g == mx)
            hue = (b - r) * 60.0f / delta + 120.0f;
        else
            hue = (r - g) * 60.0f / delta + 240.0f;
        // Magenta gives (0 - 1) * 60 = -60, which becomes 300 degrees.
        if (hue < 0.0f)
            hue += 360.0f;
    }
    // All three parts are scaled to 0 to 255, so pure green at 120 degrees gives hue 85.
    return {Colour_Clamp255(hue * 255.0f / 360.0f), Colour_Clamp255(saturation * 255.0f), Colour_Clamp255(mx * 255.0f)};
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, double amount)
{
    const float x = float(amount);
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const float ca = float((a >> (8 * c)) & 0xFF), cb = float((b >> (8 * c)) & 0xFF);
        const int64_t v = std::llrint(ca * (1.0f - x) + cb * x);  // the default rounding: half to even
        out |= (uint32_t(v) & 0xFF) << (8 * c);
    }
    return out;
}

uint32_t Colour_Multiply(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    // The division rounds down: 128 * 128 / 255 gives 64, and 255 leaves the other channel
    // unchanged.
    for (int c = 0; c < 3; ++c)
        out |= (((a >> (8 * c)) & 0xFF) * ((b >> (8 * c)) & 0xFF) / 255) << (8 * c);
    return out;
}

uint32_t Colour_PackAlpha(uint32_t colour, float alpha)
{
    const float a = alpha * 255.0f;
    // The negated test also sends NaN to 0, and large values are caught before the cast. Alpha 0.5
    // gives 127.
    const uint32_t byte = !(a >= 0.0f) ? 0u : a >= 256.0f ? 255u : std::min(static_cast<uint32_t>(a), 255u);
    return byte << 24 | (colour & 0xFFFFFFu);
}

uint32_t Colour_AlphaToByte(float alpha)
{
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    if (!(a == a)) return 0;  // NaN
    return static_cast<uint32_t>(a * 255.0f);
}

uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alphaByte) { return alphaByte << 24 | (colour & 0xFFFFFFu); }
