#include "graphics/Draw_Layers.h"

// Placeholder bodies until layer drawing lands: nothing is drawn.
void DrawTheRoom(const DrawRegion&) {}
void Room_DrawLayers(const DrawRegion&) {}
void Perform_DrawEvent(const DrawRegion&, int32_t, int32_t) {}
bool Perform_PreDrawEvent(const DrawRegion&, int32_t, int32_t, bool) { return false; }
