// The script built-ins (script_exists, script_get_name, script_execute,
// script_execute_ext, debug_get_callstack) and the call of a callable id
// chosen at run time: an id below 100000 names a built-in row, 100000 and more
// a script.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// Calls the built-in or script that the id names with argc values; the
// script sees argument_count = argc, restored afterwards however the call
// ends. False, with nothing called, for an id that names neither.
bool Callable_Run(int32_t id, CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue* args);
// The callable id of a method value (its script's id or its built-in's row),
// else -1.
int32_t Callable_IdOfMethod(const RValue* value);

void Script_RegisterBuiltins();
// debug_get_callstack([maximum]): its row is among the internal built-ins
// (Function_Internal.cpp), which the core record attaches.
void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
