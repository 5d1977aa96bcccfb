// What the interpreter's fuzz targets share: quiet consoles, the game code
// loaded (reports raise the script exception), the built-ins fuzzed code may
// call by row, and the collector's roots.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/GC.h"
#include "platform/Console.h"
#include "runner/Run_Startup.h"

struct FuzzInterpreterQuiet : tagIConsole {
    void Output(const char*, ...) override {}
};

constexpr const char* kFuzzRootMember = "ObjectContainer";
constexpr int32_t kFuzzRootMemberId = VARIABLE_ID_BASE + 4096;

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
    // In the runner the game's names are numbered first and the root
    // container's member takes an id after them: here one past the ids the
    // seeds use.
    if (Code_Variable_Find(kFuzzRootMember) < 0) Code_Variable_AddName(kFuzzRootMember, kFuzzRootMemberId);
    GC_CreateGlobalRoots(16, false);
}

// The global struct holds the collector's root container as that member, as
// the runner's does, and nothing else holds it: code that writes the member's
// id on the global struct drops every root (so would a game's variable of
// that name), which is the collector's matter and not the interpreter's.
// Inputs with the id in any word's variable-id bits are skipped.
inline bool FuzzInterpreter_NamesRootContainer(const uint8_t* data, size_t size)
{
    constexpr uint32_t kVariableIdBits = 0x7FFFFFFu;
    for (size_t at = 0; at + 4 <= size; at += 4) {
        uint32_t word;
        memcpy(&word, data + at, 4);
        if ((word & kVariableIdBits) == static_cast<uint32_t>(kFuzzRootMemberId)) return true;
    }
    return false;
}
