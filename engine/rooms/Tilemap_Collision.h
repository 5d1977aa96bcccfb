// Collision tests against the non-empty tiles of a tilemap layer element,
// named by a tilemap reference. Each returns true on a hit; with a list the
// tilemap reference is added to it once. The tests stop at the first hit.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;
class CDS_List;

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, const RValue& tilemap, CDS_List* list, bool precise);
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, const RValue& tilemap, CDS_List* list, bool precise);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, const RValue& tilemap, CDS_List* list, bool precise);
bool Tilemap_PointPlace(float x, float y, const RValue& tilemap, CDS_List* list);
bool Tilemap_InstancePlace(CInstance* instance, float x, float y, const RValue& tilemap, CDS_List* list, bool precise);

// Tile word bits.
constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000;
constexpr uint32_t TILE_FLIP = 0x20000000;

struct TileQuad;
// The tile's rectangle in the tile set image for the word's mirror, flip and rotation.
void Tilemap_GetTileRect(TileQuad& quad, int32_t row, int32_t column, int32_t tileWidth, int32_t tileHeight,
                         uint32_t word);
