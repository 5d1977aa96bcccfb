// Per-pixel tests of shapes and instance masks against one tile's collision
// mask. A tile is described by two quads: its rectangle in the room and its
// rectangle in the tile set image (corners permuted for mirror, flip and
// rotation), so sampling the image through the source quad turns the mask.
#pragma once

#include <cstdint>

struct MaskPlacement;

struct TileQuad {
    float x[4], y[4];  // p0..p3: u runs p0 -> p1, v runs p0 -> p3
};

// What the tile tests read of a tile set's sprite. The sprite module fills
// the hook; without it every tile set sprite is missing.
struct TileSetSprite {
    int32_t width = 0, height = 0;
    bool hasMasks = false;
    int32_t collisionKind = 0;      // 1 precise
    const uint8_t* mask = nullptr;  // frame 0: 1 bit per pixel, rows padded to bytes, MSB first
};
// Filled by sprites/Sprite_Main.cpp (Sprite_InstallHooks).
extern bool (*g_pSpriteGetTileSet)(int32_t sprite, TileSetSprite* out);

// The bit of image pixel (x, y): clear outside the image, set everywhere in it
// when the image has no mask data.
bool TileMask_TestBit(int32_t x, int32_t y, const TileSetSprite& sprite);
// The mask bit at fraction (fx, fy) in [0, 1) of the tile's width and height,
// through its source quad; never a pixel beyond the tile's own image.
bool TileMask_SourceBit(const TileSetSprite& s, const TileQuad& src, float fx, float fy);
// The mask bit under room point (px, py) of the tile (pixel centres sampled).
bool TileMask_Sample(const TileSetSprite& s, const TileQuad& room, const TileQuad& src, float px, float py);

bool TileMask_InstanceRect(const TileSetSprite& s, const TileQuad& room, const TileQuad& src, float x1, float y1,
                           float x2, float y2);
bool TileMask_Ellipse(const TileQuad& room, float x1, float y1, float x2, float y2);
bool TileMask_EllipseMask(const TileSetSprite& s, const TileQuad& room, const TileQuad& src, float x1, float y1,
                          float x2, float y2);
bool TileMask_Line(const TileQuad& room, float x1, float y1, float x2, float y2);
bool TileMask_LineMask(const TileSetSprite& s, const TileQuad& room, const TileQuad& src, float x1, float y1, float x2,
                       float y2);
// The instance's mask (through the sprite mask tests) against the tile's set bits.
bool TileMask_InstancePlace(const MaskPlacement& instance, const TileQuad& room, const TileQuad& src,
                            const TileSetSprite& s);
