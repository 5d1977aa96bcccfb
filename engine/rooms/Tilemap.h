// Tilemap elements: the tile word, resizing, and the tilemap and tile
// built-ins (layer_tilemap_*, tilemap_*, tile_*, draw_tile, draw_tilemap).
#pragma once

#include <cstdint>

class CBackground;
struct CLayerTilemapElement;

// Gives the tilemap width x height cells (each size below 2 becomes 1),
// keeping the overlapping cells and zero-filling the rest. Cells that lie in
// the game data are left alone; owned ones are freed.
void Tilemap_Resize(CLayerTilemapElement* map, int32_t width, int32_t height);

// The drawing the room draw supplies; empty until it registers. drawTile
// gets the tile's frame-table entry and the word's mirror/flip/rotate bits;
// drawTilemap draws every cell with the grid's top-left at (x, y).
struct TilemapDrawHooks {
    void (*drawTile)(CBackground* tileset, uint32_t entry, uint32_t flags, float x, float y, float depth) = nullptr;
    void (*drawTilemap)(CLayerTilemapElement* map, float x, float y, float depth) = nullptr;
};
// Filled by scene/Draw_Layers.cpp (DrawLayers_Register).
extern TilemapDrawHooks g_TilemapDrawHooks;

void Tilemap_RegisterBuiltins();
