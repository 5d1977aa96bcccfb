// The core folder's record: the per-pass reset of the array state and of
// the script exception's state, the language-construct built-ins and the
// script table's reader.
#include "core/Array.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/Module_Record.h"
#include "core/Script.h"

static void Core_ResetPass()
{
    Array_ResetState();
    Exception_ForgetRun();
}

extern const ModuleRecord g_CoreModule;
constinit const ModuleRecord g_CoreModule = {
    .name = "core",
    .reset = Core_ResetPass,
    .chunkReaders = Script_RegisterChunkLoader,
    .attachFunctions = Internal_RegisterBuiltins,
};
