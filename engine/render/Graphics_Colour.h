// Colour arithmetic on the engine's colour value (red in bits 0-7, green 8-15, blue
// 16-23): hue/saturation/value, merging and multiplying, and the packed
// colours with alpha that quads carry.
#pragma once

#include <cstdint>

// Hue, saturation and value, each on a 0-255 scale (hue 255 = 360 degrees).
struct ColourHSV {
    float hue, saturation, value;
};

// Blue, green, red bytes (the particle systems' colour mixing).
struct ColourRGB {
    uint8_t blue, green, red;
};

ColourHSV Colour_ToHSV(uint32_t colour);
// Each argument clamped to 0..255.
ColourHSV ColourHSV_Set(double hue, double saturation, double value);
uint32_t ColourHSV_ToRGB(const ColourHSV& hsv);
// Channel-wise a (1 - amount) + b amount, rounded half to even; only the low 8 bits of
// each channel are kept, so amounts outside 0..1 wrap. No alpha byte.
uint32_t Colour_Merge(uint32_t a, uint32_t b, double amount);
// Channel-wise a b / 255, truncated.
uint32_t Colour_Multiply(uint32_t a, uint32_t b);
void ColourRGB_Set(ColourRGB* record, uint8_t red, uint8_t green, uint8_t blue);
uint32_t ColourRGB_Pack(const ColourRGB& record);

// Colour (0x00BBGGRR) with the alpha byte: trunc(alpha x 255), 255 from 256
// up, 0 below 0.
uint32_t GR_PackColour(uint32_t colour, float alpha);
// The four corner colours (top-left, top-right, bottom-right, bottom-left) of
// a textured quad of this colour and alpha.
void GR_PackCornerColours(uint32_t colour, float alpha, uint32_t out[4]);
