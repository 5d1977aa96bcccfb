/*
 * Fills three global lists from their chunks, each replaced as a whole. The two code lists share
 * ReadIndexList, which stores the indices without checking that such entries exist. Each loader
 * empties its list before it reads, so a refused count leaves it empty, not with older data.
 */
#include "data/Game_Lists.h"

#include "data/Wad.h"

std::vector<uint32_t> g_GlobalInitCode;
std::vector<uint32_t> g_GameEndCode;
std::vector<const char*> g_FeatureList;

void GameLists_Clear()
{
    g_GlobalInitCode.clear();
    g_GameEndCode.clear();
    g_FeatureList.clear();
}

static bool ReadIndexList(const WadChunk& chunk, std::vector<uint32_t>& out)
{
    const WadSpan b = Wad_BodySpan(chunk);
    uint32_t count = 0;
    out.clear();
    if (!Wad_ReadCount(chunk, b, 0, 4, count, "code-entry indices")) return false;
    out.resize(count);
    // The indices start after the count word, so index 2 is read at body offset 12.
    for (uint32_t i = 0; i < count; ++i) b.Read(4 + 4 * i, out[i]);
    return true;
}

bool GLOB_Load(const WadChunk& chunk) { return ReadIndexList(chunk, g_GlobalInitCode); }
bool GMEN_Load(const WadChunk& chunk) { return ReadIndexList(chunk, g_GameEndCode); }

bool FEAT_Load(const WadChunk& chunk)
{
    const WadSpan b = Wad_BodySpan(chunk);
    uint32_t count = 0;
    g_FeatureList.clear();
    if (!Wad_ReadCount(chunk, b, 0, 4, count, "features")) return false;
    std::vector<const char*> list(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ref = 0;
        b.Read(4 + 4 * i, ref);
        // The list is still local here, so one bad reference leaves the global list empty, not
        // half filled.
        if (!Wad_String(ref, list[i])) return Wad_ChunkError(chunk, "feature %u: reference %u is not a string", i, ref);
    }
    g_FeatureList = std::move(list);
    return true;
}
