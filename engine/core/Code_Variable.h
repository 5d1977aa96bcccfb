// Variable numbering at load: the data file's variable chunk and its
// local-variable table. The name lists and the ids themselves are kept by
// core/Variable_Names.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Variable_Names.h"

struct VariableTable;
struct CodeLocalsRecord;

// The variable chunk: sizes the tables with its counts and numbers each entry
// in chunk order (by name list for bytecode 15 and up, else by name array).
// ids receives one id per entry. Also records the counts (globals, instance
// variables) that the global object and new structs use.
void Code_Variable_NumberChunk(const VariableTable& table, bool newLayout, std::vector<int32_t>& ids);

// Number of globals and of instance variables declared by the game.
extern int32_t g_VariableGlobalCount;
// One row per code entry of the data file's local-variable table.
struct CodeLocalsRow {
    char* codeName;
    int32_t count;
    char** localNames;
};
extern std::vector<CodeLocalsRow> g_CodeLocalsTable;
void Code_LoadLocals(const std::vector<CodeLocalsRecord>& table);
// Frees the name tables and the locals (shut-down; tests use it to return to
// the not-loaded state).
void Code_Variable_Free();
