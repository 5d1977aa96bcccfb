#include "core/Code_Patch.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// One name's chain: the word patched at each use lies `wordAt` bytes after
// the use, and holds the distance to the next use in its low `bits` bits.
struct PatchChain {
    const char* name;
    int32_t occurrences;
    int64_t first;
    int32_t wordAt;
    int bits;
};

// The words a chunk's uses may take: those of the loaded file's code chunk,
// each once (a use outside it would write an id over another chunk's bytes,
// and a word two uses share would take both ids, the second walk reading the
// first id as a distance). A file read without a code chunk has no word a
// use may take. An image patched without its chunks read has no code chunk:
// there the file bounds the uses.
struct PatchArea {
    bool code = false;
    bool noCodeChunk = false;
    int64_t begin = 0, end = 0;
    std::vector<bool> taken;  // per byte of the code chunk

    PatchArea()
    {
        end = g_WadFile.size;
        if (!g_CodeChunkSeen) {
            noCodeChunk = g_UseChunkSeen;
            return;
        }
        code = true;
        begin = g_CodeChunkOffset;
        end = std::min<int64_t>(begin + g_CodeChunkLength, g_WadFile.size);
        taken.assign(static_cast<size_t>(std::max<int64_t>(end - begin, 0)), false);
    }

    // Walks the chain without writing; false with a line at a use it refuses.
    bool Walk(const char* chunk, const PatchChain& c)
    {
        const char* name = c.name ? c.name : "";
        if (noCodeChunk) {
            ErrorConsole_Output("Bad %s chunk: %s has %d uses, but the file has no code chunk\n", chunk, name,
                                c.occurrences);
            return false;
        }
        int64_t at = c.first;
        for (int32_t k = 0; k < c.occurrences; ++k) {
            const int64_t word = at + c.wordAt;
            if (!code) {
                if (!PatchWordFits(word)) return PatchChainLeaves(chunk, name);
            } else if (word < begin || word + 4 > end) {
                ErrorConsole_Output("Bad %s chunk: use %d of %s, at offset %lld, lies outside the code chunk\n", chunk,
                                    k + 1, name, static_cast<long long>(word));
                return false;
            } else {
                const size_t from = static_cast<size_t>(word - begin);
                for (size_t b = from; b < from + 4; ++b) {
                    if (!taken[b]) continue;
                    ErrorConsole_Output(
                        "Bad %s chunk: use %d of %s, at offset %lld, is a word another use has already taken\n", chunk,
                        k + 1, name, static_cast<long long>(word));
                    return false;
                }
                for (size_t b = from; b < from + 4; ++b) taken[b] = true;
            }
            at += PatchSigned(PatchRead(word), c.bits);
        }
        return true;
    }
};

}  // namespace

bool Code_PatchFunctionRefs(const std::vector<FunctionRefRecord>& refs, bool newLayout)
{
    // Every name is resolved and every chain walked before a word is written:
    // a damaged chunk leaves the file as it was.
    std::vector<int32_t> ids(refs.size(), -1);
    PatchArea area;
    int64_t walked = 0;
    for (size_t i = 0; i < refs.size(); ++i) {
        const FunctionRefRecord& r = refs[i];
        // A name no bytecode uses needs no id: a missing built-in is reported
        // when code calls it (compiled code binds its references by name).
        if (r.occurrences <= 0) continue;
        if (!Function_Find(r.name, &ids[i]) || ids[i] < 0) {
            Error_Report("Error on load\nUnable to find function %s\n", r.name ? r.name : "");
            return false;
        }
        if (PatchChainTooLong("FUNC", r.name, r.occurrences, walked)) return false;
        if (!area.Walk("FUNC", {r.name, r.occurrences, r.firstAddress, newLayout ? 0 : 4, 32})) return false;
    }
    for (size_t i = 0; i < refs.size(); ++i) {
        const FunctionRefRecord& r = refs[i];
        int64_t at = r.firstAddress;
        for (int32_t k = 0; k < r.occurrences; ++k) {
            const int64_t word = newLayout ? at : at + 4;
            // Walked already; a bare image's chains that share words read ids as distances.
            if (!PatchWordFits(word)) return PatchChainLeaves("FUNC", r.name);
            const uint32_t old = PatchRead(word);
            uint32_t value = static_cast<uint32_t>(ids[i]);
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
    const size_t count = std::min(table.variables.size(), ids.size());
    const int bits = newLayout ? 28 : 29;
    PatchArea area;
    int64_t walked = 0;
    for (size_t i = 0; i < count; ++i) {
        const VariableRefRecord& r = table.variables[i];
        if (r.occurrences <= 0) continue;
        if (ids[i] < 0) {
            Error_Report("Error on load\nUnable to find variable %s\n", r.name ? r.name : "");
            return false;
        }
        if (PatchChainTooLong("VARI", r.name, r.occurrences, walked)) return false;
        if (!area.Walk("VARI", {r.name, r.occurrences, r.firstAddress, 4, bits})) return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const VariableRefRecord& r = table.variables[i];
        int64_t at = r.firstAddress;
        for (int32_t k = 0; k < r.occurrences; ++k) {
            if (!PatchWordFits(at + 4)) return PatchChainLeaves("VARI", r.name);
            const uint32_t old = PatchRead(at + 4);
            PatchWrite(at + 4, (old & 0xF8000000u) | (static_cast<uint32_t>(ids[i]) & 0x07FFFFFFu));
            at += PatchSigned(old, bits);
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
