// Graphics values that scripts read as built-in variables: the view being
// drawn, the views-changed mark and the application surface.
#pragma once

#include <cstdint>

// Index of the view being drawn; 0 outside view drawing.
inline int32_t g_ViewCurrent = 0;
// Raised when a script moves or resizes a view; the view update clears it.
inline bool g_ViewsChanged = false;
inline void View_MarkChanged() { g_ViewsChanged = true; }
// Id of the application surface; -1 until the surface is made.
inline int32_t g_ApplicationSurfaceId = -1;
