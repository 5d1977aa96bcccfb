/*
 * Checks the container's structure and keeps one table of chunk readers for each of the two
 * passes. Form_Validate looks only at the header and at how the chunks follow one another, never
 * at what a chunk holds, and it does not consult the tables. Both registration functions go
 * through Register, and Form_FindChunkLoader later picks the table by pass. The tables are plain
 * file-level state without a lock, and Form_ClearChunkLoaders empties both.
 */
#include "data/Form.h"

#include <vector>

#include "data/Wad.h"
#include "platform/Console.h"

bool Form_Validate(const uint8_t* data, uint32_t size, bool report)
{
    // The size test comes first because the tag comparison and the length copy below touch the
    // first eight bytes directly.
    if (data == nullptr || size < 8) {
        if (report) ErrorConsole_Output("Game data: a file of %u bytes is too short to hold a FORM header\n", size);
        return false;
    }
    if (memcmp(data, "FORM", 4) != 0) {
        if (report) ErrorConsole_Output("Game data: the file does not begin with \"FORM\"\n");
        return false;
    }
    uint32_t formLength = 0;
    memcpy(&formLength, data + 4, 4);
    // The stated length leaves out the tag and the length word themselves, so a file of 100 bytes
    // must state 92.
    if (static_cast<uint64_t>(formLength) + 8 != size) {
        if (report)
            ErrorConsole_Output("Error attempting to load wad file with unexpected size %d szFORM %d\n",
                                static_cast<int>(size), static_cast<int>(formLength));
        return false;
    }
    WadSpan file{data, size};
    for (uint32_t at = 8; at < size;) {
        uint32_t tag = 0, length = 0;
        // One to seven bytes left after the last chunk also end here, so trailing padding fails
        // the check.
        if (!file.Read(at, tag) || !file.Read(at + 4, length)) {
            if (report) ErrorConsole_Output("Game data: truncated chunk header at offset %u\n", at);
            return false;
        }
        if (!file.Has(static_cast<uint64_t>(at) + 8, length)) {
            if (report)
                ErrorConsole_Output(
                    "Game data: chunk %s at offset %u has length %u, past the end of the file (%u bytes)\n",
                    Wad_TagText(tag).c_str(), at, length, size);
            return false;
        }
        // The bounds check above has passed, so this sum is at most size and cannot wrap. With
        // size 28, a chunk at 8 of length 12 moves on to 28 and ends the loop; an empty chunk
        // still advances by 8.
        at += 8 + length;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Chunk-reader tables.

namespace {

struct LoaderEntry {
    uint32_t tag = 0;
    ChunkLoader loader;
};

std::vector<LoaderEntry> s_firstPass;
std::vector<LoaderEntry> s_secondPass;

// Replacing in place keeps one entry per tag, so the first match in a lookup is the only one.
void Register(std::vector<LoaderEntry>& table, const char* tag, ChunkLoader loader)
{
    uint32_t t = Wad_Tag(tag);
    for (LoaderEntry& e : table) {
        if (e.tag == t) {
            e.loader = loader;
            return;
        }
    }
    table.push_back({t, loader});
}

}  // namespace

void Form_RegisterChunkLoader(const char* tag, ChunkLoader loader) { Register(s_secondPass, tag, loader); }

void Form_RegisterFirstPassLoader(const char* tag, ChunkLoader loader) { Register(s_firstPass, tag, loader); }

void Form_ClearChunkLoaders()
{
    s_firstPass.clear();
    s_secondPass.clear();
}

// The output is written only on a match; after false it still holds what the caller put there.
bool Form_FindChunkLoader(bool firstPass, uint32_t tag, ChunkLoader* loader)
{
    for (const LoaderEntry& e : firstPass ? s_firstPass : s_secondPass) {
        if (e.tag == tag) {
            *loader = e.loader;
            return true;
        }
    }
    return false;
}
