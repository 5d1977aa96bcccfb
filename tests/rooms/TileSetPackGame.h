// Pieces of runner games whose rooms hold a tilemap of a tile set packed in
// the data file: the image page and its entries, the tile set and its image's
// sprite, the room's tile and instance layers, and reading built-ins back.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "Pack_Game.h"

namespace tilepack {

// A built-in's result as a number (a reference as its index).
inline double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    RValue r = CallBuiltin(name, std::move(args), self, self);
    const double v = r.kind == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.bits & 0xFFFFFFFFu)) : r.val;
    RValue_Release(&r);
    return v;
}

// A reference to tilemap `map`, as the collision built-ins take it.
inline RValue MapRef(double map)
{
    RValue ref;
    RValue_InitRef(&ref, 0x1000004, int32_t(map));
    return ref;
}

// Texels as little-endian words of the bytes red, green, blue, alpha.
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kWhite = 0xFFFFFFFFu;

// A 32 x 8 image of 8 x 8 cells: 0 clear; 1 red, green, blue and white
// quadrants (top-left, top-right, bottom-left, bottom-right); 2 green; 3 blue.
constexpr int32_t kQuadW = 32, kQuadH = 8;
inline std::vector<uint32_t> QuadrantImage()
{
    std::vector<uint32_t> px(size_t(kQuadW) * kQuadH, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            px[size_t(y) * kQuadW + 8 + x] = y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite);
            px[size_t(y) * kQuadW + 16 + x] = kGreen;
            px[size_t(y) * kQuadW + 24 + x] = kBlue;
        }
    return px;
}
inline std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// Adds a raw w x h page of RGBA bytes to the game.
inline void AddPage(PackGame& g, int32_t w, int32_t h, std::vector<uint8_t> bytes)
{
    PackTexturePage page;
    page.kind = PackImageKind::Raw;
    page.image = Pack_RawImage(w, h, 0, bytes);
    g.texturePages.push_back(page);
}
// The page entry of the w x h pixels at (x, 0) of the page.
inline PackTPageEntry Entry(int32_t x, int32_t w, int32_t h)
{
    PackTPageEntry e;
    e.sourceX = x;
    e.sourceWidth = e.targetWidth = e.boundingWidth = w;
    e.sourceHeight = e.targetHeight = e.boundingHeight = h;
    return e;
}

// The tile set image's sprite "spr_tiles" (page entry 0), of collision
// kind `kind` (1 precise) with its one mask.
inline PackSprite TileImage(int32_t w, int32_t h, int32_t kind, std::vector<uint8_t> mask)
{
    PackSprite image;
    image.name = "spr_tiles";
    image.width = w;
    image.height = h;
    image.bboxRight = w - 1;
    image.bboxBottom = h - 1;
    image.collisionKind = kind;
    image.frames.push_back(0);
    image.masks.push_back(std::move(mask));
    return image;
}
// "spr_dot": a one-pixel precise probe of page entry 1.
inline PackSprite ProbeDot()
{
    PackSprite dot;
    dot.name = "spr_dot";
    dot.width = dot.height = 1;
    dot.bboxRight = dot.bboxBottom = 0;
    dot.bboxMode = 1;
    dot.collisionKind = 1;
    dot.frames.push_back(1);
    dot.masks.push_back({0x80});
    return dot;
}

// The tile set "ts_tiles" of page entry 0: square tiles, one frame each,
// tile i showing frameTable[i]; `further` is the sprite its collisions use.
inline PackBackground TileSet(int32_t tile, int32_t columns, int32_t count, std::vector<uint32_t> frameTable,
                              int32_t further = 0)
{
    PackBackground set;
    set.name = "ts_tiles";
    set.pageEntry = 0;
    PackTileSet ts;
    ts.tileWidth = ts.tileHeight = tile;
    ts.columns = columns;
    ts.tileCount = count;
    ts.further = further;
    ts.frameTable = std::move(frameTable);
    set.tileSet = ts;
    return set;
}

// The tilemap layer "Tiles" (id 1, depth 100) of tile set 0.
inline PackLayer TilesLayer(int32_t width, int32_t height, std::vector<uint32_t> cells)
{
    PackLayer tiles;
    tiles.name = "Tiles";
    tiles.id = 1;
    tiles.type = 4;
    tiles.depth = 100;
    tiles.tileset = 0;
    tiles.tilemapWidth = width;
    tiles.tilemapHeight = height;
    tiles.cells = std::move(cells);
    return tiles;
}
// The instance layer "Field" (id 2, depth 0).
inline PackLayer FieldLayer()
{
    PackLayer field;
    field.name = "Field";
    field.id = 2;
    field.type = 2;
    return field;
}

}  // namespace tilepack
