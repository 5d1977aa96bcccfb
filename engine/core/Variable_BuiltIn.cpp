#include "core/Variable_BuiltIn.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/Builtin_Names.h"
#include "core/Conversions.h"
#include "core/Variable_BuiltIn_Rows.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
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

// Accessors attached by name, waiting for the table to be built.
std::unordered_map<std::string_view, BuiltinVariableRow>& AttachedVariables()
{
    static std::unordered_map<std::string_view, BuiltinVariableRow> rows;
    return rows;
}

void AddRows(const char* const* names, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        auto row = AttachedVariables().find(names[i]);
        if (row == AttachedVariables().end()) Variable_BuiltIn_Add(names[i], BuiltIn_GetUndefined, nullptr);
        else Variable_BuiltIn_Add(names[i], row->second.getter, row->second.setter);
    }
}

}  // namespace

double BuiltIn_ToReal(const RValue* value)
{
    if ((value->kind & KIND_MASK) == VALUE_NUMBER) return value->val;
    return RValue_ToReal(value);
}

double BuiltIn_Round(double v) { return std::nearbyint(v); }
bool BuiltIn_FlagRuleA(double v) { return std::nearbyint(static_cast<float>(v)) != 0; }
bool BuiltIn_FlagRuleB(double v) { return std::nearbyint(v) >= 1; }
int32_t BuiltIn_RoundInt(RValue* value) { return static_cast<int32_t>(BuiltIn_Round(BuiltIn_ToReal(value))); }
float BuiltIn_Float(RValue* value) { return static_cast<float>(BuiltIn_ToReal(value)); }
bool BuiltIn_RuleB(RValue* value) { return BuiltIn_FlagRuleB(BuiltIn_ToReal(value)); }

const char* BuiltIn_StringOf(const RValue* value)
{
    const bool isString = (value->kind & KIND_MASK) == VALUE_STRING;
    return isString && value->pRefString && value->pRefString->text ? value->pRefString->text : nullptr;
}

uint32_t BuiltIn_Slot(int32_t index)
{
    uint32_t u = static_cast<uint32_t>(index);
    return u > 7 ? 0 : u;
}

bool BuiltIn_Real(RValue* result, double d)
{
    RValue_Release(result);
    RValue_InitReal(result, d);
    return true;
}

bool BuiltIn_Text(RValue* result, const char* text)
{
    RValue_Release(result);
    RValue_InitString(result, text ? text : "");
    return true;
}

bool BuiltIn_GetSharedText(RefString* stored, RValue* result)
{
    if (!stored) return BuiltIn_Text(result, "");
    RValue_SetStringRecordCopy(result, stored);
    return true;
}

bool BuiltIn_SetSharedText(RefString** stored, RValue* value, const char* name)
{
    if ((value->kind & KIND_MASK) != VALUE_STRING || !value->pRefString) {
        ErrorConsole_Output("%s must be set to a string\n", name);
        return false;
    }
    RefString_AddRef(value->pRefString);
    if (*stored) RefString_Release(*stored);
    *stored = value->pRefString;
    return true;
}

void Variable_BuiltIn_Attach(const BuiltinVariableRow* rows, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) AttachedVariables()[rows[i].name] = rows[i];
}

bool BuiltIn_GetUndefined(CInstance*, int32_t, RValue* result)
{
    RValue_Release(result);
    RValue_InitUndefined(result);
    return true;
}

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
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

void Variable_BuiltIn_Init()
{
    delete s_builtInNameMap;
    s_builtInNameMap = new CHashMap<const char*, int32_t>(128);
    for (BuiltinVariableEntry& row : g_BuiltinVariables) {
        MEM_FREE(row.name);
        row = BuiltinVariableEntry{};
    }
    g_BuiltinVariableCount = 0;
    Variable_RegisterBuiltins();  // core's own rows
    AddRows(g_InstanceVariableNames, g_InstanceVariableNameCount);
    BuiltinGlobalsStart = g_BuiltinVariableCount;
    AddRows(g_GlobalVariableNames, g_GlobalVariableNameCount);
}

void Variable_BuiltIn_Free()
{
    delete s_builtInNameMap;
    s_builtInNameMap = nullptr;
    for (BuiltinVariableEntry& row : g_BuiltinVariables) {
        MEM_FREE(row.name);
        row = BuiltinVariableEntry{};
    }
    g_BuiltinVariableCount = 0;
    Variable_Global_FreeFlags();
}

bool Variable_GetBuiltIn(CInstance* self, int32_t id, int32_t arrayIndex, RValue* result)
{
    RValue_Release(result);
    RValue_InitUnset(result);
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(BUILTIN_VARIABLE_ID_LIMIT)) return false;
    if (id >= g_BuiltinVariableCount || g_BuiltinVariables[id].getter == nullptr) return false;
    return g_BuiltinVariables[id].getter(self, arrayIndex, result);
}

bool Variable_SetBuiltIn(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(BUILTIN_VARIABLE_ID_LIMIT)) return false;
    if (id >= g_BuiltinVariableCount || g_BuiltinVariables[id].setter == nullptr) return false;
    return g_BuiltinVariables[id].setter(self, arrayIndex, value);
}
