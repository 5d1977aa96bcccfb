// The program chunks "CODE", "FUNC" and "VARI" parsed into tables of names,
// counts and offsets. The layout follows the header's bytecode version (new
// from 15 on). Binding names to built-ins, scripts and variable ids, and
// patching occurrence chains, is done by the code module from these tables.
#pragma once

#include <cstdint>
#include <vector>

struct WadChunk;

struct CodeEntryRecord {
    const char* name = nullptr;
    uint32_t length = 0;          // bytes of bytecode
    uint16_t locals = 0;          // new layout
    uint16_t arguments = 0;       // new layout: bits 0-12
    uint8_t flags = 0;            // new layout: bits 13-15
    uint32_t bytecodeOffset = 0;  // absolute offset of the bytecode
    uint32_t startOffset = 0;     // new layout: where the entry starts inside it
};

struct FunctionRefRecord {
    const char* name = nullptr;
    int32_t occurrences = 0;
    int32_t firstAddress = 0;
};

struct CodeLocalsRecord {
    const char* codeName = nullptr;
    std::vector<const char*> localNames;  // null for a local without a name
};

struct VariableRefRecord {
    const char* name = nullptr;
    int32_t scopeKind = 0;  // new layout
    int32_t id = 0;         // new layout
    int32_t occurrences = 0;
    int32_t firstAddress = 0;
};

struct VariableTable {
    uint32_t globalCount = 0;
    uint32_t instanceCount = 0;  // a declared 0 reads as 2
    uint32_t maxLocals = 0;
    std::vector<VariableRefRecord> variables;
    const uint8_t* body = nullptr;  // the chunk body and its length in 4-byte words
    uint32_t words = 0;
};

extern std::vector<CodeEntryRecord> g_CodeEntries;
extern bool g_CodeChunkSeen;
// The code chunk's body: its absolute offset and length in the file. The uses
// the function and variable chunks name are words of this body.
extern uint32_t g_CodeChunkOffset;
extern uint32_t g_CodeChunkLength;
// Whether the function or variable chunk of the loaded file was read: the
// uses its records name are then words of the code chunk, and of a file
// without one no use is any of its words.
extern bool g_UseChunkSeen;
extern std::vector<FunctionRefRecord> g_FunctionRefs;
extern std::vector<CodeLocalsRecord> g_CodeLocals;
extern VariableTable g_Variables;

bool CODE_Load(const WadChunk& chunk);  // first pass
bool FUNC_Load(const WadChunk& chunk);  // second pass
bool VARI_Load(const WadChunk& chunk);  // first pass
void CodeChunks_Clear();
