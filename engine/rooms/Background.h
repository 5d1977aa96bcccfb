// The background (tile-set image) asset table read from "BGND", with a
// parallel table of names. A background knows its image size, its
// texture-page entry and, for tile sets, the tile grid and the frame table
// of every tile's animation.
#pragma once

#include <cstdint>

#include "data/TexturePages.h"
#include "data/Wad.h"

class CBackground {
public:
    CBackground();
    // Fills the background from its "BGND" record (absolute offset). False,
    // with a line on the error console, for a record that does not lie whole
    // inside the file or a tile set whose geometry is unusable.
    bool LoadFromChunk(uint32_t recordOffset);
    void Clear();

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // Frame-table entry (tile × frames per tile + frame); 0 outside the table.
    uint32_t GetFrameEntry(int64_t index) const;
    // The columns and rows of whole cells (each with its separators around
    // it) that an image of width x height pixels holds, the columns no more
    // than the tile set's: a cell past them lies, in part or whole, outside
    // the image.
    void GetImageCells(int32_t width, int32_t height, int32_t* columns, int32_t* rows) const;
    // Whether image cell `cell` lies within the whole cells GetImageCells gave.
    bool CellInImage(uint32_t cell, int32_t imageColumns, int32_t imageRows) const;

    int32_t m_width = 0, m_height = 0;
    bool m_transparent = false, m_smooth = false, m_preload = false;
    int32_t m_textureId = -1;
    int32_t m_spriteIndex = -1;  // the sprite made of the image (collision masks)
    bool m_hasPageEntry = false;
    TPageEntry m_pageEntry{};
    uint32_t m_pageEntryOffset = 0;
    // Tile-set fields.
    int32_t m_tileWidth = 0, m_tileHeight = 0;
    int32_t m_separatorX = 0, m_separatorY = 0;
    int32_t m_columns = 0;
    int32_t m_framesPerTile = 0;
    int32_t m_tileCount = 0;
    int32_t m_further = -1;  // the record's further value: the image's sprite
    int64_t m_frameLength = 0;  // microseconds
    const uint8_t* m_frameTable = nullptr;  // tileCount × framesPerTile u32, inside the loaded file
};

void Background_InitAll();
// The "BGND" reader: u32 count, then count record offsets (0 = empty slot).
bool Background_LoadChunk(const WadChunk& chunk);
void Background_RegisterChunkLoader();
// After the last chunk ("TPAG" may follow "BGND"): a background read from the
// file whose texture-page entry offset names no entry of "TPAG" is said and
// left without an image.
void Background_EndLoad();
void Background_FreeAll();

CBackground* Background_Get(int32_t index);
bool Background_Exists(int32_t index);
int32_t Background_Count();
// "<undefined>" for an empty slot or an index outside the table.
const char* Background_GetName(int32_t index);
int32_t Background_Find(const char* name);
// Enters a background made elsewhere at the end of the table (tests, built-ins).
int32_t Background_Add(CBackground* background, const char* name);
