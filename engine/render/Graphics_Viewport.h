// The viewport of the current target: recorded in the device information and
// set, with the same scissor rectangle, on the device.
#pragma once

#include <cstdint>

// Flushes the batch, records the viewport and sets it (and the same scissor rectangle).
void GR_D3D_SetViewPort(int32_t x, int32_t y, int32_t w, int32_t h);
