/*
 * Turns the three program chunks into global tables for later code to bind and patch. Each loader
 * checks its chunk against spans, fills a table of its own and moves it into the global as its
 * last step, so an error halfway leaves no partly filled table behind. All three choose the record
 * layout by the header's bytecode version, so the header has to be loaded before them.
 * CodeChunks_Clear puts the shared state back to that of no game loaded.
 */
#include "data/Code_Chunks.h"

#include <algorithm>

#include "data/Header.h"
#include "data/Wad.h"
#include "platform/Console.h"

// The records in these tables hold name pointers obtained from Wad_String, not copies, so they are
// usable only as long as those strings are.
std::vector<CodeEntryRecord> g_CodeEntries;
bool g_CodeChunkSeen = false;
uint32_t g_CodeChunkOffset = 0;
uint32_t g_CodeChunkLength = 0;
bool g_UseChunkSeen = false;
std::vector<FunctionRefRecord> g_FunctionRefs;
std::vector<CodeLocalsRecord> g_CodeLocals;
VariableTable g_Variables;

void CodeChunks_Clear()
{
    g_CodeEntries.clear();
    g_CodeChunkSeen = false;
    g_CodeChunkOffset = 0;
    g_CodeChunkLength = 0;
    g_UseChunkSeen = false;
    g_FunctionRefs.clear();
    g_CodeLocals.clear();
    // A fresh table also drops the body pointer, which is borrowed from the chunk and not owned.
    g_Variables = VariableTable();
    Wad_SetRewrittenRange(0, 0);
}

namespace {

bool NewLayout() { return g_GameHeader.bytecodeVersion >= 15; }

// The most global or instance variables "VARI" may declare.
constexpr uint32_t kVariableCountLimit = 1u << 20;

// A name field: a string reference that must resolve (0 gives null).
bool ReadName(const WadChunk& chunk, const WadSpan& span, uint64_t at, const char*& name, const char* what,
              uint32_t index)
{
    uint32_t ref = 0;
    if (!span.Read(at, ref)) return Wad_ChunkError(chunk, "%s %u is cut off", what, index);
    // Reference 0 passes with a null name. Callers that need a name test for null themselves:
    // function references and old-layout variables do, while code entries and locals accept it.
    if (!Wad_String(ref, name)) return Wad_ChunkError(chunk, "%s %u: name reference %u is not a string", what, index, ref);
    return true;
}

}  // namespace

