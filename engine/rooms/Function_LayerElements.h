// The background-, sprite- and tile-element built-ins (layer_background_*,
// layer_sprite_*, layer_tile_*).
#pragma once

void LayerElements_RegisterBuiltins();
