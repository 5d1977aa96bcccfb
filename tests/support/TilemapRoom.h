// A room's tile layer for the tilemap tests: a tile set of 4 x 4 tiles in two
// columns, drawn from sprite 0 and entered as a background, one layer at
// depth 0, and the sprite queries the tests answer. TearDown undoes all of it.
#pragma once

#include <cstdint>

#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "rooms/Background.h"
#include "rooms/Layer.h"
#include "rooms/Tile_Mask.h"

struct TilemapSprites {
    bool (*tileSet)(int32_t sprite, TileSetSprite* out);
    bool (*collision)(int32_t sprite, CollisionSprite* out);
    bool (*exists)(int32_t sprite);
    int32_t (*frames)(int32_t sprite);
};

struct TilemapRoom {
    CRoom* room = nullptr;
    CLayer* layer = nullptr;
    CBackground* tileset = nullptr;
    int32_t tilesetIndex = -1;
    // The engine's mask tests an earlier runner test installed: put aside, so
    // that an instance's precise mask is the one the test gives.
    SpriteMaskTests savedMaskTests{};

    // frames: the image of each of the tileCount tiles for frame 0.
    void SetUp(CRoom* target, const TilemapSprites& sprites, const uint32_t* frames, int32_t tileCount)
    {
        room = target;
        g_pSpriteGetTileSet = sprites.tileSet;
        g_pSpriteGetCollision = sprites.collision;
        g_pSpriteExists = sprites.exists;
        g_pSpriteFrameCount = sprites.frames;
        savedMaskTests = g_SpriteMaskTests;
        g_SpriteMaskTests = SpriteMaskTests{};
        Background_InitAll();
        tileset = new CBackground();
        tileset->m_tileWidth = 4;
        tileset->m_tileHeight = 4;
        tileset->m_columns = 2;
        tileset->m_framesPerTile = 1;
        tileset->m_tileCount = tileCount;
        tileset->m_frameTable = reinterpret_cast<const uint8_t*>(frames);
        tileset->m_spriteIndex = 0;
        tilesetIndex = Background_Add(tileset, "tiles");
        layer = Layer_Create(room, 0, "Tiles");
    }
    // A map of width x height empty cells at (x, y) on the layer.
    CLayerTilemapElement* AddMap(float x, float y, int32_t width, int32_t height)
    {
        return Layer_AddTilemap(room, layer, tilesetIndex, x, y, width, height);
    }
    void TearDown()
    {
        Room_FreeLayers(room);
        Background_InitAll();
        g_pSpriteGetTileSet = nullptr;
        g_pSpriteGetCollision = nullptr;
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        g_SpriteMaskTests = savedMaskTests;
    }
};

// The tilemap tests' instance sprite 1: a 4 x 4 box of one frame, its origin
// at its top left corner (the tile set sprites are each test's own).
inline bool TilemapRoom_BoxCollision(int32_t s, CollisionSprite* out)
{
    if (s != 1) return false;
    *out = CollisionSprite{};
    out->bboxRight = 3;
    out->bboxBottom = 3;
    out->frameCount = 1;
    return true;
}
inline bool TilemapRoom_BoxExists(int32_t s) { return s == 1; }
inline int32_t TilemapRoom_BoxFrames(int32_t) { return 1; }
