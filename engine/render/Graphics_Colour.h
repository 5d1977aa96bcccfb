// Colour arithmetic on the engine's colour value (red in bits 0-7, green 8-15, blue
// 16-23): its hue/saturation/value (the HSV record is Graphics_ColourHSV), merging
// and multiplying, and the colours packed with an alpha byte that vertices carry.
#pragma once

#include <cstdint>

#include "render/Graphics_ColourHSV.h"

// Each channel on the 0-255 scale of ColourHSV.
ColourHSV Colour_ToHSV(uint32_t colour);
// Channel-wise a (1 - amount) + b amount, rounded half to even; only the low 8 bits of
// each channel are kept, so amounts outside 0..1 wrap. No alpha byte.
uint32_t Colour_Merge(uint32_t a, uint32_t b, double amount);
// Channel-wise a b / 255, truncated.
uint32_t Colour_Multiply(uint32_t a, uint32_t b);

// Colour (0x00BBGGRR) with the alpha byte: trunc(alpha x 255), 255 from 256
// up, 0 below 0.
uint32_t Colour_PackAlpha(uint32_t colour, float alpha);
// alpha clamped to 0..1, times 255, truncated.
uint32_t Colour_AlphaToByte(float alpha);
// alphaByte << 24 | colour & 0xFFFFFF.
uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alphaByte);
