#include "render/Graphics_Colour.h"

#include <algorithm>
#include <cmath>

#include "render/Render_State.h"

namespace {

float Colour_Clamp255(float v)
{
    return std::min(255.0f, std::max(0.0f, v));
}

// The corner colour sets of white quads, kept for the last alpha asked for.
struct ColourCornerCache {
    float alpha = 1.0f;
    uint32_t plain[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t corners[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
};
ColourCornerCache s_colourCornerCache;

void Colour_AlphaByteCorners(uint32_t byte, uint32_t colour, uint32_t out[4])
{
    if (!g_Render.draw.cornerId) {
        for (int32_t k = 0; k < 4; ++k) out[k] = byte << 24 | (colour & 0xFFFFFFu);
        return;
    }
    const uint32_t c = (byte << 24 | (colour & 0xFFFFFFu)) & ~0x10001u;
    out[0] = c;
    out[1] = c + 1;
    out[2] = c + 0x10000;
    out[3] = c | 0x10001;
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
    if (mx != 0.0f && saturation != 0.0f) {
        if (r == mx)
            hue = (g - b) * 60.0f / delta;
        else if (g == mx)
            hue = (b - r) * 60.0f / delta + 120.0f;
        else
            hue = (r - g) * 60.0f / delta + 240.0f;
        if (hue < 0.0f)
            hue += 360.0f;
    }
    return {Colour_Clamp255(hue * 255.0f / 360.0f), Colour_Clamp255(saturation * 255.0f), Colour_Clamp255(mx * 255.0f)};
}

ColourHSV ColourHSV_Set(double hue, double saturation, double value)
{
    auto clamp = [](double v) { return float(std::min(255.0, std::max(0.0, v))); };
    return {clamp(hue), clamp(saturation), clamp(value)};
}

uint32_t ColourHSV_ToRGB(const ColourHSV& hsv)
{
    float h = hsv.hue * 360.0f / 255.0f;
    if (h == 360.0f)
        h = 0.0f;
    const float s = hsv.saturation / 255.0f, v = hsv.value / 255.0f;
    float rgb[3] = {v, v, v};
    if (s != 0.0f) {
        h /= 60.0f;
        const int32_t i = int32_t(h);
        const float f = h - float(i);
        const float p = v * (1.0f - s), q = v * (1.0f - f * s), t = v * (1.0f - (1.0f - f) * s);
        const float table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
        const int32_t row = (i >= 0 && i <= 4) ? i : 5;
        std::copy(table[row], table[row] + 3, rgb);
    }
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const int32_t channel = std::min(255, std::max(0, int32_t(rgb[c] * 255.0f + 0.5f)));
        out |= uint32_t(channel) << (8 * c);
    }
    return out;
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
    for (int c = 0; c < 3; ++c)
        out |= (((a >> (8 * c)) & 0xFF) * ((b >> (8 * c)) & 0xFF) / 255) << (8 * c);
    return out;
}

void ColourRGB_Set(ColourRGB* record, uint8_t red, uint8_t green, uint8_t blue)
{
    if (record)
        *record = {blue, green, red};
}

uint32_t ColourRGB_Pack(const ColourRGB& record)
{
    return uint32_t(record.blue) * 65536u + uint32_t(record.green) * 256u + record.red;
}

uint32_t GR_PackColour(uint32_t colour, float alpha)
{
    const float a = alpha * 255.0f;
    const uint32_t byte = !(a >= 0.0f) ? 0u : a >= 256.0f ? 255u : std::min(static_cast<uint32_t>(a), 255u);
    return byte << 24 | (colour & 0xFFFFFFu);
}

void GR_PackCornerColours(uint32_t colour, float alpha, uint32_t out[4])
{
    const float a = alpha * 255.0f;
    const uint32_t byte = !(a >= 0.0f) ? 0u : a >= 256.0f ? 255u : std::min(static_cast<uint32_t>(a), 255u);
    if ((colour & 0xFFFFFFu) != 0xFFFFFFu) {
        Colour_AlphaByteCorners(byte, colour, out);
        return;
    }
    // White quads (most sprite draws) reuse the sets made for the last alpha.
    ColourCornerCache& cache = s_colourCornerCache;
    if (std::fabs(cache.alpha - alpha) > 0.0001f) {
        cache.alpha = alpha;
        const bool cornerId = g_Render.draw.cornerId;
        g_Render.draw.cornerId = false;
        Colour_AlphaByteCorners(byte, colour, cache.plain);
        g_Render.draw.cornerId = true;
        Colour_AlphaByteCorners(byte, colour, cache.corners);
        g_Render.draw.cornerId = cornerId;
    }
    const uint32_t* set = g_Render.draw.cornerId ? cache.corners : cache.plain;
    for (int32_t k = 0; k < 4; ++k) out[k] = set[k];
}
