/*
 * Takes over two tables of a loaded data file: the variable chunk, whose entries are turned into
 * ids, and the names of local variables per code entry, which are copied. Numbering a chunk sets
 * the counts and the bytecode version before any name is looked up. The locals table owns its
 * strings.
 */
#include "core/Code_Variable.h"

#include "core/ZBObjectBase.h"
#include "data/Code_Chunks.h"
#include "platform/MemoryManager.h"

int32_t g_VariableGlobalCount = 0;
std::vector<CodeLocalsRow> g_CodeLocalsTable;

namespace {

void FreeLocals()
{
    // The rows are plain structs without a destructor, so clearing the vector alone would lose
    // their strings.
    for (CodeLocalsRow& row : g_CodeLocalsTable) {
        MEM_FREE(row.codeName);
        for (int32_t i = 0; i < row.count; ++i) MEM_FREE(row.localNames[i]);
        MEM_FREE(row.localNames);
    }
    g_CodeLocalsTable.clear();
}

}  // namespace

void Code_Variable_NumberChunk(const VariableTable& table, bool newLayout, std::vector<int32_t>& ids)
{
    g_VariableGlobalCount = static_cast<int32_t>(table.globalCount);
    // A count of 0 is taken as 2.
    int32_t instances = table.instanceCount == 0 ? 2 : static_cast<int32_t>(table.instanceCount);
    g_InstanceVariableCount = static_cast<uint32_t>(instances);
    Code_Variable_SetBytecodeVersion(newLayout ? 15 : 14);
    Code_Variable_Init(g_VariableGlobalCount, instances);
    ids.clear();
    ids.reserve(table.variables.size());
    for (const VariableRefRecord& r : table.variables)
        ids.push_back(newLayout ? Code_Variable_LookupAtLoad(r.name) : Code_Variable_FindOrAdd(r.name));
}

void Code_LoadLocals(const std::vector<CodeLocalsRecord>& table)
{
    // Frees the former table first, so a second load replaces it.
    FreeLocals();
    g_CodeLocalsTable.reserve(table.size());
    for (const CodeLocalsRecord& r : table) {
        CodeLocalsRow row;
        row.codeName = String_Duplicate(r.codeName ? r.codeName : "");
        row.count = static_cast<int32_t>(r.localNames.size());
        // The extra slot keeps the request above zero bytes for an entry without locals.
        row.localNames = static_cast<char**>(MEM_ALLOC_CLEAR(sizeof(char*) * (r.localNames.size() + 1)));
        for (size_t i = 0; i < r.localNames.size(); ++i)
            row.localNames[i] = r.localNames[i] ? String_Duplicate(r.localNames[i]) : nullptr;
        g_CodeLocalsTable.push_back(row);
    }
}

void Code_Variable_Free()
{
    Variable_Names_Free();
    FreeLocals();
}
