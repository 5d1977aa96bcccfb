// Drawing sequence elements: the element's transform over the world, each
// track drawn from its evaluated node in track order, clip masks through the
// stencil.
#pragma once

#include <cstdint>

class CLayer;
struct CLayerSequenceElement;

// Re-evaluates the element's instance without moving its head, then draws it.
void Sequence_DrawElement(CLayer* layer, CLayerSequenceElement* element);
// The frame a graphic key shows of a sprite of `frames` frames, `t` units
// into the key: c is the sprite's frame rate in head units (speed override:
// the node's image position instead of t when it is >= 0).
int32_t Sequence_GraphicFrame(int32_t frames, float c, float t);
// Sprites are placed by position, scales and angle under the renderer's
// world matrix; on, each is drawn under a world matrix of its own instead
// (the general path, also taken for skewed transforms).
void Sequence_SetDrawThroughWorld(bool on);
// The number of clip masks open now (0 outside sequence drawing).
int32_t Sequence_ClipDepth();
