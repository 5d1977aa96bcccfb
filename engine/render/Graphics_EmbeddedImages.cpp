/*
 * Keeps two separate sets of images. For the first it checks a table of encoded images and hands
 * out pointers into it, using the program's own table whenever none is recorded. For the second it
 * reads names and page entries from a data file chunk into local vectors, which replace the shared
 * ones only when the whole chunk has passed. Linking then turns page numbers into texture ids and
 * picks the fallback texture, and has to run again whenever the page map changes.
 */
#include "render/Graphics_EmbeddedImages.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/TexturePages.h"
#include "data/Wad.h"
#include "platform/Console.h"
#include "render/Render_State.h"

// Written by the build (ostrel_embed).
extern const uint8_t g_EmbeddedImageData[];
extern const uint32_t g_EmbeddedImageDataSize;

namespace {

struct EmbeddedImageEntry {
    uint32_t size, offset;
};

// The table is not copied, so its memory must outlast every pointer handed out from it.
const uint8_t* g_embeddedTable = nullptr;
size_t g_embeddedSpanStart = 0, g_embeddedSpanEnd = 0;  // the images, as offsets into the table
std::vector<EmbeddedImageEntry> g_embeddedImageTable;

// Each entry pointer leads into g_embeddedEntries, which must not be resized while these images
// exist.
std::vector<EmbeddedImage> g_embedded;
// Page entries of the embedded images, kept apart from the "TPAG" table, and the
// page number each entry names in the file (its texture id comes from the pages).
std::vector<TPageEntry> g_embeddedEntries;
std::vector<int16_t> g_embeddedPages;

void EmbeddedImage_EnsureTable()
{
    // A refused table leaves the pointer null, so the next query falls back to the program's own.
    if (!g_embeddedTable)
        EmbeddedImage_InitTable(g_EmbeddedImageData, g_EmbeddedImageDataSize);
}

int32_t EmbeddedImage_ReadI32(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

}  // namespace

bool EmbeddedImage_InitTable(const uint8_t* table, size_t size)
{
    g_embeddedTable = nullptr;
    g_embeddedImageTable.clear();
    g_embeddedSpanStart = g_embeddedSpanEnd = 0;
    if (!table || size < 4)
        return false;
    const int32_t count = EmbeddedImage_ReadI32(table);
    // Worked out in 64 bits so that a huge count cannot wrap; 15 images need 15 x 8 + 4 = 124
    // bytes.
    if (count < 0 || uint64_t(count) * 8 + 4 > size) {
        ErrorConsole_Output("Embedded images :: the table's count %d does not fit its %zu bytes\n", count, size);
        return false;
    }
    std::vector<EmbeddedImageEntry> entries(static_cast<size_t>(count));
    size_t start = size, end = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t s = EmbeddedImage_ReadI32(table + 4 + 8 * i), o = EmbeddedImage_ReadI32(table + 8 + 8 * i);
        if (s < 0 || o < 0 || uint64_t(o) + uint64_t(s) > size) {
            ErrorConsole_Output("Embedded images :: image %d (%d bytes at %d) lies outside the table\n", i, s, o);
            return false;
        }
        entries[size_t(i)] = {uint32_t(s), uint32_t(o)};
        start = std::min(start, size_t(o));
        end = std::max(end, size_t(o) + size_t(s));
    }
    g_embeddedTable = table;
    g_embeddedImageTable = std::move(entries);
    // With no images start is still size and end is 0, so both become 0 and nothing is inside the
    // span.
    g_embeddedSpanStart = start < end ? start : 0;
    g_embeddedSpanEnd = end;
    return true;
}

int32_t EmbeddedImage_Count()
{
    EmbeddedImage_EnsureTable();
    return int32_t(g_embeddedImageTable.size());
}

bool EmbeddedImage_Get(int32_t n, const uint8_t** data, uint32_t* size)
{
    EmbeddedImage_EnsureTable();
    if (n < 0 || size_t(n) >= g_embeddedImageTable.size())
        return false;
    *data = g_embeddedTable + g_embeddedImageTable[size_t(n)].offset;
    *size = g_embeddedImageTable[size_t(n)].size;
    return true;
}

