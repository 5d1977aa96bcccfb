// The library folder's record: the maths, string, array, type, data
// structure, buffer and JSON built-ins and the asynchronous event variables.
#include "core/Module_Record.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsPool.h"
#include "library/Function_Array.h"
#include "library/Function_Math.h"
#include "library/Function_String.h"
#include "library/Function_Type.h"
#include "library/Json.h"

namespace {

// A pass starts from a fresh process's settings: a follow-on game does not
// take over the tolerances or the random sequence of the game before it.
void LibraryModule_Reset()
{
    Math_ResetState();
    DsPool_ResetSettings();
}

void LibraryModule_Functions()
{
    Math_RegisterBuiltins();
    String_RegisterBuiltins();
    Array_RegisterBuiltins();
    ArraySearch_RegisterBuiltins();
    Type_RegisterBuiltins();
    DS_RegisterBuiltins();
    Buffer_RegisterBuiltins();
    Json_RegisterBuiltins();
}

}  // namespace

extern const ModuleRecord g_LibraryModule;
constinit const ModuleRecord g_LibraryModule = {
    .name = "library",
    .reset = LibraryModule_Reset,
    .attachFunctions = LibraryModule_Functions,
    .attachVariables = Async_RegisterVariables,
};
