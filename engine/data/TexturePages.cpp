#include "data/TexturePages.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/Console.h"

std::vector<TPageEntryRecord> g_TPageEntries;
std::vector<TexturePageRecord> g_TexturePages;

namespace {
uint64_t s_entriesGeneration = 1;
// Whether "TXTR" was read since the last clear. Its reader turns the page
// numbers of the entries into texture ids, once: entries read after it, or a
// second page list, would be mapped never or twice.
bool s_pagesRead = false;
// The body of the "TXTR" chunk read: the file's offset and its length.
uint32_t s_pagesChunkOffset = 0, s_pagesChunkLength = 0;
}

uint64_t TexturePages_EntriesGeneration() { return s_entriesGeneration; }

void TexturePages_Clear()
{
    g_TPageEntries.clear();
    ++s_entriesGeneration;
    g_TexturePages.clear();
    s_pagesRead = false;
    s_pagesChunkOffset = s_pagesChunkLength = 0;
}

bool TexturePages_ImageInChunk(const TexturePageRecord& page, const uint8_t** at, uint32_t* length)
{
    if (page.image == nullptr || page.imageOffset == 0 || s_pagesChunkLength == 0) return false;
    const uint64_t first = std::max<uint64_t>(page.imageOffset, s_pagesChunkOffset);
    const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(page.imageOffset) + page.imageLength,
                                            static_cast<uint64_t>(s_pagesChunkOffset) + s_pagesChunkLength);
    if (end <= first) return false;
    *at = page.image + (first - page.imageOffset);
    *length = static_cast<uint32_t>(end - first);
    return true;
}

TextureImageKind TexturePage_ImageKind(const uint8_t* image, uint32_t length)
{
    static const uint8_t png[4] = {0x89, 'P', 'N', 'G'};
    if (image == nullptr || length < 3) return TextureImageKind::None;
    if (length >= 4) {
        if (memcmp(image, "RAW ", 4) == 0) return TextureImageKind::Raw;
        if (memcmp(image, "GIF8", 4) == 0) return TextureImageKind::Gif;
        if (memcmp(image, png, 4) == 0) return TextureImageKind::Png;
        if (memcmp(image, "fioq", 4) == 0) return TextureImageKind::Qoi;
        if (memcmp(image, "2zoq", 4) == 0) return TextureImageKind::QoiBzip2;
    }
    if (image[0] == 0xFF && image[1] == 0xD8 && image[2] == 0xFF) return TextureImageKind::Jpeg;
    return TextureImageKind::None;
}

void TexturePages_EndLoad()
{
    // Kept, the page numbers would be taken for texture ids and draw
    // whatever texture has that id.
    if (s_pagesRead || g_TPageEntries.empty()) return;
    ErrorConsole_Output("Game data: %u texture-page entries but no texture pages (no TXTR chunk); they name no texture\n",
                        static_cast<unsigned>(g_TPageEntries.size()));
    for (TPageEntryRecord& r : g_TPageEntries) r.entry.texturePage = TPAGE_NO_TEXTURE;
}

TPageEntryRecord* TexturePages_FindEntry(uint32_t fileOffset)
{
    // Hashed, and made again whenever the table is replaced: every tile set
    // and font of the file looks its entry up, and a damaged file may hold
    // hundreds of thousands of both.
    static uint64_t indexedGeneration = 0;
    static std::unordered_map<uint32_t, size_t> index;
    if (indexedGeneration != s_entriesGeneration) {
        index.clear();
        for (size_t i = 0; i < g_TPageEntries.size(); ++i) index.emplace(g_TPageEntries[i].fileOffset, i);
        indexedGeneration = s_entriesGeneration;
    }
    const auto it = index.find(fileOffset);
    return it == index.end() || it->second >= g_TPageEntries.size() ? nullptr : &g_TPageEntries[it->second];
}

