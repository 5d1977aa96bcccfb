// The two light tables. The script-side LightTable is what scripts read back
// and what a user shader's built-in light uniforms receive; the device table
// (Graphics_States.h) is what the built-in lit shaders' light constants are
// packed from. The light built-ins write both; every device write marks the
// light constants pending. They disagree at start: the ambient colour reads
// back as opaque white while the built-in shaders use black until it is
// defined.
#pragma once

#include <cstdint>

struct LightTable {
    float enabled[8];        // 0 or 1; multiplies the colour handed to user shaders
    int32_t type[8];         // 0 directional, 1 point
    float direction[8][4];   // x, y, z, w (the negated unit direction, w 1)
    float posRange[8][4];    // x, y, z, range
    float colour[8][4];      // red, green, blue, alpha in 0..1
    uint32_t ambient;        // packed colour, alpha in bits 24-31
    bool lighting;
};
extern LightTable g_LightTable;

// Indices above 7 are ignored.
void DeviceLights_SetDirectional(uint32_t index, float x, float y, float z, uint32_t colour);
void DeviceLights_SetPoint(uint32_t index, float x, float y, float z, float range, uint32_t colour);
void DeviceLights_SetEnabled(uint32_t index, bool enabled);
void DeviceLights_SetAmbient(uint32_t colour);
