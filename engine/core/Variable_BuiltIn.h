// The built-in variable table: one row per engine variable that scripts can
// name (instance rows first, then global rows, in the order of
// core/Builtin_Names.h), each a getter and an optional setter. A built-in
// variable's id is its row index. The modules attach the accessors by name.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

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

// A module's accessors for one name of the row lists.
struct BuiltinVariableRow {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
};
// Attaches accessors to their names; a later row for a name replaces them.
// Attach before the table is built.
void Variable_BuiltIn_Attach(const BuiltinVariableRow* rows, int32_t count);
template <int32_t N>
void Variable_BuiltIn_Attach(const BuiltinVariableRow (&rows)[N])
{
    Variable_BuiltIn_Attach(rows, N);
}
// The module record whose accessors are being attached: the runner names it
// while it walks the records, null outside that walk. Each attached row keeps it.
void Variable_BuiltIn_SetAttachingModule(const char* module);
// The module that attached the accessors the name has now; null when none are
// attached or they were attached outside the walk.
const char* Variable_BuiltIn_AttachedModule(const char* name);

// Builds the table (pre-initialisation): core's own rows, then the instance
// rows, then the global rows. A row nothing attached to reads undefined and
// cannot be set. Init and Free live with core's rows (Variable_GlobalBuiltIn).
void Variable_BuiltIn_Init();
// The steps of Init: empty the table, then add the named rows with whatever
// accessors were attached to their names.
void Variable_BuiltIn_ResetTable();
void Variable_BuiltIn_AddNamedRows();
void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// The row of a name, or -1. Names are compared by text, not by hash alone.
int32_t Variable_BuiltIn_Find(const char* name);
// The row's name; "<unknown built-in variable>" for an id outside the table.
const char* Variable_BuiltIn_GetName(int32_t id);
// Shut-down: frees the names and empties the table (and the global flags).
void Variable_BuiltIn_Free();
// Frees the names and empties the table only.
void Variable_BuiltIn_FreeTable();

// Reads or writes a row for compiled code; false for an id above 9999 (or a
// row without a setter), else the accessor's answer.
bool Variable_GetBuiltIn(CInstance* self, int32_t id, int32_t arrayIndex, RValue* result);
bool Variable_SetBuiltIn(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value);
// An instance row's write (id a row below the built-in globals): its setter's
// answer, or "unable to set built in variable" logged and false for a row
// without one.
bool Variable_SetBuiltInRow(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value);

// The accessor of rows whose module has not attached its own: the result is
// undefined.
bool BuiltIn_GetUndefined(CInstance* self, int32_t arrayIndex, RValue* result);
