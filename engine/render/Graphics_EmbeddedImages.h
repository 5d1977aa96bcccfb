// Embedded images of two kinds. The images built into the program (particle shapes,
// the debug font sheet, a glow), drawn at build time: a table of int32 count, then count
// pairs {int32 size, int32 offset from the table start}, then the encoded images.
// Textures made from them keep pointing into the table. And the data file's embedded
// images ("EMBI"): names with a page entry each, registered as a chunk reader with the
// texture table's pages (Graphics_TextureTable.cpp), and the fallback texture chosen
// from them.
#pragma once

#include <cstddef>
#include <cstdint>

struct GRTexture;
struct TPageEntry;
struct WadChunk;

// Records a table (the program's own is used until one is given); false, keeping none,
// when a count, size or offset does not fit inside `size` bytes.
bool EmbeddedImage_InitTable(const uint8_t* table, size_t size);
int32_t EmbeddedImage_Count();
// Image n's bytes and size; false for n outside the table.
bool EmbeddedImage_Get(int32_t n, const uint8_t** data, uint32_t* size);
// Whether the pointer lies inside the table's images.
bool EmbeddedImage_Contains(const void* pointer);
// A texture of embedded image n (decoded on first use); null for n outside the table.
GRTexture* GR_EmbeddedImage_Load(int32_t n);

// The glyphs of the debug font sheet (embedded image 15), written beside the images:
// one record per code DEBUG_FONT_FIRST..DEBUG_FONT_LAST of atlas x, atlas y, width
// (also the advance) and height.
constexpr int32_t DEBUG_FONT_SHEET_IMAGE = 15;
constexpr int32_t DEBUG_FONT_FIRST = 32, DEBUG_FONT_LAST = 136;
extern const uint8_t g_DebugFontGlyphs[DEBUG_FONT_LAST - DEBUG_FONT_FIRST + 1][4];

// The data file's embedded images ("EMBI"): name and page entry.
struct EmbeddedImage {
    const char* name;
    TPageEntry* entry;
};
bool EmbeddedImage_LoadChunk(const WadChunk& chunk);
const EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring);
// Also forgets the fallback texture.
void EmbeddedImage_Clear();
// Points every embedded image's entry at the texture of the page it names, once the
// pages are read ("EMBI" may come before or after "TXTR"), and chooses the fallback
// texture again. The "TXTR" reader calls it.
void EmbeddedImage_LinkTextures();
// The fallback texture (g_Render.textures.fallbackId): the first embedded image
// whose name contains "fallbacktexture". The reader calls it after the chunk.
void Texture_FindFallback();
