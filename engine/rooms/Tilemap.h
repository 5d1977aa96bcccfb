// Tilemap elements: the tile word, resizing, and the tilemap and tile
// built-ins (layer_tilemap_*, tilemap_*, tile_*, draw_tile, draw_tilemap).
#pragma once

#include <cstdint>
#include <limits>

class CBackground;
struct CLayerTilemapElement;

// Gives the tilemap width x height cells (each size below 2 becomes 1),
// keeping the overlapping cells and zero-filling the rest. Cells that lie in
// the game data are left alone; owned ones are freed. A size past the int32
// range, or too many cells, leaves the map as it is (with a console line).
void Tilemap_Resize(CLayerTilemapElement* map, int64_t width, int64_t height);

// The depth draw_tile and draw_tilemap pass when their self is no instance
// (a struct's method, no self): the drawing takes the current draw depth.
inline constexpr float TILEMAP_DRAW_CURRENT_DEPTH = std::numeric_limits<float>::quiet_NaN();

// The drawing the room draw supplies; empty until it registers. drawTile
// gets the tile's frame-table entry and the word's mirror/flip/rotate bits;
// drawTilemap draws every cell with the grid's top-left at (x, y). A depth
// that is no number (TILEMAP_DRAW_CURRENT_DEPTH) is the current draw depth.
struct TilemapDrawHooks {
    void (*drawTile)(CBackground* tileset, uint32_t entry, uint32_t flags, float x, float y, float depth) = nullptr;
    void (*drawTilemap)(CLayerTilemapElement* map, float x, float y, float depth) = nullptr;
};
// Filled by scene/Draw_Layers.cpp (DrawLayers_Register).
extern TilemapDrawHooks g_TilemapDrawHooks;

void Tilemap_RegisterBuiltins();
