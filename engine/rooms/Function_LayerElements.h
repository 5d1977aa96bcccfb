// The sprite-element and tile-element built-ins (layer_sprite_*, layer_tile_*).
#pragma once

void LayerElements_RegisterBuiltins();
