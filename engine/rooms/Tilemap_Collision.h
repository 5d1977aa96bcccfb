// Collision tests against the non-empty tiles of a tilemap layer element,
// named by a tilemap reference. Each returns true on a hit; with a list the
// tilemap reference is added to it once. The tests stop at the first hit.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;
class CollisionHits;

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, const RValue& tilemap, CollisionHits* list,
                           bool precise);
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, const RValue& tilemap, CollisionHits* list,
                              bool precise);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, const RValue& tilemap, CollisionHits* list,
                           bool precise);
bool Tilemap_PointPlace(float x, float y, const RValue& tilemap, CollisionHits* list);
bool Tilemap_InstancePlace(CInstance* instance, float x, float y, const RValue& tilemap, CollisionHits* list,
                           bool precise);
// Squared distance from (x, y) to the tilemap element's own position in the
// target room; 0 when the element is gone, not a tilemap or has no cells.
double Tilemap_Distance2(const RValue& tilemap, float x, float y);
// Makes these the tilemap targets of the collision queries.
void Tilemap_InstallCollision();

// Tile word bits.
constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000;
constexpr uint32_t TILE_FLIP = 0x20000000;

struct TileQuad;
// The tile's rectangle in the tile set image for the word's mirror, flip and rotation.
void Tilemap_GetTileRect(TileQuad& quad, int32_t row, int32_t column, int32_t tileWidth, int32_t tileHeight,
                         uint32_t word);
