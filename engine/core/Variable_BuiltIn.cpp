#include "core/Variable_BuiltIn.h"

#include <cstring>

#include "core/Variable_BuiltIn_Rows.h"
#include "core/Variable_Global.h"
#include "platform/CHashMap.h"
#include "platform/MemoryManager.h"
#include "sys/os/OsServices.h"

BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
int32_t g_BuiltinVariableCount = 0;
int32_t BuiltinGlobalsStart = 0;

namespace {

// Name -> row. The keys point at the rows' own name copies; the traits compare
// the texts, so a name that only shares a built-in's hash is not taken for it.
CHashMap<const char*, int32_t>* s_builtInNameMap = nullptr;

constexpr BuiltinVariableGetter kUnsupplied = BuiltIn_GetUndefined;

bool GetOsType(CInstance*, int32_t, RValue* result)
{
    RValue_Release(result);
    RValue_InitReal(result, 0.0);
    return true;
}

void AddRows(const BuiltinRowInit* rows, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) Variable_BuiltIn_Add(rows[i].name, rows[i].getter, rows[i].setter);
}

}  // namespace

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

void InitInstanceVariables()
{
    AddRows(g_InstanceVariableRows, g_InstanceVariableRowCount);
}

void InitZabroVariables()
{
    Variable_BuiltIn_Add("os_type", GetOsType, nullptr);
    for (const char* name : {"os_device", "os_version", "os_browser", "browser_width", "browser_height"})
        Variable_BuiltIn_Add(name, kUnsupplied, nullptr);
}

void InitRollbackVariables()
{
    for (const char* name : {"rollback_current_frame", "rollback_confirmed_frame", "rollback_event_id",
                             "rollback_event_param", "rollback_game_running", "rollback_api_server"})
        Variable_BuiltIn_Add(name, kUnsupplied, nullptr);
}

void InitWallpaperVariables()
{
    Variable_BuiltIn_Add("wallpaper_config", kUnsupplied, nullptr);
}

void InitGlobalVariables()
{
    BuiltinGlobalsStart = g_BuiltinVariableCount;
    AddRows(g_GlobalVariableRows, g_GlobalVariableRowCount);
    InitZabroVariables();
    InitRollbackVariables();
    InitWallpaperVariables();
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
    InitInstanceVariables();
    InitGlobalVariables();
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
