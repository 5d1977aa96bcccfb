// Variable numbering: member names become integer ids (100000 and up) so that
// objects keep their members by id.
#pragma once

#include <cstdint>

class ZBObjectBase;

constexpr int32_t VARIABLE_ID_BASE = 100000;

// Empties the name tables; sizes them for the game's globals and instance variables.
void Code_Variable_Init(int32_t globalCount, int32_t instanceCount);
// The id of a member name; enters new names. Never fails.
int32_t Code_Variable_Lookup(const char* name);
// The id of a known name, or -1; creates nothing.
int32_t Code_Variable_Find(const char* name);
// The name of an id, or null when it has none.
const char* Code_Variable_GetName(int32_t scope, int32_t id);
// True once the variable name map exists (the game code is loaded).
bool Code_Variable_NameMapExists();
// Frees the tables (shut-down; tests use it to return to the not-loaded state).
void Code_Variable_Free();

// The global object (holds the globals) and the object whose slot is being read
// or prepared for writing.
extern ZBObjectBase* g_pGlobalObject;
extern ZBObjectBase* g_pCurrentVariableOwner;
