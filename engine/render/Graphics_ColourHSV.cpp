/*
 * Builds hue, saturation and value records on the 0-255 scale and turns them into packed colours
 * with red in the low byte.
 */
#include "render/Graphics_ColourHSV.h"

#include <algorithm>

ColourHSV ColourHSV_Set(double hue, double saturation, double value)
{
    // The argument order matters: a NaN fails max's comparison and comes out as 0.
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
        // One row per 60-degree sector: hue 85 at full saturation and value is 120 degrees, sector
        // 2, so {p, v, t} is {0, 1, 0}, packed as 0x00FF00.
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
