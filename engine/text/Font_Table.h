// The font asset table: fonts read from "FONT" with a parallel table of
// names, and fonts made at run time from sprites and font files (named
// "__newfont<slot>").
#pragma once

#include <cstdint>

#include "data/Wad.h"

class CFontTX;

void Font_FreeAll();
// The "FONT" reader: u32 count, then count record offsets (0 = empty slot).
bool Font_LoadChunk(const WadChunk& chunk);
void Font_RegisterChunkLoader();
// After the last chunk ("TPAG" may follow "FONT"): a font read from the file
// whose glyph sheet names no entry of "TPAG" is said (it draws no text).
void Font_EndLoad();

CFontTX* Font_Get(int32_t index);
bool Font_Exists(int32_t index);
int32_t Font_Count();
int32_t Font_CountInUse();
const char* Font_GetName(int32_t index);
int32_t Font_Find(const char* name);
bool Font_Delete(int32_t index);

// The constructors behind the font built-ins: the new font's index, or -1
// (the font is discarded) when it could not be made.
int32_t Font_Add(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
// A font made from the sprite takes the slot's place; false for an index
// outside the table or a font that could not be made.
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional, int32_t separation);
