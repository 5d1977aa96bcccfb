// The compiled-code link: the one record through which the game's compiled
// functions meet the runner. It lists every compiled function (in the order of
// the data file's code entries: code entry i runs row i), the built-ins the
// compiled code calls (by name, bound to table indices at load) and the
// variables it uses (by name, bound to variable ids at load).
#pragma once

#include <cstdint>
#include <vector>

struct StackTraceNode;
struct CodeEntryRecord;

// A variable the compiled code uses; the id is -1 until the loader binds it.
struct VariableRef {
    const char* name;
    int32_t id;
};

// A built-in the compiled code calls through Builtin_Call; the id is -1 until
// the loader binds it.
struct FunctionRef {
    const char* name;
    int32_t id;
};

// Either calling form; cast to TCompiledScript or TCompiledEvent by the row's name.
using TCompiledFunction = void (*)();

struct CompiledFunctionEntry {
    const char* name;      // "txs_Object_...", "txs_Script_..." or "txs_GlobalScript_..."
    TCompiledFunction fn;
    FunctionRef* ref;      // the row's own function id (100000 + row until bound), or null
};

struct CompiledCodeLink {
    const uint8_t* dataImage;     // a data file linked into the executable; null: read it from disk
    int32_t dataImageSize;
    int32_t variableNameCount;    // leading VariableRefs that are the game's own names
    int32_t instanceVariableCount;
    int32_t functionCount;        // rows of the compiled-function table
    VariableRef** variableRefs;   // null-terminated
    FunctionRef** functionRefs;   // null-terminated
    CompiledFunctionEntry* functions;
    StackTraceNode** stackTraceHead;  // the address of g_StackTraceHead
};

// Filled by the compiled game (its Code_FillCompiledLink) into a cleared record.
using TFillCompiledLink = void (*)(CompiledCodeLink* link);

extern CompiledCodeLink* g_pCompiledLink;
extern int32_t g_CompiledFunctionCount;
extern CompiledFunctionEntry* g_CompiledFunctions;
extern StackTraceNode** g_pStackTraceHeadAddress;

// The first binding pass, before the data file's chunks are read: allocates and
// fills the link, keeps the row count and the stack-trace head, sizes the
// variable tables and numbers the game's own variable names. False (with an
// error line) for a link that is not usable.
bool Code_LinkLoad(TFillCompiledLink fill);
// The second pass, after every chunk: completes the variable references,
// binds every FunctionRef and lets script rows learn their script ids.
void Code_LinkBindFunctions();
// Checks the data file's code entries against the rows: entry i must have a
// row i of the same name. False (with an error line) otherwise.
bool Code_LinkCheckCodeEntries(const std::vector<CodeEntryRecord>& entries);
// Forgets the link (shut-down and tests).
void Code_LinkFree();

// The row of a code index (bit 31 ignored), or null when it has none; `what`
// names the asking record in the error line written for an index past the rows
// (null: no line).
const CompiledFunctionEntry* Code_LinkRow(int32_t codeIndex, const char* what);
// Whether a code index has code to run: the data file's bytecode for it, else
// a row. With neither, the line for `what` is written (as Code_LinkRow's).
bool Code_EntryHasCode(int32_t codeIndex, const char* what);
// Rows named "txs_Script..." or "txs_GlobalScript..." have the script form.
bool Code_IsScriptName(const char* name);
