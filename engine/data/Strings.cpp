/*
 * Builds the global string table and looks entries up by index. STRG_Load empties the table first
 * and swaps the new one in only when every record has resolved, so after a failure Strings_Get
 * returns null for any index.
 */
#include "data/Strings.h"

#include "platform/Console.h"

std::vector<const char*> g_StringTable;

void Strings_Clear() { g_StringTable.clear(); }

const char* Strings_Get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_StringTable.size()) return nullptr;
    return g_StringTable[index];
}

bool STRG_Load(const WadChunk& chunk)
{
    DebugConsole_Output("ID_STRG\n");
    const WadSpan b = Wad_BodySpan(chunk);
    uint32_t count = 0;
    g_StringTable.clear();
    if (!Wad_ReadCount(chunk, b, 0, 4, count, "strings")) return false;
    std::vector<const char*> table(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = 0;
        // A record at offset 100 has its text at 104. The range test comes before the addition,
        // since 0xFFFFFFFE plus 4 would wrap to 2.
        b.Read(4 + 4 * i, record);
        // The table holds record offsets; the text follows the length word.
        if (record > UINT32_MAX - 4 || !Wad_String(record + 4, table[i]) || table[i] == nullptr)
            return Wad_ChunkError(chunk, "string %u at offset %u is not a whole string record", i, record);
    }
    g_StringTable = std::move(table);
    return true;
}
