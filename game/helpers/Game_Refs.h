// The game's reference tables: every built-in its code calls (FunctionRef)
// and every variable it names (VariableRef). The references register
// themselves before start-up (Game_Code.h makes one per name); the link
// record hands these tables to the runner, which binds the ids at load.
#pragma once

#include <cstdint>

struct FunctionRef;
struct VariableRef;

// Null-terminated; each call rebuilds the table from what is registered.
FunctionRef** GameRefs_FunctionRefs();
// Null-terminated: first the game's own variable names, then the names of the
// engine's built-in variables (so the loader numbers only the game's names
// as its own). The built-in variable table must be built before.
VariableRef** GameRefs_VariableRefs();
// How many leading entries of GameRefs_VariableRefs() are the game's own names.
int32_t GameRefs_VariableNameCount();

// Registration (static initialisation).
void GameRefs_AddFunction(FunctionRef* ref);
void GameRefs_AddVariable(VariableRef* ref);
