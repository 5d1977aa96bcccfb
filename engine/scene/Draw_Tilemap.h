// Tilemaps and single tiles drawn through their tile set: quads written
// straight into the vertex batch when the tile set's image is a whole texture
// or an untrimmed page entry, one part draw per tile when it is trimmed.
#pragma once

#include <cstdint>

class CBackground;
class CLayer;
struct CLayerTilemapElement;
struct DrawRegion;

// With a layer the map sits at its own position plus the layer's offset at
// the current depth; without one (draw_tilemap) at (x, y) and depth.
void Tilemap_Draw(const DrawRegion& region, CLayer* layer, CLayerTilemapElement* map, float x, float y, float depth);
// One tile word with its top-left corner at (x, y), in the draw colour and
// alpha; the frame wraps into the tile's frames.
void Background_DrawTile(const DrawRegion& region, CBackground* tileset, uint32_t word, int32_t frame, float x, float y,
                         float depth);
// The same for a frame-table entry already looked up (draw_tile); flags are
// the word's mirror, flip and rotate bits.
void Background_DrawTileEntry(CBackground* tileset, uint32_t entry, uint32_t flags, float x, float y, float depth);

// Quads the last batched tilemap draw reserved (statistics, tests).
int32_t Tilemap_LastReservedQuads();
