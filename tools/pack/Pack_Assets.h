// Writers of the background and font chunks "BGND", "FONT": {u32 n,
// n x u32 record offset (0: empty slot)}, then the records. Without records
// the chunk is written empty (zero length, which the loader skips).
//
// Background record: u32 name string, u32 transparent, u32 smooth,
// u32 preload, u32 texture-page entry (0: none), u32 tile-set version, then
// with version 2 or more: tile width, tile height, separators x and y,
// columns, frames per tile, tile count, i32 sprite of the tile set image
// (its masks are the tiles'; -1: none), u64 frame length
// (microseconds), tile count x frames per tile u32 frame table.
//
// Font record (data version 17 and later): u32 name string, u32 face string,
// f32 size, u32 bold, u32 italic, u32 range (first | charset << 16 |
// (antialias + 1) << 24), u32 last, u32 texture-page entry, f32 scale x,
// f32 scale y, i32 ascender offset, i32 ascender, i32 SDF spread,
// i32 line height, u32 glyph count, glyph offsets; glyphs {u16 character,
// i16 x, y, w, h, shift, offset, i16 kerning count, kerning pairs
// {i16 character, i16 amount}}. Older data: i32 size and no ascender, SDF
// or line height fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PackForm.h"

struct PackTileSet {
    int32_t tileWidth = 16, tileHeight = 16;
    int32_t separatorX = 0, separatorY = 0;
    int32_t columns = 1;
    int32_t framesPerTile = 1;
    int32_t tileCount = 0;
    int32_t further = -1;  // the sprite made of the image, for tile collisions
    uint64_t frameLength = 0;
    std::vector<uint32_t> frameTable;  // tileCount x framesPerTile entries
};

struct PackBackground {
    std::string name;
    bool transparent = false, smooth = false, preload = false;
    std::optional<uint32_t> pageEntry;  // texture-page entry index
    uint32_t tileSetVersion = 2;
    std::optional<PackTileSet> tileSet;  // written when the version is 2 or more
};

struct PackGlyph {
    uint16_t character = 0;
    int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
    std::vector<std::pair<int16_t, int16_t>> kerning;
};

struct PackFont {
    std::string name;
    std::string face;
    float size = 12;
    bool bold = false, italic = false;
    uint16_t first = 32;
    uint8_t charset = 0;
    uint8_t antialias = 0;  // written as antialias + 1
    uint32_t last = 127;
    std::optional<uint32_t> pageEntry;
    float scaleX = 1, scaleY = 1;
    int32_t ascenderOffset = 0, ascender = 0;
    int32_t sdfSpread = 0;
    int32_t lineHeight = 0;
    std::vector<PackGlyph> glyphs;  // ascending by character
};

void Pack_WriteBGND(PackForm& form, const std::vector<std::optional<PackBackground>>& backgrounds = {});
// oldLayout: the record layout of data before version 17.
void Pack_WriteFONT(PackForm& form, const std::vector<std::optional<PackFont>>& fonts = {}, bool oldLayout = false);
