// What the interpreter's fuzz targets share: quiet consoles, the game code
// loaded (reports raise the script exception), the built-ins fuzzed code may
// call by row, and the collector's roots.
#pragma once

#include <cstdint>

#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/GC.h"
#include "platform/Console.h"
#include "runner/Run_Startup.h"

struct FuzzInterpreterQuiet : tagIConsole {
    void Output(const char*, ...) override {}
};

// The try block, throw, struct, array and type built-ins the interpreter's
// code uses, and value built-ins over numbers and texts (none that makes a
// pointer, opens a file or holds memory by an argument's size).
inline void FuzzInterpreter_Start(tagIConsole* quiet)
{
    static const char* const builtins[] = {
        "@@try_hook@@", "@@try_unhook@@", "@@throw@@", "@@finish_catch@@", "@@finish_finally@@", "@@NewTXSObject@@",
        "@@NewTXSArray@@", "@@typeof@@", "@@This@@", "@@Other@@", "@@instanceof@@", "method", "method_get_self",
        "is_string", "is_real", "is_array", "is_struct", "is_method", "is_undefined", "string", "real", "bool",
        "int64", "abs", "floor", "sign", "min", "max", "string_length", "string_char_at", "string_upper",
        "array_length", "array_equals", "variable_struct_get", "variable_struct_set", "variable_struct_exists",
        "debug_get_callstack", "typeof", "instanceof",
    };
    g_pErrorConsole = quiet;
    g_pReleaseConsole = quiet;
    g_pDebugConsole = quiet;
    if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
    Run_AttachBuiltins();
    Function_AddNames(builtins, static_cast<int32_t>(sizeof(builtins) / sizeof(builtins[0])));
    GC_CreateGlobalRoots(16, false);
}
