// The surface built-ins: creation and freeing, targets, drawing, copying,
// pixel read-back and saving, with the conversion of one read-back pixel into
// a script value that draw_getpixel shares.
#pragma once

#include <cstdint>

struct RValue;

// 1 converted, 0 no pixel memory, -1 a format it does not know (the result is
// then the number 0).
int32_t Surface_PixelToValue(RValue* result, const uint8_t* pixel, int32_t format);
void Surface_RegisterBuiltins();
