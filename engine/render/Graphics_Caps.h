// Device capabilities that scripts can read, filled in by the display start-up.
#pragma once

#include <cstdint>

// Sum of the multisample counts 2, 4, 8 and 16 supported for both the colour
// and the depth format.
inline int32_t g_DisplayAASampleSum = 0;