void TexturePages_CheckRectangles(bool (*pageSize)(int32_t texture, int32_t* width, int32_t* height))
{
    uint32_t outside = 0;
    size_t first = 0;
    int32_t firstWidth = 0, firstHeight = 0;
    for (size_t i = 0; i < g_TPageEntries.size(); ++i) {
        const TPageEntry& e = g_TPageEntries[i].entry;
        int32_t w = 0, h = 0;
        if (e.texturePage == TPAGE_NO_TEXTURE || !pageSize(e.texturePage, &w, &h)) continue;
        if (e.sourceX >= 0 && e.sourceY >= 0 && e.sourceWidth >= 0 && e.sourceHeight >= 0 &&
            e.sourceX + e.sourceWidth <= w && e.sourceY + e.sourceHeight <= h)
            continue;
        if (outside++ == 0) {
            first = i;
            firstWidth = w;
            firstHeight = h;
        }
    }
    if (outside == 0) return;
    const TPageEntryRecord& r = g_TPageEntries[first];
    ErrorConsole_Output("Game data: %u texture-page entries take a rectangle outside their page; the first, entry %u "
                        "at offset %u, takes %d x %d at (%d, %d) of a page of %d x %d\n",
                        outside, static_cast<unsigned>(first), r.fileOffset, r.entry.sourceWidth, r.entry.sourceHeight,
                        r.entry.sourceX, r.entry.sourceY, firstWidth, firstHeight);
}

bool TPAG_Load(const WadChunk& chunk)
{
    if (s_pagesRead)
        return Wad_ChunkError(chunk, "texture-page entries after the texture pages; the entries read before are kept");
    g_TPageEntries.clear();
    ++s_entriesGeneration;
    const WadSpan b = Wad_BodySpan(chunk);
    const WadSpan file = Wad_FileSpan();
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, b, 0, 4, count, "texture-page entries")) return false;
    std::vector<TPageEntryRecord> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        b.Read(4 + 4 * i, at);
        if (at == 0 || !file.Has(at, 22))
            return Wad_ChunkError(chunk, "texture-page entry %u at offset %u is outside the file", i, at);
        TPageEntry& e = entries[i].entry;
        int16_t* fields[11] = {&e.sourceX, &e.sourceY, &e.sourceWidth, &e.sourceHeight, &e.targetX, &e.targetY,
                               &e.targetWidth, &e.targetHeight, &e.boundingWidth, &e.boundingHeight, &e.texturePage};
        for (int k = 0; k < 11; ++k) file.Read(at + 2 * k, *fields[k]);
        entries[i].fileOffset = at;
    }
    g_TPageEntries = std::move(entries);
    ++s_entriesGeneration;
    return true;
}

bool TXTR_Load(const WadChunk& chunk)
{
    if (s_pagesRead) return Wad_ChunkError(chunk, "a second list of texture pages; the first one is kept");
    g_TexturePages.clear();
    const WadSpan b = Wad_BodySpan(chunk);
    const WadSpan file = Wad_FileSpan();
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, b, 0, 4, count, "texture pages")) return false;
    std::vector<TexturePageRecord> pages(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        b.Read(4 + 4 * i, at);
        if (at == 0 || !file.Has(at, 28))
            return Wad_ChunkError(chunk, "texture page %u at offset %u is outside the file", i, at);
        TexturePageRecord& p = pages[i];
        file.Read(at, p.flags);
        file.Read(at + 4, p.mipLevels);
        file.Read(at + 8, p.imageLength);
        file.Read(at + 12, p.width);
        file.Read(at + 16, p.height);
        file.Read(at + 20, p.groupIndex);
        file.Read(at + 24, p.imageOffset);
        if (p.imageOffset != 0) {
            if (!file.Has(p.imageOffset, p.imageLength))
                return Wad_ChunkError(chunk, "texture page %u: %u bytes of image at offset %u lie outside the file", i,
                                      p.imageLength, p.imageOffset);
            p.image = file.data + p.imageOffset;
            p.kind = TexturePage_ImageKind(p.image, p.imageLength);
            // The decoders name an image of four bytes or more that is of no
            // kind they know; a shorter one would fail without a word.
            if (p.kind == TextureImageKind::None && p.imageLength < 4)
                ErrorConsole_Output("Game data: texture page %u: an image of %u bytes is too short to tell its kind; "
                                    "it is not decoded\n",
                                    i, p.imageLength);
        }
    }
    g_TexturePages = std::move(pages);
    s_pagesRead = true;
    s_pagesChunkOffset = chunk.offset;
    s_pagesChunkLength = chunk.length;

    // Every entry must name one of these pages. One that does not names no
    // texture from here on: its number is no texture id, and kept it would
    // draw whatever texture happens to have that id.
    for (TPageEntryRecord& r : g_TPageEntries)
        if (r.entry.texturePage < 0 || static_cast<uint32_t>(r.entry.texturePage) >= count) {
            ErrorConsole_Output("what!!!!\n");
            r.entry.texturePage = TPAGE_NO_TEXTURE;
        }
    return true;
}
