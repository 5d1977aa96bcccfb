#include "rooms/Background.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "data/AssetTable.h"
#include "data/Form.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "platform/Console.h"

namespace {

AssetTable<CBackground> s_backgrounds;
// The slots the "BGND" chunk filled (those after them were added at run time).
int32_t s_fileSlots = 0;

}  // namespace

CBackground::CBackground() = default;

void CBackground::Clear() { *this = CBackground(); }

uint32_t CBackground::GetFrameEntry(int64_t index) const
{
    if (m_frameTable == nullptr || index < 0 || index >= static_cast<int64_t>(m_tileCount) * m_framesPerTile) return 0;
    uint32_t v;
    memcpy(&v, m_frameTable + index * 4, 4);
    return v;
}

void CBackground::GetImageCells(int32_t width, int32_t height, int32_t* columns, int32_t* rows) const
{
    // Cell n of a row starts at n x (size + 2 x separator) + separator.
    const auto fit = [](int64_t image, int64_t size, int64_t separator) -> int64_t {
        if (size < 1 || image < separator + size) return 0;
        return (image - separator - size) / (size + 2 * separator) + 1;
    };
    *columns = static_cast<int32_t>(std::min<int64_t>(fit(width, m_tileWidth, m_separatorX), m_columns));
    *rows = static_cast<int32_t>(std::min<int64_t>(fit(height, m_tileHeight, m_separatorY), INT32_MAX));
}

bool CBackground::CellInImage(uint32_t cell, int32_t imageColumns, int32_t imageRows) const
{
    if (m_columns < 1 || imageColumns < 1 || imageRows < 1) return false;
    const auto columns = static_cast<uint32_t>(m_columns);
    return cell % columns < static_cast<uint32_t>(imageColumns) && cell / columns < static_cast<uint32_t>(imageRows);
}

bool CBackground::LoadFromChunk(uint32_t at)
{
    Clear();
    const WadSpan file = Wad_FileSpan();
    uint32_t transparent, smooth, preload, page, version;
    if (!file.Read(at + 4ull, transparent) || !file.Read(at + 8ull, smooth) || !file.Read(at + 12ull, preload) ||
        !file.Read(at + 16ull, page) || !file.Read(at + 20ull, version)) {
        ErrorConsole_Output("Background record at %u is truncated\n", at);
        return false;
    }
    m_transparent = transparent != 0;
    m_smooth = smooth != 0;
    m_preload = preload != 0;
    if (page != 0) {
        if (!file.Read(page, m_pageEntry)) {
            ErrorConsole_Output("Background record at %u: texture-page entry %u lies outside the file\n", at, page);
            return false;
        }
        m_hasPageEntry = true;
        m_pageEntryOffset = page;
        m_width = m_pageEntry.boundingWidth;
        m_height = m_pageEntry.boundingHeight;
    }
    if (version < 2 || !g_GameHeader.version2) return true;

    int32_t f[9];
    for (int32_t i = 0; i < 9; ++i)
        if (!file.Read(at + 24ull + 4ull * i, f[i])) {
            ErrorConsole_Output("Background record at %u is truncated\n", at);
            return false;
        }
    if (!file.Read(at + 56ull, m_frameLength)) {
        ErrorConsole_Output("Background record at %u is truncated\n", at);
        return false;
    }
    m_tileWidth = f[0];
    m_tileHeight = f[1];
    m_separatorX = f[2];
    m_separatorY = f[3];
    m_columns = f[4];
    m_framesPerTile = f[5];
    m_tileCount = f[6];
    m_further = f[7];
    // The further value names the sprite made of the tile set's image: its
    // collision masks are the tiles' (-1 or no sprite there: the tiles meet nothing).
    m_spriteIndex = m_further;
    // Every tile lookup divides by these: a tile set without a usable grid
    // is refused here rather than divided by later.
    if (m_tileWidth < 1 || m_tileHeight < 1 || m_columns < 1 || m_framesPerTile < 1 || m_tileCount < 0 ||
        m_separatorX < 0 || m_separatorY < 0 || (m_hasPageEntry && (m_width < m_tileWidth || m_height < m_tileHeight))) {
        ErrorConsole_Output("Tile set at %u has an unusable tile grid (tiles %d x %d, %d columns, %d frames, image %d x %d)\n",
                            at, m_tileWidth, m_tileHeight, m_columns, m_framesPerTile, m_width, m_height);
        return false;
    }
    const uint64_t tableBytes = static_cast<uint64_t>(m_tileCount) * static_cast<uint64_t>(m_framesPerTile) * 4u;
    if (!file.Has(at + 64ull, tableBytes)) {
        ErrorConsole_Output("Tile set at %u: frame table lies outside the file\n", at);
        return false;
    }
    m_frameTable = file.data + at + 64;
    // Cells the image does not hold draw nothing (their pixels are another
    // image's on the page): said once, the tile set is kept.
    if (m_hasPageEntry) {
        int32_t columns = 0, rows = 0;
        GetImageCells(m_width, m_height, &columns, &rows);
        for (int64_t k = 0; k < static_cast<int64_t>(m_tileCount) * m_framesPerTile; ++k) {
            const uint32_t cell = GetFrameEntry(k);
            if (cell == 0 || CellInImage(cell, columns, rows)) continue;
            ErrorConsole_Output("Tile set at %u: its frame table names cell %u, which its %d x %d image does not hold "
                                "(%d x %d cells); such tiles draw nothing\n",
                                at, cell, m_width, m_height, columns, rows);
            break;
        }
    }
    return true;
}

void Background_InitAll()
{
    s_backgrounds.Clear();
    s_fileSlots = 0;
}

void Background_FreeAll() { Background_InitAll(); }

bool Background_LoadChunk(const WadChunk& chunk)
{
    const bool ok = s_backgrounds.LoadChunk(chunk, "background", "backgrounds",
                                            [](CBackground& b, uint32_t offset) { return b.LoadFromChunk(offset); });
    s_fileSlots = s_backgrounds.Count();
    return ok;
}

void Background_EndLoad()
{
    // The record's 22 bytes are taken where the offset points. At no entry
    // (inside another record or chunk) they are no entry: the tile set would
    // draw from whatever page and rectangle they hold, while the texture
    // built-ins, which look the entry up, find none.
    for (int32_t i = 0; i < s_fileSlots && i < s_backgrounds.Count(); ++i) {
        CBackground* b = s_backgrounds.Get(i);
        if (b == nullptr || !b->m_hasPageEntry || TexturePages_FindEntry(b->m_pageEntryOffset) != nullptr) continue;
        ErrorConsole_Output("Background %d (%s): its texture-page entry at offset %u is no entry of the texture-page "
                            "list; it has no image\n",
                            i, s_backgrounds.GetName(i), b->m_pageEntryOffset);
        b->m_hasPageEntry = false;
        b->m_pageEntry = TPageEntry{};
        b->m_pageEntryOffset = 0;
        b->m_width = b->m_height = 0;
    }
}

void Background_RegisterChunkLoader() { Form_RegisterChunkLoader("BGND", Background_LoadChunk); }

CBackground* Background_Get(int32_t index) { return s_backgrounds.Get(index); }
bool Background_Exists(int32_t index) { return s_backgrounds.Exists(index); }
int32_t Background_Count() { return s_backgrounds.Count(); }
const char* Background_GetName(int32_t index) { return s_backgrounds.GetName(index); }
int32_t Background_Find(const char* name) { return s_backgrounds.Find(name); }
int32_t Background_Add(CBackground* background, const char* name) { return s_backgrounds.Add(background, name); }
