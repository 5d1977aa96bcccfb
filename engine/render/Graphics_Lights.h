// The setters of the device light table. The two tables themselves are
// g_Render.lights (Render_State.h): the script-side table is what scripts read
// back and what a user shader's built-in light uniforms receive; the device
// table is what the built-in lit shaders' light constants are packed from. The
// light built-ins write both; every device write marks the light constants
// pending.
#pragma once

#include <cstdint>

// Indices above 7 are ignored.
void DeviceLights_SetDirectional(uint32_t index, float x, float y, float z, uint32_t colour);
void DeviceLights_SetPoint(uint32_t index, float x, float y, float z, float range, uint32_t colour);
void DeviceLights_SetEnabled(uint32_t index, bool enabled);
void DeviceLights_SetAmbient(uint32_t colour);