bool CODE_Load(const WadChunk& chunk)
{
    DebugConsole_Output("Code_Load()\n");
    // Set before any check, so the flag, offset and length describe the chunk even when its
    // entries are then refused.
    g_CodeChunkSeen = true;
    g_CodeChunkOffset = chunk.offset;
    g_CodeChunkLength = chunk.length;
    Wad_SetRewrittenRange(chunk.offset, chunk.length);
    g_CodeEntries.clear();
    const WadSpan b = Wad_BodySpan(chunk);
    const WadSpan file = Wad_FileSpan();
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, b, 0, 4, count, "code entries")) return false;
    const bool newLayout = NewLayout();
    std::vector<CodeEntryRecord> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        b.Read(4 + 4 * i, at);
        CodeEntryRecord& e = entries[i];
        // One check covers the fixed part of the record, so the reads below need none: 20 bytes in
        // the new layout (name, length, two 16-bit fields, relative offset, start offset), 8 in
        // the old (name, length).
        if (!file.Has(at, newLayout ? 20 : 8) || at == 0)
            return Wad_ChunkError(chunk, "code entry %u at offset %u is outside the file", i, at);
        if (!ReadName(chunk, file, at, e.name, "code entry", i)) return false;
        file.Read(at + 4, e.length);
        // In the old layout the bytecode follows the 8-byte record directly: a record at 1000 has
        // its bytecode at 1008. The new layout replaces this value below.
        uint64_t bytecode = static_cast<uint64_t>(at) + 8;
        if (newLayout) {
            uint16_t bits = 0;
            int32_t relative = 0;
            file.Read(at + 8, e.locals);
            file.Read(at + 10, bits);
            file.Read(at + 12, relative);
            file.Read(at + 16, e.startOffset);
            // One 16-bit field holds both values: 0xA002 gives 2 arguments and flags 5.
            e.arguments = bits & 0x1FFF;
            e.flags = static_cast<uint8_t>(bits >> 13);
            // The offset is signed and counts from its own field, 12 bytes into the record, so
            // bytecode may lie before its record: a record at 1000 with -212 gives 1000 + 12 - 212
            // = 800.
            bytecode = static_cast<uint64_t>(static_cast<int64_t>(at) + 12 + relative);
            if (e.startOffset > e.length)
                return Wad_ChunkError(chunk, "code entry %u starts at %u of %u bytecode bytes", i, e.startOffset, e.length);
        }
        // A negative sum has wrapped to a huge unsigned value; the cast back to signed catches it
        // before the span is asked.
        if (static_cast<int64_t>(bytecode) < 0 || !file.Has(bytecode, e.length))
            return Wad_ChunkError(chunk, "code entry %u: %u bytes of bytecode lie outside the file", i, e.length);
        // Bytecode is the code chunk's own: elsewhere it would be other
        // chunks' bytes, run as code and (old layout) translated in place.
        if (e.length > 0 && (bytecode < chunk.offset || bytecode - chunk.offset > chunk.length ||
                             e.length > chunk.length - (bytecode - chunk.offset)))
            return Wad_ChunkError(chunk, "code entry %u: %u bytes of bytecode at offset %llu lie outside the chunk", i,
                                  e.length, static_cast<unsigned long long>(bytecode));
        e.bytecodeOffset = static_cast<uint32_t>(bytecode);
    }
    // The old layout's bytecode is each entry's own, and the load translates
    // it in place entry by entry: bytecode two entries share would be
    // translated twice, into other instructions.
    if (!newLayout) {
        // Indices of the entries that have bytecode; an empty one cannot overlap anything.
        std::vector<uint32_t> order;
        for (uint32_t i = 0; i < count; ++i)
            if (entries[i].length > 0) order.push_back(i);
        // Equal offsets fall back to the index, so the order, and with it the entry an error
        // names, is always the same.
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            const uint32_t x = entries[a].bytecodeOffset, y = entries[b].bytecodeOffset;
            return x != y ? x < y : a < b;
        });
        // Once sorted by start, comparing neighbours is enough: if any two entries overlap, some
        // adjacent pair does too.
        for (size_t k = 1; k < order.size(); ++k) {
            const CodeEntryRecord &before = entries[order[k - 1]], &e = entries[order[k]];
            // Touching is allowed: 20 bytes at 100 end at 120, so a next entry at 120 passes and
            // one at 110 is refused. The sum is taken in 64 bits so that it cannot wrap.
            if (static_cast<uint64_t>(before.bytecodeOffset) + before.length > e.bytecodeOffset)
                return Wad_ChunkError(chunk, "code entry %u: its bytecode overlaps that of code entry %u",
                                      std::max(order[k - 1], order[k]), std::min(order[k - 1], order[k]));
        }
    }
    g_CodeEntries = std::move(entries);
    return true;
}

