/*
 * Keeps the table of built-in variables and a name map that turns a variable's name into its row
 * index, which is its id. Accessors attached by name are first parked in a separate map, and
 * adding the named rows copies them into the table. An attach made after that therefore does not
 * reach rows already built. Resetting or freeing empties the table and its name map but leaves the
 * attached accessors, so the table can be built again from them.
 */
#include "core/Variable_BuiltIn.h"

#include <string_view>
#include <unordered_map>

#include "core/Builtin_Names.h"
#include "platform/CHashMap.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "sys/os/OsServices.h"

BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
int32_t g_BuiltinVariableCount = 0;
int32_t BuiltinGlobalsStart = 0;

namespace {

// Name -> row. The keys point at the rows' own name copies; the traits compare
// the texts, so a name that only shares a built-in's hash is not taken for it.
CHashMap<const char*, int32_t>* s_builtInNameMap = nullptr;

// Accessors attached by name and the module record that attached them.
struct AttachedVariable {
    BuiltinVariableRow row;
    const char* module;
};

// Accessors attached by name, waiting for the table to be built.
std::unordered_map<std::string_view, AttachedVariable>& AttachedVariables()
{
    // Constructed on the first call, so accessors can be attached during static initialisation
    // whatever the order of the source files.
    static std::unordered_map<std::string_view, AttachedVariable> rows;
    return rows;
}

const char* s_variableAttachingModule = nullptr;

void AddRows(const char* const* names, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        auto row = AttachedVariables().find(names[i]);
        if (row == AttachedVariables().end()) Variable_BuiltIn_Add(names[i], BuiltIn_GetUndefined, nullptr);
        else Variable_BuiltIn_Add(names[i], row->second.row.getter, row->second.row.setter);
    }
}

}  // namespace

void Variable_BuiltIn_Attach(const BuiltinVariableRow* rows, int32_t count)
{
    // Key, row and module are stored as pointers without copying the text, so the names passed in
    // must outlive this map.
    for (int32_t i = 0; i < count; ++i)
        AttachedVariables()[rows[i].name] = AttachedVariable{rows[i], s_variableAttachingModule};
}

void Variable_BuiltIn_SetAttachingModule(const char* module) { s_variableAttachingModule = module; }

const char* Variable_BuiltIn_AttachedModule(const char* name)
{
    // Building the string_view key from a null pointer would be undefined behaviour.
    if (!name) return nullptr;
    auto found = AttachedVariables().find(name);
    return found == AttachedVariables().end() ? nullptr : found->second.module;
}

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    // A full table drops the row after the message, so that name gets no id.
    if (g_BuiltinVariableCount >= BUILTIN_VARIABLE_MAX) {
        Common_ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    if (s_builtInNameMap == nullptr) s_builtInNameMap = new CHashMap<const char*, int32_t>(128);
    BuiltinVariableEntry& row = g_BuiltinVariables[g_BuiltinVariableCount];
    MEM_FREE(row.name);
    row.name = String_Duplicate(name ? name : "");
    row.getter = getter;
    row.setter = setter;
    row.canSet = setter != nullptr;
    // The key is the row's own copy, not the caller's pointer, so it stays valid until the row is
    // cleared.
    s_builtInNameMap->Insert(row.name, g_BuiltinVariableCount);
    g_BuiltinVariableCount++;
}

int32_t Variable_BuiltIn_Find(const char* name)
{
    if (s_builtInNameMap == nullptr || name == nullptr) return -1;
    const int32_t* row = s_builtInNameMap->FindValue(name);
    return row ? *row : -1;
}

const char* Variable_BuiltIn_GetName(int32_t id)
{
    if (id < 0 || id >= g_BuiltinVariableCount) return "<unknown built-in variable>";
    return g_BuiltinVariables[id].name;
}

namespace {

void ClearRows()
{
    for (BuiltinVariableEntry& row : g_BuiltinVariables) {
        MEM_FREE(row.name);
        row = BuiltinVariableEntry{};
    }
    g_BuiltinVariableCount = 0;
}

}  // namespace

void Variable_BuiltIn_ResetTable()
{
    // The map goes before the rows because its keys point at the names ClearRows frees.
    delete s_builtInNameMap;
    s_builtInNameMap = new CHashMap<const char*, int32_t>(128);
    ClearRows();
}

void Variable_BuiltIn_AddNamedRows()
{
    AddRows(g_InstanceVariableNames, g_InstanceVariableNameCount);
    // Taken between the two lists: with 60 rows present after the instance names, the first global
    // row gets id 60.
    BuiltinGlobalsStart = g_BuiltinVariableCount;
    AddRows(g_GlobalVariableNames, g_GlobalVariableNameCount);
}

void Variable_BuiltIn_FreeTable()
{
    delete s_builtInNameMap;
    s_builtInNameMap = nullptr;
    ClearRows();
}
