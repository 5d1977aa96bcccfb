// Source lines and code listings for the debugger: a code entry's line table
// maps code offsets to positions in its code text, "#line" markers in the
// text name the file and line that follow, and the listing prints one
// bytecode instruction a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCode;

// One entry of a code entry's line table (ascending code offsets); the text
// position counts code points from the start of the code text.
struct DebugLineEntry {
    int32_t codeOffset;
    int32_t textPosition;
};

// The last entry at or below the offset; null without a table or when the
// first entry lies beyond it.
const DebugLineEntry* Debug_FindLineEntry(const DebugLineEntry* table, int32_t count, int32_t codeOffset);
// The source line of the entry's position in the text (with the file a
// "#line" marker named, when asked and there is one); -1 without an entry.
int32_t Debug_GetSourceLine(const DebugLineEntry* entry, const char* text, std::string* file = nullptr);
// The text of the line holding the entry's position (at most 255 bytes);
// "<unknown source line>" without an entry.
std::string Debug_FormatSourceLine(const DebugLineEntry* entry, const char* text);

// A code entry's debug-info block in the side file: u32 the line table's
// byte size (a multiple of 8), the {s32 code offset, s32 text position}
// entries, u32 the code text's length, the text.
struct DebugCodeLines {
    std::vector<DebugLineEntry> table;
    std::string text;
};
// The line table and text of a code entry from the debug side file, read
// once per side file; null without debug information or with a block that
// does not fit the file.
const DebugCodeLines* Debug_CodeLinesOf(const CCode* code);
// The source line of the code entry's instruction at byte offset pc and that
// line's text (Debug_FormatSourceLine); false without line data there.
bool Debug_SourceLineAt(const CCode* code, int32_t pc, int32_t* line, std::string* text);

// One listing line of the instruction at offset (without the line end) and
// the offset of the next instruction.
std::string Debug_ListInstruction(const uint8_t* code, int32_t size, int32_t offset, int32_t* next);
// Prints every instruction of the code on the debug console.
void Debug_DumpCode(const char* name, const uint8_t* code, int32_t size);
const char* Debug_OpcodeName(uint32_t opcode, uint32_t word);
int32_t Debug_TypeSize(uint32_t type);
