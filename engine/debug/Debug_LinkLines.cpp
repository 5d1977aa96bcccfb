// Source lines ("#line" markers) and the bytecode listing.
#include "debug/Debug_LinkLines.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/VM_Buffer.h"
#include "core/Variable_Names.h"
#include "data/DebugSideFile.h"
#include "debug/Debug_LinkWire.h"
#include "platform/Console.h"

namespace {

// Turns a bytecode offset into a source line number and that line's text, and prints bytecode as a
// readable listing. A lookup starts from a code entry: its block in the debug side file is parsed
// once into a line table and a text, a binary search finds the table entry for the offset, and a
// second search over the text's newlines gives the line number. Two caches carry the state: one
// holds parsed blocks until the side file's generation changes, the other holds newline tables
// keyed by text address. The listing half works straight from the code bytes and does not need the
// side file.
constexpr int32_t kLineMax = 255;
// "%f" of any double: sign, 309 digits, the point, 6 decimals and the 0.
constexpr size_t kDoubleTextMax = 320;

// Decodes the UTF-8 code point at p (a bad byte counts as one point).
const char* NextPoint(const char* p, uint32_t* cp)
{
    const auto c = static_cast<uint8_t>(*p);
    // The lead byte's high bits give the length. A stray continuation byte or an unknown lead
    // counts as 1, so the walk moves on by at least one byte.
    int32_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // Setting n to 1 also ends the loop. The text's terminating 0 is not a continuation byte, so a
    // sequence cut off by the end stops there and p never passes the terminator.
    for (int32_t i = 1; i < n; ++i)
        if ((static_cast<uint8_t>(p[i]) & 0xC0) != 0x80) n = 1;
    *cp = n == 1 ? c : c & (0xFF >> (n + 1));
    // Each continuation byte adds six bits. C3 A9 has n = 2: the lead leaves 3, then (3 << 6) |
    // 0x29 gives 0xE9.
    for (int32_t i = 1; i < n; ++i) *cp = (*cp << 6) | (static_cast<uint8_t>(p[i]) & 0x3F);
    return p + n;
}

// One stretch of text with a single line number. It runs from its own position up to, but not
// including, the next mark's position; positions count code points, not bytes.
struct LineMark {
    int32_t position;
    int32_t line;
    std::string file;
};

// {position of a newline, source line of the text after it, file}: first
// {0, 1}, last the final position.
std::vector<LineMark> ParseLineMarkers(const char* text)
{
    std::vector<uint32_t> points;
    // Where each point's bytes start, and the text's end: a file name is
    // taken as the bytes it was written in.
    std::vector<const char*> starts;
    const char* p = text;
    while (*p != 0) {
        uint32_t cp;
        starts.push_back(p);
        p = NextPoint(p, &cp);
        points.push_back(cp);
    }
    // One extra start for the text's end, so a file name that runs to the last point can still use
    // starts[n] as its end.
    starts.push_back(p);
    std::vector<LineMark> marks{{0, 1, {}}};
    int32_t line = 1;
    std::string file;
    const auto n = static_cast<int32_t>(points.size());
    for (int32_t i = 0; i < n; ++i) {
        if (points[i] != '\n') continue;
        static const char kMarker[] = "#line ";
        // The marker starts one character after the newline.
        bool marker = i + 7 < n;
        for (int32_t k = 0; marker && k < 6; ++k) marker = points[i + 2 + k] == static_cast<uint32_t>(kMarker[k]);
        if (marker) {
            // The six marker characters fill i + 2 to i + 7, so the name starts at i + 8 and runs
            // to the next blank or line break. With i + 7 < n, i + 8 is at most n, which starts
            // still covers.
            int32_t at = i + 8;
            while (at < n && points[at] != ' ' && points[at] != '\t' && points[at] != '\n' && points[at] != '\r') ++at;
            const std::string name(starts[i + 8], starts[at]);
            while (at < n && (points[at] == ' ' || points[at] == '\t')) ++at;
            // The cap is tested before each digit, so the value ends at 999999999 at most and
            // cannot overflow int32_t.
            int32_t number = 0;
            while (at < n && points[at] >= '0' && points[at] <= '9' && number < 100000000)
                number = number * 10 + static_cast<int32_t>(points[at++] - '0');
            line = number - 1;
            file = name;
        }
        ++line;
        marks.push_back({i, line, file});
    }
    // Closing mark: it bounds the last stretch, so a search can read marks[mid + 1] without a
    // special case.
    marks.push_back({n, line, {}});
    return marks;
}

// Parses a text on first use and afterwards finds it by address, not by content. The text must
// therefore stay allocated and unchanged while its address is in use. The returned reference
// survives later insertions, since an unordered_map does not move its elements when it grows.
const std::vector<LineMark>& LineTableOf(const char* text)
{
    static std::unordered_map<const char*, std::vector<LineMark>> cache;
    auto it = cache.find(text);
    if (it == cache.end()) it = cache.emplace(text, ParseLineMarkers(text)).first;
    return it->second;
}

struct CodeLinesCache {
    // The side file the blocks were read from: a later one may be read into
    // the block the earlier one had, with the same size.
    uint32_t generation = 0;
    bool filled = false;
    // Keyed by the block's address inside the loaded side file. The unique_ptr keeps each
    // DebugCodeLines in place when the map rehashes or the entry is retired, so its text keeps the
    // same address.
    std::unordered_map<const uint8_t*, std::unique_ptr<DebugCodeLines>> blocks;
    // Texts of an earlier side file stay allocated: the source-line cache is
    // keyed by a text's address, which must not name another text later.
    std::vector<std::unique_ptr<DebugCodeLines>> retired;
};
CodeLinesCache g_CodeLinesCache;

// Parses one block and stores it in the cache. Each size is checked against the bytes left before
// it is used, so a damaged block gives null instead of a huge allocation or a read past the file.
// A null result is not cached; the next request parses the block again.
const DebugCodeLines* ReadCodeLines(const uint8_t* block)
{
    const uint8_t* end = g_DebugSideFile.bytes.data() + g_DebugSideFile.bytes.size();
    if (block < g_DebugSideFile.bytes.data() || block >= end) return nullptr;
    DebugReader in{block, end};
    const uint32_t tableBytes = in.U32();
    if (!in.Ok() || tableBytes % 8 != 0 || tableBytes > in.Left()) return nullptr;
    auto lines = std::make_unique<DebugCodeLines>();
    lines->table.resize(tableBytes / 8);
    for (DebugLineEntry& e : lines->table) {
        e.codeOffset = in.S32();
        e.textPosition = in.S32();
    }
    const uint32_t length = in.U32();
    if (!in.Ok() || length > in.Left()) return nullptr;
    lines->text.assign(reinterpret_cast<const char*>(in.cursor), length);
    // Cuts the text at its first zero byte, so the string's size agrees with the functions that
    // walk it as a C string.
    lines->text.resize(strnlen(lines->text.c_str(), length));
    return g_CodeLinesCache.blocks.emplace(block, std::move(lines)).first->second.get();
}

// Both tables are indexed by a 4-bit type code, hence 16 entries. Size 0 means that no operand
// bytes follow the instruction word for that type.
const char* const kTypeSuffix[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds", ".~", ".u", "", "", "", "", "", ".e"};
const int32_t kTypeSize[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Adds nothing when the column is already at or past the target, so a long field pushes the rest
// of the line to the right.
void Pad(std::string& s, int32_t& column, int32_t to)
{
    for (; column < to; ++column) s += ' ';
}

}  // namespace

const DebugLineEntry* Debug_FindLineEntry(const DebugLineEntry* table, int32_t count, int32_t codeOffset)
{
    if (table == nullptr || count <= 0 || table[0].codeOffset > codeOffset) return nullptr;
    int32_t lo = 0, hi = count - 1;
    while (lo < hi) {
        // Rounds up so that lo = mid always makes progress; rounding down would loop forever at hi
        // = lo + 1. With offsets 0, 8, 20 and a search for 12, mid 1 moves lo to 1, mid 2 moves hi
        // to 1, and the entry at 8 is returned. Among equal offsets the last one wins.
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (table[mid].codeOffset <= codeOffset) lo = mid;
        else hi = mid - 1;
    }
    return &table[lo];
}

// Searches for the mark whose half-open stretch holds the position. A negative position, or one at
// or past the end of the text, falls in no stretch and gives -1. The caller's file string is left
// untouched when the mark has no file name.
int32_t Debug_GetSourceLine(const DebugLineEntry* entry, const char* text, std::string* file)
{
    if (entry == nullptr || text == nullptr) return -1;
    const std::vector<LineMark>& marks = LineTableOf(text);
    const int32_t p = entry->textPosition;
    // The closing mark is left out of the search, so mid + 1 is a valid index.
    int32_t lo = 0, hi = static_cast<int32_t>(marks.size()) - 2;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (marks[mid].position > p) {
            hi = mid - 1;
        } else if (marks[mid + 1].position <= p) {
            lo = mid + 1;
        } else {
            if (file != nullptr && !marks[mid].file.empty()) *file = marks[mid].file;
            return marks[mid].line;
        }
    }
    return -1;
}

std::string Debug_FormatSourceLine(const DebugLineEntry* entry, const char* text)
{
    if (entry == nullptr || text == nullptr) return "<unknown source line>";
    int32_t points = 0;
    for (const char* p = text; *p != 0; ++points) {
        uint32_t cp;
        p = NextPoint(p, &cp);
    }
    // A position past the end is pulled back to the last point. For an empty text the target is
    // -1, both walks stop at once and the result is an empty string.
    const int32_t target = entry->textPosition < points - 1 ? entry->textPosition : points - 1;
    const char* lineStart = text;
    const char* p = text;
    for (int32_t i = 0; i < target && *p != 0; ++i) {
        uint32_t cp;
        p = NextPoint(p, &cp);
        if (cp == '\n') lineStart = p;
    }
    std::string out;
    for (const char* q = lineStart; *q != 0;) {
        uint32_t cp;
        const char* after = NextPoint(q, &cp);
        // The limit counts bytes, but the test is made on whole code points, so a multi-byte
        // character that would cross 255 is dropped rather than split.
        if (cp == '\n' || out.size() + static_cast<size_t>(after - q) > static_cast<size_t>(kLineMax)) break;
        out.append(q, after);
        q = after;
    }
    return out;
}

const DebugCodeLines* Debug_CodeLinesOf(const CCode* code)
{
    if (code == nullptr) return nullptr;
    CodeLinesCache& cache = g_CodeLinesCache;
    if (!cache.filled || cache.generation != DebugSideFile_Generation()) {
        // The old blocks must be moved out before the clear, which would otherwise free texts
        // whose addresses are still keys in the source-line cache. Pointers handed out earlier
        // also stay valid this way.
        for (auto& entry : cache.blocks) cache.retired.push_back(std::move(entry.second));
        cache.blocks.clear();
        cache.generation = DebugSideFile_Generation();
        cache.filled = true;
    }
    const uint8_t* block = Code_GetEntryData(code->m_index);
    if (block == nullptr) return nullptr;
    auto it = cache.blocks.find(block);
    if (it != cache.blocks.end()) return it->second.get();
    return ReadCodeLines(block);
}

// Chains the lookups: block, table entry, line number, line text. The outputs are written on
// success alone, so a caller must check the result before reading them.
bool Debug_SourceLineAt(const CCode* code, int32_t pc, int32_t* line, std::string* text)
{
    const DebugCodeLines* lines = Debug_CodeLinesOf(code);
    if (lines == nullptr || lines->text.empty()) return false;
    const DebugLineEntry* e = Debug_FindLineEntry(lines->table.data(), static_cast<int32_t>(lines->table.size()), pc);
    const int32_t found = Debug_GetSourceLine(e, lines->text.c_str());
    if (found < 0) return false;
    *line = found;
    *text = Debug_FormatSourceLine(e, lines->text.c_str());
    return true;
}

// The mask keeps the index inside the 16 entries whatever the caller passes.
int32_t Debug_TypeSize(uint32_t type) { return kTypeSize[type & 15]; }

const char* Debug_OpcodeName(uint32_t opcode, uint32_t word)
{
    switch (opcode) {
        case 5: return "popv";
        case 7: return "conv";
        case 8: return "mul";
        case 9: return "div";
        case 10: return "rem";
        case 11: return "mod";
        case 12: return "add";
        case 13: return "sub";
        case 14: return "and";
        case 15: return "or";
        case 16: return "xor";
        case 17: return "neg";
        case 18: return "not";
        case 19: return "shl";
        case 20: return "shr";
        case 21: return "set";
        case 69: return "pop";
        case 128: return "pushv";
        case 132: return "push.i";
        case 134: return "dup";
        case 153:
        case 217: return "call";
        case 156: return "ret";
        case 157: return "exit";
        case 158: return "popz";
        case 182: return "b";
        case 183: return "bt";
        case 184: return "bf";
        case 186: return "pushenv";
        case 187: return "popenv";
        case 192: return "push";
        case 193: return "push.l";
        case 194: return "push.g";
        case 195: return "push.b";
        case 255: {
            static const char* const kExtended[] = {"chkindex", "pushaf",    "popaf",      "pushac",
                                                    "setowner", "isstaticok", "setstatic",  "savearef",
                                                    "restorearef", "isnullish", "pushref"};
            // Opcode 255 takes its name from the signed low 16 bits of the word: 0xFFFF is -1 and
            // gives "chkindex", 0xFFF5 is -11 and gives "pushref". Values outside that range are
            // listed as "break".
            const int32_t sub = static_cast<int16_t>(word & 0xFFFF);
            return sub <= -1 && sub >= -11 ? kExtended[-sub - 1] : "break";
        }
        default: return "unknown";
    }
}

std::string Debug_ListInstruction(const uint8_t* code, int32_t size, int32_t offset, int32_t* next)
{
    if (offset < 0 || offset + 4 > size) {
        // Fewer than four bytes cannot hold an instruction word. Reporting size as the next offset
        // ends a caller's loop.
        if (next) *next = size;
        return {};
    }
    uint32_t word;
    memcpy(&word, code + offset, 4);
    const uint32_t opcode = word >> 24;
    const uint32_t t1 = (word >> 16) & 15, t2 = (word >> 20) & 15;
    // Bit 0x40 of the opcode says that an operand follows the word, and the first type gives its
    // size. A push (192) with type 0 takes 8 more bytes, 12 in all. The end is clamped to the code
    // size, so a cut-off operand still has its remaining bytes printed.
    const int32_t operandBytes = (opcode & 0x40) ? Debug_TypeSize(t1) : 0;
    const int32_t end = offset + 4 + operandBytes <= size ? offset + 4 + operandBytes : size;
    char buffer[64];
    snprintf(buffer, sizeof buffer, "[%08x] %08x : ", static_cast<uint32_t>(offset), word);
    std::string line = buffer;
    for (int32_t i = offset; i < end; ++i) {
        snprintf(buffer, sizeof buffer, "%02x", code[i]);
        line += buffer;
    }
    // The columns are counted from the bytes (11 + 2 a byte), not from the
    // offset and word in front of them.
    int32_t column = 11 + 2 * (end - offset);
    // The longest instruction, 12 bytes, reaches column 35, so at least one blank stands before
    // the mnemonic.
    Pad(line, column, 36);
    const char* mnemonic = Debug_OpcodeName(opcode, word);
    line += mnemonic;
    column += static_cast<int32_t>(strlen(mnemonic));
    // Opcode bits 0x80 and 0x20 choose the suffixes: 0x80 alone prints one type (push, call),
    // neither prints both (add, conv), and branches, which have both bits, print none.
    if ((opcode & 0xA0) == 0x80) {
        line += kTypeSuffix[t1];
        column += 2;
    } else if ((opcode & 0xA0) == 0) {
        line += kTypeSuffix[t1];
        line += kTypeSuffix[t2];
        column += 4;
    }
    Pad(line, column, 46);
    const uint8_t* operand = code + offset + 4;
    const int32_t imm = static_cast<int16_t>(word & 0xFFFF);
    // Opcode 132 lacks bit 0x40: its value sits in the word's low 16 bits, sign-extended, and no
    // operand bytes follow.
    if (opcode == 132) {
        line += std::to_string(imm);
    } else if ((opcode & 0x40) && t1 == VMT_ERROR) {
        line += std::to_string(imm);
    } else if (operandBytes > 0 && end == offset + 4 + operandBytes) {
        int32_t i32;
        memcpy(&i32, operand, 4);
        switch (t1) {
            case VMT_DOUBLE: {
                double d;
                memcpy(&d, operand, 8);
                // "%f" of the largest doubles has 309 digits before the point.
                char digits[kDoubleTextMax];
                snprintf(digits, sizeof digits, "%f", d);
                line += digits;
                break;
            }
            case VMT_FLOAT: {
                float f;
                memcpy(&f, operand, 4);
                snprintf(buffer, sizeof buffer, "%f", static_cast<double>(f));
                line += buffer;
                break;
            }
            case VMT_INT: {
                const char* name = nullptr;
                // For opcode 217 the operand is a function index and is listed by name. Without a
                // name, or outside the range, the plain number is printed.
                if (opcode == 217 && i32 >= 0 && i32 < 100000) Function_GetInfo(i32, &name, nullptr, nullptr);
                line += name ? name : std::to_string(i32);
                break;
            }
            case VMT_LONG: {
                int64_t l;
                memcpy(&l, operand, 8);
                snprintf(buffer, sizeof buffer, "%" PRId64, l);
                line += buffer;
                break;
            }
            case VMT_BOOL: line += i32 == 1 ? "true" : "false"; break;
            case VMT_VAR: {
                if (i32 & (1 << 29)) {
                    // The scope comes from the instruction word, shifted by 100000 when operand
                    // bit 30 is set; the low 27 bits are the variable's id. With a low half of -1
                    // and operand 0x60000005, the lookup is scope 99999, id 5.
                    const int32_t scope = imm + ((i32 & (1 << 30)) ? 100000 : 0);
                    const char* name = Code_Variable_GetName(scope, i32 & 0x7FFFFFF);
                    line += "$";
                    line += name ? name : "<null>";
                    line += "$";
                } else {
                    line += "$unknown$";
                }
                break;
            }
            case VMT_STRING: {
                const char* s = g_VMDataHooks.string ? g_VMDataHooks.string(i32) : nullptr;
                line += "\"";
                line += s ? s : "";
                line += "\"";
                break;
            }
            default: break;
        }
    } else if ((opcode & 0x40) == 0 && (opcode & 0x20)) {
        // Shifting up and back down by 9 keeps the low 23 bits and extends their sign. The
        // displacement counts 4-byte words from the branch itself: 0x7FFFFF is -1, so a branch at
        // offset 16 prints 0x0000000c.
        const int32_t displacement = static_cast<int32_t>(word << 9) >> 9;
        snprintf(buffer, sizeof buffer, "0x%08x", static_cast<uint32_t>(offset + displacement * 4));
        line += buffer;
    }
    if (next) *next = end;
    return line;
}

void Debug_DumpCode(const char* name, const uint8_t* code, int32_t size)
{
    DebugConsole_Output("%s\n", name ? name : "<null>");
    for (int32_t offset = 0; offset < size;) {
        int32_t next = size;
        const std::string line = Debug_ListInstruction(code, size, offset, &next);
        DebugConsole_Output("%s\n", line.c_str());
        // Guards against an endless loop should an instruction fail to advance the offset.
        if (next <= offset) break;
        offset = next;
    }
}
