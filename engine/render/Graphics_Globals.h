// Graphics values that scripts read as built-in variables: the application
// surface.
#pragma once

#include <cstdint>

// Id of the application surface; -1 until the surface is made.
inline int32_t g_ApplicationSurfaceId = -1;
