// The background-, sprite- and tile-element built-ins (layer_background_*,
// layer_sprite_*, layer_tile_*).
#pragma once

#include <cstdint>

// For a sprite driven by its own sequence: reduces *index to the sequence's
// frame keys and sets *sequencePos to match; false (nothing changed) for
// another sprite. The animation module answers it.
// Filled by animation/Animation_Module.cpp (Animation_WireHooks).
extern bool (*g_pLayerSpriteSequenceIndex)(int32_t sprite, float* index, float* sequencePos);

void LayerElements_RegisterBuiltins();
