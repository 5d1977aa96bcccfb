// A colour as three bytes, blue first (the particle systems' colour mixing).
#pragma once

#include <cstdint>

// Blue, green, red bytes (the particle systems' colour mixing).
struct ColourRGB {
    uint8_t blue, green, red;
};
void ColourRGB_Set(ColourRGB* record, uint8_t red, uint8_t green, uint8_t blue);
uint32_t ColourRGB_Pack(const ColourRGB& record);
