#include "core/Code_Patch.h"

#include <cstring>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "data/Wad.h"
#include "platform/Console.h"

namespace {

// The loaded data file, patched in place: the runner's own copy of the file
// (or the block a caller handed the passes), never the file on disk.
uint8_t* PatchData() { return const_cast<uint8_t*>(g_WadFile.data); }

bool PatchWordFits(int64_t at) { return at >= 0 && at + 4 <= static_cast<int64_t>(g_WadFile.size); }

uint32_t PatchRead(int64_t at)
{
    uint32_t w = 0;
    memcpy(&w, PatchData() + at, 4);
    return w;
}

void PatchWrite(int64_t at, uint32_t w) { memcpy(PatchData() + at, &w, 4); }

// A chain that leaves the file is bad input: reported, and the load fails.
bool PatchChainLeaves(const char* chunk, const char* name)
{
    ErrorConsole_Output("Bad %s chunk: the uses of %s run outside the file\n", chunk, name ? name : "");
    return false;
}

// Each use is a word of the file of its own, so the uses of all the names
// of a chunk together are no more than the file has words. A chain that goes
// round (a use whose distance is 0, or a loop) or chains that share words (a
// word patched twice) mean a damaged file: walked to their counts, many such
// names would each walk the whole file. `walked` counts the uses of the
// names before this one.
bool PatchChainTooLong(const char* chunk, const char* name, int32_t occurrences, int64_t& walked)
{
    const int64_t words = static_cast<int64_t>(g_WadFile.size / 4);
    if (static_cast<int64_t>(occurrences) > words) {
        ErrorConsole_Output("Bad %s chunk: %s has %d uses, more than the file has words\n", chunk, name ? name : "",
                            occurrences);
        return true;
    }
    walked += occurrences;
    if (walked <= words) return false;
    ErrorConsole_Output("Bad %s chunk: the uses of its names up to %s are more than the file has words\n", chunk,
                        name ? name : "");
    return true;
}

// Low bits of a word read as a signed number of that many bits.
int64_t PatchSigned(uint32_t word, int bits)
{
    const uint32_t shift = 32u - static_cast<uint32_t>(bits);
    return static_cast<int32_t>(word << shift) >> shift;
}

}  // namespace

bool Code_PatchFunctionRefs(const std::vector<FunctionRefRecord>& refs, bool newLayout)
{
    int64_t walked = 0;
    for (const FunctionRefRecord& r : refs) {
        // A name no bytecode uses needs no id: a missing built-in is reported
        // when code calls it (compiled code binds its references by name).
        if (r.occurrences <= 0) continue;
        int32_t id = -1;
        if (!Function_Find(r.name, &id) || id < 0) {
            Error_Report("Error on load\nUnable to find function %s\n", r.name ? r.name : "");
            return false;
        }
        if (PatchChainTooLong("FUNC", r.name, r.occurrences, walked)) return false;
        int64_t at = r.firstAddress;
        for (int32_t k = 0; k < r.occurrences; ++k) {
            const int64_t word = newLayout ? at : at + 4;
            if (!PatchWordFits(word)) return PatchChainLeaves("FUNC", r.name);
            const uint32_t old = PatchRead(word);
            uint32_t value = static_cast<uint32_t>(id);
            if (newLayout && at >= 4) {
                uint16_t before = 0;
                memcpy(&before, PatchData() + at - 4, 2);
                if (before == 0xFFF5) value |= 0x6000000u;
            }
            PatchWrite(word, value);
            at += static_cast<int32_t>(old);
        }
    }
    return true;
}

bool Code_PatchVariableRefs(const VariableTable& table, const std::vector<int32_t>& ids, bool newLayout)
{
    int64_t walked = 0;
    for (size_t i = 0; i < table.variables.size() && i < ids.size(); ++i) {
        const VariableRefRecord& r = table.variables[i];
        if (r.occurrences <= 0) continue;
        if (ids[i] < 0) {
            Error_Report("Error on load\nUnable to find variable %s\n", r.name ? r.name : "");
            return false;
        }
        if (PatchChainTooLong("VARI", r.name, r.occurrences, walked)) return false;
        int64_t at = r.firstAddress;
        for (int32_t k = 0; k < r.occurrences; ++k) {
            if (!PatchWordFits(at + 4)) return PatchChainLeaves("VARI", r.name);
            const uint32_t old = PatchRead(at + 4);
            PatchWrite(at + 4, (old & 0xF8000000u) | (static_cast<uint32_t>(ids[i]) & 0x07FFFFFFu));
            at += PatchSigned(old, newLayout ? 28 : 29);
        }
    }
    return true;
}

void Code_TranslateOldBytecode(const std::vector<CodeEntryRecord>& entries)
{
    for (const CodeEntryRecord& e : entries) {
        if (e.length < 1) continue;
        const int64_t end = static_cast<int64_t>(e.bytecodeOffset) + e.length;
        for (int64_t at = e.bytecodeOffset; at + 4 <= end && PatchWordFits(at);) {
            const uint32_t word = PatchRead(at);
            const uint32_t top = word >> 24, op = top & 31;
            uint32_t next = op;
            if (op >= 1 && op <= 15) next = op + 4;
            else if (op == 16) next = 20;
            else if (op >= 17 && op <= 22) next = 21;
            else if (op >= 23 && op <= 30) next = op - 1;
            uint32_t w = (word & ~0x1F000000u) | (next << 24);
            if (next == 21) w = (w & ~0xFF00u) | (((top - 16) & 0xFFu) << 8);
            PatchWrite(at, w);
            at += 4;
            // The operand: 8 bytes for a double or a 64-bit integer, else 4.
            if (word & 0x40000000u) {
                const uint32_t type = (word >> 16) & 15;
                at += (type == 0 || type == 3) ? 8 : 4;
            }
        }
    }
}
