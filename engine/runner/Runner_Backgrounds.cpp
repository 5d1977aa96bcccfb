/*
 * Loads the BGND chunk into a list of backgrounds, some of which also carry a tile grid with a
 * table of animation frames. Background_LoadChunk empties the list, then has each CBackground read
 * its own record; a record that fails is dropped and its slot stays null. Background_Add appends
 * to the same list at run time, so its indices last only until the next load or
 * Background_FreeAll. Frame tables are not copied but read in place from the loaded file.
 */
#include "runner/Runner_Backgrounds.h"

#include <cstring>
#include <string>
#include <vector>

#include "runner/Console.h"
#include "runner/Runner_Header.h"

namespace {

std::vector<CBackground*> s_backgrounds;
std::vector<std::string*> s_names;

}  // namespace

CBackground::CBackground() = default;

void CBackground::Clear() { *this = CBackground(); }

// Out-of-range indices and backgrounds without a frame table give 0. With 3 tiles of 4 frames the
// last valid index is 11, read from byte 44 of the table. The product is taken in 64 bits so that
// large counts cannot wrap, and memcpy is used because the table may not be aligned for a 32-bit
// read.
uint32_t CBackground::GetFrameEntry(int64_t index) const
{
    if (m_frameTable == nullptr || index < 0 || index >= static_cast<int64_t>(m_tileCount) * m_framesPerTile) return 0;
    uint32_t v;
    memcpy(&v, m_frameTable + index * 4, 4);
    return v;
}

// Reads the record at a file offset. On false the fields may be half filled, so the caller must
// discard the object, as Background_LoadChunk does.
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
    // Page 0 means no image: the width and height are then not set here, and the grid check below
    // skips its image test.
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
    // Older records end here, as a plain image. The tile fields keep their defaults, and with no
    // frame table GetFrameEntry answers 0.
    if (version < 2 || !g_GameHeader.version2) return true;

    int32_t f[9];
    // The nine values cover bytes 24 to 59. Only f[0] to f[7] are stored; f[8] starts at byte 56,
    // where m_frameLength is read as well.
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
    // Every tile lookup divides by these: a tile set without a usable grid
    // is refused here rather than divided by later.
    if (m_tileWidth < 1 || m_tileHeight < 1 || m_columns < 1 || m_framesPerTile < 1 || m_tileCount < 0 ||
        m_separatorX < 0 || m_separatorY < 0 || (m_hasPageEntry && (m_width < m_tileWidth || m_height < m_tileHeight))) {
        ErrorConsole_Output("Tile set at %u has an unusable tile grid (tiles %d x %d, %d columns, %d frames, image %d x %d)\n",
                            at, m_tileWidth, m_tileHeight, m_columns, m_framesPerTile, m_width, m_height);
        return false;
    }
    // The grid check has ruled out negative counts, so the casts keep their values. 100 tiles of 3
    // frames need 1200 bytes, and a tile count of 0 needs none.
    const uint64_t tableBytes = static_cast<uint64_t>(m_tileCount) * static_cast<uint64_t>(m_framesPerTile) * 4u;
    if (!file.Has(at + 64ull, tableBytes)) {
        ErrorConsole_Output("Tile set at %u: frame table lies outside the file\n", at);
        return false;
    }
    // Points into the file's own memory, so this background must not be asked for frames once that
    // memory is released.
    m_frameTable = file.data + at + 64;
    return true;
}

// Deletes the backgrounds themselves, so pointers handed out by Background_Get are dead
// afterwards.
void Background_InitAll()
{
    for (CBackground* b : s_backgrounds) delete b;
    for (std::string* n : s_names) delete n;
    s_backgrounds.clear();
    s_names.clear();
}

void Background_FreeAll() { Background_InitAll(); }

bool Background_LoadChunk(const WadChunk& chunk)
{
    Background_InitAll();
    if (chunk.length == 0) return true;
    const WadSpan body = Wad_BodySpan(chunk);
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 0, 4, count, "backgrounds")) return false;
    s_backgrounds.assign(count, nullptr);
    s_names.assign(count, nullptr);
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        body.Read(4 + uint64_t(i) * 4, offset);
        if (offset == 0) continue;
        uint32_t nameRef = 0;
        const char* name = nullptr;
        if (!Wad_FileSpan().Read(offset, nameRef) || !Wad_String(nameRef, name) || name == nullptr) {
            ok = Wad_ChunkError(chunk, "background %u has no readable name", i);
            continue;
        }
        auto* b = new CBackground();
        if (!b->LoadFromChunk(offset)) {
            delete b;
            ok = Wad_ChunkError(chunk, "background %u (%s) could not be read", i, name);
            continue;
        }
        s_backgrounds[i] = b;
        s_names[i] = new std::string(name);
    }
    return ok;
}

void Background_RegisterChunkLoader() { Form_RegisterChunkLoader("BGND", Background_LoadChunk); }

CBackground* Background_Get(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_backgrounds.size())) return nullptr;
    return s_backgrounds[index];
}

bool Background_Exists(int32_t index) { return Background_Get(index) != nullptr; }
int32_t Background_Count() { return static_cast<int32_t>(s_backgrounds.size()); }

const char* Background_GetName(int32_t index)
{
    if (!Background_Exists(index) || s_names[index] == nullptr) return "<undefined>";
    return s_names[index]->c_str();
}

int32_t Background_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < s_backgrounds.size(); ++i)
        if (s_backgrounds[i] && s_names[i] && *s_names[i] == name) return static_cast<int32_t>(i);
    return -1;
}

// The list takes ownership: the object must come from new, since Background_InitAll deletes it. A
// null name is stored as an empty one. Names may repeat, and Background_Find then returns the
// lowest index.
int32_t Background_Add(CBackground* background, const char* name)
{
    s_backgrounds.push_back(background);
    s_names.push_back(new std::string(name ? name : ""));
    return static_cast<int32_t>(s_backgrounds.size()) - 1;
}
