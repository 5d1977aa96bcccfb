// Drawing the running room's layers for one view, and performing the draw
// sub-events on the instances of those layers, each layer framed by its
// effect, shader and begin/end scripts. The room draw calls these once per
// view (the Draw events) or once per frame (Pre-Draw, Post-Draw, the GUI).
#pragma once

#include <cstdint>

// The part of the room a view shows (room coordinates); drawing culls to it.
struct DrawRegion {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

// Per-view clear, Draw Begin, every visible layer, Draw End.
void DrawTheRoom(const DrawRegion& region);
// Draws every visible layer of the running room for Draw sub-kind 0.
void Room_DrawLayers(const DrawRegion& region);
// Performs a draw sub-event (type 8) on every drawable instance that has it.
void Perform_DrawEvent(const DrawRegion& region, int32_t type, int32_t subKind);
// The same for Pre-Draw; with clear, clears the target with the window colour
// just before the first instance performs. True when that clear happened.
bool Perform_PreDrawEvent(const DrawRegion& region, int32_t type, int32_t subKind, bool clear);
