// The graphics values scripts read as built-in variables (views, the
// application surface, the font page size, anti-aliasing, WebGL).
#pragma once

// Attaches their accessors to the built-in variable names.
void Graphics_RegisterVariables();