bool FUNC_Load(const WadChunk& chunk)
{
    g_UseChunkSeen = true;
    g_FunctionRefs.clear();
    g_CodeLocals.clear();
    const WadSpan b = Wad_BodySpan(chunk);
    uint32_t count = 0, at = 0;
    if (NewLayout()) {
        if (!Wad_ReadCount(chunk, b, 0, 12, count, "function references")) return false;
        at = 4;
    } else {
        if (chunk.length % 12 != 0)
            return Wad_ChunkError(chunk, "%u bytes are not a whole number of 12-byte records", chunk.length);
        // The old layout stores no count, so the length gives it: 36 bytes are 3 records.
        count = chunk.length / 12;
    }
    std::vector<FunctionRefRecord> functions(count);
    // The position outlives the loop: in the new layout it ends on the count of the code-locals
    // table, at 4 + 2 * 12 = 28 after two references.
    for (uint32_t i = 0; i < count; ++i, at += 12) {
        if (!ReadName(chunk, b, at, functions[i].name, "function reference", i)) return false;
        if (!functions[i].name) return Wad_ChunkError(chunk, "function reference %u has no name", i);
        b.Read(at + 4, functions[i].occurrences);
        b.Read(at + 8, functions[i].firstAddress);
    }

    std::vector<CodeLocalsRecord> locals;
    if (NewLayout()) {
        // The code-locals table: {local count n, code name, n x {index, local name}} per entry.
        uint32_t entries = 0;
        if (!Wad_ReadCount(chunk, b, at, 8, entries, "code-locals entries")) return false;
        at += 4;
        locals.reserve(entries);
        for (uint32_t i = 0; i < entries; ++i) {
            CodeLocalsRecord row;
            uint32_t n = 0;
            if (!Wad_ReadCount(chunk, b, at, 8, n, "locals")) return false;
            // Covers the row's 8-byte head and its n pairs at once: 3 locals need 32 bytes.
            if (!b.Has(at, 8ull + 8ull * n)) return Wad_ChunkError(chunk, "code-locals entry %u is cut off", i);
            if (!ReadName(chunk, b, at + 4, row.codeName, "code-locals entry", i)) return false;
            at += 8;
            row.localNames.resize(n);
            // The index word of each pair is not read; a local's place in localNames is its
            // position in the row.
            for (uint32_t k = 0; k < n; ++k, at += 8)
                if (!ReadName(chunk, b, at + 4, row.localNames[k], "local", k)) return false;
            locals.push_back(std::move(row));
        }
    }
    // Both tables are stored together, so an error in the locals leaves the function references
    // empty as well.
    g_FunctionRefs = std::move(functions);
    g_CodeLocals = std::move(locals);
    return true;
}

bool VARI_Load(const WadChunk& chunk)
{
    DebugConsole_Output("VARI_Load()\n");
    g_UseChunkSeen = true;
    VariableTable table;
    table.body = chunk.body;
    // Whole words only: a body of 30 bytes counts as 7.
    table.words = chunk.length / 4;
    const WadSpan b = Wad_BodySpan(chunk);
    // 32 bytes are the new layout's three counts (12) and one record (20). A shorter chunk still
    // hands over its body and word count.
    if (chunk.length < 32) {  // no declared variables
        g_Variables = std::move(table);
        return true;
    }
    if (NewLayout()) {
        b.Read(0, table.globalCount);
        b.Read(4, table.instanceCount);
        b.Read(8, table.maxLocals);
        if (table.instanceCount == 0) table.instanceCount = 2;
        // The counts size the name tables, the global object and the
        // direct slots of every instance before any variable is named.
        if (table.globalCount > kVariableCountLimit || table.instanceCount > kVariableCountLimit)
            return Wad_ChunkError(chunk, "%u global and %u instance variables are more than the %u of each a game may have",
                                  table.globalCount, table.instanceCount, kVariableCountLimit);
        uint32_t i = 0;
        // Bytes at the end too few for a record are ignored without an error: a body of 60 bytes
        // holds two records and leaves 8 over.
        for (uint32_t at = 12; b.Has(at, 20); at += 20, ++i) {
            VariableRefRecord r;
            uint32_t ref = 0;
            // The reference is looked at first because ReadName would accept 0 as a null name and
            // the loop would run on.
            b.Read(at, ref);
            if (ref == 0) break;  // a record without a name ends the chunk
            if (!ReadName(chunk, b, at, r.name, "variable", i)) return false;
            b.Read(at + 4, r.scopeKind);
            b.Read(at + 8, r.id);
            b.Read(at + 12, r.occurrences);
            b.Read(at + 16, r.firstAddress);
            table.variables.push_back(r);
        }
    } else {
        if (chunk.length % 12 != 0)
            return Wad_ChunkError(chunk, "%u bytes are not a whole number of 12-byte records", chunk.length);
        // These records carry no scope or id, and the chunk no counts, so those fields keep their
        // zero defaults.
        for (uint32_t at = 0, i = 0; at < chunk.length; at += 12, ++i) {
            VariableRefRecord r;
            if (!ReadName(chunk, b, at, r.name, "variable", i)) return false;
            if (!r.name) return Wad_ChunkError(chunk, "variable %u has no name", i);
            b.Read(at + 4, r.occurrences);
            b.Read(at + 8, r.firstAddress);
            table.variables.push_back(r);
        }
    }
    // An error return above skips this and leaves g_Variables as it was, though g_UseChunkSeen is
    // already set.
    g_Variables = std::move(table);
    return true;
}