bool EmbeddedImage_Contains(const void* pointer)
{
    EmbeddedImage_EnsureTable();
    if (!g_embeddedTable || !pointer)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    // The test is on one span from the lowest offset to the highest end: with images at 20-30 and
    // 40-50, offset 35 counts as inside.
    return p >= g_embeddedTable + g_embeddedSpanStart && p < g_embeddedTable + g_embeddedSpanEnd;
}

// ---- the data file's embedded images ("EMBI") ------------------------------------------------

bool EmbeddedImage_LoadChunk(const WadChunk& chunk)
{
    // Done before any check, so a chunk that fails leaves no images and no fallback rather than
    // the previous ones.
    EmbeddedImage_Clear();
    const WadSpan b = Wad_BodySpan(chunk);
    const WadSpan file = Wad_FileSpan();
    uint32_t version = 0;
    if (!b.Read(0, version) || version != 1)
        return Wad_ChunkError(chunk, "version %u is not supported", version);
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, b, 4, 8, count, "embedded images"))
        return false;
    std::vector<EmbeddedImage> images(count);
    std::vector<TPageEntry> entries(count);
    std::vector<int16_t> pages(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameAt = 0, entryAt = 0;
        b.Read(8 + 8 * i, nameAt);
        b.Read(12 + 8 * i, entryAt);
        const char* name = nullptr;
        if (!Wad_String(nameAt, name) || !name)
            return Wad_ChunkError(chunk, "embedded image %u has no name", i);
        if (!file.Has(entryAt, 22) || entryAt == 0)
            return Wad_ChunkError(chunk, "embedded image %u: page entry at offset %u is outside the file", i, entryAt);
        TPageEntry& e = entries[i];
        // The order is that of the file: field k lies at entryAt + 2k, so the eleven take 22 bytes
        // and the page is at +20.
        int16_t* fields[11] = {&e.sourceX, &e.sourceY, &e.sourceWidth, &e.sourceHeight, &e.targetX, &e.targetY,
                               &e.targetWidth, &e.targetHeight, &e.boundingWidth, &e.boundingHeight, &e.texturePage};
        for (int k = 0; k < 11; ++k)
            file.Read(entryAt + 2 * k, *fields[k]);
        // Kept because linking overwrites texturePage with a texture id, which a second linking
        // would otherwise take for a page.
        pages[i] = e.texturePage;
        images[i].name = name;
    }
    g_embeddedEntries = std::move(entries);
    g_embeddedPages = std::move(pages);
    for (uint32_t i = 0; i < count; ++i)
        images[i].entry = &g_embeddedEntries[i];
    g_embedded = std::move(images);
    EmbeddedImage_LinkTextures();
    return true;
}

void EmbeddedImage_LinkTextures()
{
    // The page entry names a page; once "TXTR" was read it names that page's texture.
    // One naming no page read names no texture: its page number is no texture id.
    const std::vector<int32_t>& pageMap = g_Render.textures.pageMap;
    for (size_t i = 0; i < g_embeddedEntries.size() && i < g_embeddedPages.size(); ++i) {
        const int16_t page = g_embeddedPages[i];
        // With a page map of {5, 6, 9}, page 2 becomes texture 9, while page 3 or -1 becomes
        // TPAGE_NO_TEXTURE.
        g_embeddedEntries[i].texturePage =
            page >= 0 && size_t(page) < pageMap.size() ? int16_t(pageMap[size_t(page)]) : TPAGE_NO_TEXTURE;
    }
    // The fallback id is a copy of an entry's texturePage, so it is taken after the loop.
    Texture_FindFallback();
}

// The first match in chunk order wins, and upper and lower case must agree.
const EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring)
{
    if (!name)
        return nullptr;
    for (const EmbeddedImage& e : g_embedded) {
        if (substring ? strstr(e.name, name) != nullptr : strcmp(e.name, name) == 0)
            return &e;
    }
    return nullptr;
}

void Texture_FindFallback()
{
    const EmbeddedImage* e = EmbeddedImage_Find("fallbacktexture", true);
    g_Render.textures.fallbackId = e ? e->entry->texturePage : -1;
}

void EmbeddedImage_Clear()
{
    g_embedded.clear();
    g_embeddedEntries.clear();
    g_embeddedPages.clear();
    g_Render.textures.fallbackId = -1;
}
