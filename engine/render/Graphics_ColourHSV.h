// A colour as hue, saturation and value (the colour built-ins' HSV forms).
#pragma once

#include <cstdint>

// Hue, saturation and value, each on a 0-255 scale (hue 255 = 360 degrees).
struct ColourHSV {
    float hue, saturation, value;
};
// Each argument clamped to 0..255.
ColourHSV ColourHSV_Set(double hue, double saturation, double value);
uint32_t ColourHSV_ToRGB(const ColourHSV& hsv);
