// Variable names: every script-visible variable name has an integer id, so
// compiled code and the interpreter address variables by integer. Ids 0 to
// 9999 are rows of the built-in variable table; named variables (instance
// variables, struct members, globals, locals) are 100000 + their position on
// the variable name list. This module owns the name lists and the name map,
// and answers name -> id and id -> name for values, structs and messages.
#pragma once

#include <cstdint>

class ZBObjectBase;

constexpr int32_t VARIABLE_ID_BASE = 100000;

// Empties the name lists and makes a new name map; the lists are sized for the
// globals and the instance variables (count 0).
void Code_Variable_Init(int32_t globalCount, int32_t instanceCount);
// Load-time numbering of the variable chunk and of the compiled-code link's
// global names: the global name list, then the name map, then the built-ins,
// else the next position of the name list.
int32_t Code_Variable_LookupAtLoad(const char* name);
// Numbering through the instance-variable name array (older data files and the
// completion of the link's references).
int32_t Code_Variable_FindOrAdd(const char* name);
// Enters a copy of the name with the id into the name map.
void Code_Variable_AddName(const char* name, int32_t id);
// The id of a member name; enters new names. Never fails.
int32_t Code_Variable_Lookup(const char* name);
// The id of a known name, or -1; creates nothing.
int32_t Code_Variable_Find(const char* name);
// The built-in id of a name; else, for kinds 0, 1, 2 and 4, the map's id or -1.
int32_t Code_Variable_FindByKind(const char* name, int32_t kind);
// The name Code_Variable_GetName gives an id no table knows.
constexpr const char* VARIABLE_UNKNOWN_NAME = "<unknown variable>";
// The name of an id for messages: VARIABLE_UNKNOWN_NAME when no table knows it,
// null for an empty position of the name list. The scope is not used.
const char* Code_Variable_GetName(int32_t scope, int32_t id);
// Whether an id names a variable: a row of the built-in table, or one a name
// was given (a member may well be called "<up>": only the placeholder counts).
bool Code_Variable_IsNamed(int32_t id);
// True once the variable name map exists (the game code is loaded).
bool Code_Variable_NameMapExists();
// Which name table ids belong to: it changes whenever the table is made anew or
// freed. An object that keeps members by id across tables (a shared prototype)
// compares it with the value it was made under and is made again when it differs.
uint32_t Code_Variable_TableGeneration();
// Frees the name lists and the map (Code_Variable_Free also frees the locals).
void Variable_Names_Free();

// The compiled-code link's leading names: numbered by Code_Variable_LookupAtLoad,
// then placed on the global name list.
int32_t Code_Variable_LinkGlobal(const char* name);
// After every chunk: makes the instance-variable name array (instanceCount
// empty entries), then Code_Variable_LinkComplete per link reference.
void Code_Variable_CreateNameArray(int32_t instanceCount);
// Completes one link reference: an id below 100000 is numbered through the name
// array; a named id puts the name at its position of both lists and the map.
int32_t Code_Variable_LinkComplete(const char* name, int32_t id);

// The data file's bytecode version decides which table names ids (below 15:
// the name array).
void Code_Variable_SetBytecodeVersion(int32_t version);

// The global object (holds the globals) and the object whose slot is being read
// or prepared for writing.
extern ZBObjectBase* g_pGlobalObject;
extern ZBObjectBase* g_pCurrentVariableOwner;
