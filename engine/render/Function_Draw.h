// The draw-state, colour, shape and primitive built-ins.
#pragma once

// Attaches their bodies (the graphics registration calls it).
void Draw_RegisterShapeBuiltins();
// The vector anti-aliasing switch and level (0..1) vector sprites read.
bool Draw_GetSwfAA();
float Draw_GetSwfAALevel();
