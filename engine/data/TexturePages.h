// Texture-page entries ("TPAG") and texture pages ("TXTR") parsed into
// records; the texture module creates the textures from them.
#pragma once

#include <cstdint>
#include <vector>

#include "data/Wad.h"

struct TPageEntry {
    int16_t sourceX, sourceY, sourceWidth, sourceHeight;
    int16_t targetX, targetY, targetWidth, targetHeight;
    int16_t boundingWidth, boundingHeight;
    int16_t texturePage;
};

// The page of an entry that names none of the pages read: no texture.
constexpr int16_t TPAGE_NO_TEXTURE = -1;

struct TPageEntryRecord {
    TPageEntry entry;
    uint32_t fileOffset;  // where asset chunks refer to it
};

enum class TextureImageKind { None, Raw, Gif, Png, Qoi, QoiBzip2, Jpeg };

struct TexturePageRecord {
    uint32_t flags = 0;
    uint32_t mipLevels = 0;
    uint32_t imageLength = 0;
    uint32_t width = 0, height = 0;  // stated size; used only for pages kept outside the file
    uint32_t groupIndex = 0;
    uint32_t imageOffset = 0;        // 0: kept outside the data file
    const uint8_t* image = nullptr;
    TextureImageKind kind = TextureImageKind::None;
};

extern std::vector<TPageEntryRecord> g_TPageEntries;
// Moves on whenever the entry table is replaced or cleared. Lookups that keep
// pointers into the table compare it, not the table's address: a new table
// can be given the address of one freed before.
uint64_t TexturePages_EntriesGeneration();
// The entry the asset chunks name by its offset in the file; null for an
// offset that is no entry's.
TPageEntryRecord* TexturePages_FindEntry(uint32_t fileOffset);
extern std::vector<TexturePageRecord> g_TexturePages;

// The decoder an image goes to, by its first four bytes ("RAW ", "GIF8", the PNG
// signature, "fioq", "2zoq", FF D8 FF JPEG); None for anything else.
TextureImageKind TexturePage_ImageKind(const uint8_t* image, uint32_t length);

// Refused once "TXTR" was read: its entries would keep their page numbers.
bool TPAG_Load(const WadChunk& chunk);
// Pages, then every entry's page number checked against them: one outside
// them is reported ("what!!!!\n") and set to TPAGE_NO_TEXTURE. A second
// "TXTR" before the next clear is refused and leaves the first one's pages.
bool TXTR_Load(const WadChunk& chunk);
// The bytes of a page's image that lie inside the body of the "TXTR" chunk
// that listed it: only those bytes belong to the images alone, and may leave
// memory once loaded (the rest of a damaged range is another chunk's data).
// False when none of it does.
bool TexturePages_ImageInChunk(const TexturePageRecord& page, const uint8_t** at, uint32_t* length);
// After the last chunk: a file without "TXTR" has no page for any entry to
// name, so every entry is reported once in sum and set to TPAGE_NO_TEXTURE.
void TexturePages_EndLoad();
// After the pages have their textures: entries whose source rectangle does
// not lie on the page they name are said, in sum with the first of them, and
// kept as they are (drawn, they sample past the page's edge). pageSize gives
// the size of a texture id; false where it is not known (a page outside the
// file, or one that could not be decoded).
void TexturePages_CheckRectangles(bool (*pageSize)(int32_t texture, int32_t* width, int32_t* height));
void TexturePages_Clear();
