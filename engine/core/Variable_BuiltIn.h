// The built-in variable table: one row per engine variable that scripts can
// name (instance rows first, then global rows), each a getter and an optional
// setter. A built-in variable's id is its row index.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class CInstance;

using BuiltinVariableGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* result);
using BuiltinVariableSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariableEntry {
    char* name;  // owned copy
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
    bool canSet;
};

constexpr int32_t BUILTIN_VARIABLE_MAX = 500;
// Ids of built-in variables stay below this; named variables start at 100000.
constexpr int32_t BUILTIN_VARIABLE_ID_LIMIT = 10000;

extern BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
extern int32_t g_BuiltinVariableCount;
// Index of the first global row; rows below it are instance variables.
extern int32_t BuiltinGlobalsStart;

// Builds the table: instance rows, then global rows (pre-initialisation).
void Variable_BuiltIn_Init();
void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// The row of a name, or -1. Names are compared by text, not by hash alone.
int32_t Variable_BuiltIn_Find(const char* name);
// The row's name; "<unknown built-in variable>" for an id outside the table.
const char* Variable_BuiltIn_GetName(int32_t id);
// Shut-down: frees the names and empties the table (and the global flags).
void Variable_BuiltIn_Free();

// Reads or writes a row for compiled code; false for an id above 9999 (or a
// row without a setter), else the accessor's answer.
bool Variable_GetBuiltIn(CInstance* self, int32_t id, int32_t arrayIndex, RValue* result);
bool Variable_SetBuiltIn(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value);

// The two registrars (the global one also runs the platform, rollback and
// wallpaper registrars).
void InitInstanceVariables();
void InitGlobalVariables();
void InitZabroVariables();
void InitRollbackVariables();
void InitWallpaperVariables();

// The accessor used for rows whose module has not supplied its own yet: the
// result is undefined.
bool BuiltIn_GetUndefined(CInstance* self, int32_t arrayIndex, RValue* result);
