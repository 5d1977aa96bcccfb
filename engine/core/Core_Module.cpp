// The core folder's record: the per-pass reset of the array state, the
// language-construct built-ins and the script table's reader.
#include "core/Array.h"
#include "core/Function_Internal.h"
#include "core/Module_Record.h"
#include "core/Script.h"

extern const ModuleRecord g_CoreModule;
constinit const ModuleRecord g_CoreModule = {
    .name = "core",
    .reset = Array_ResetState,
    .chunkReaders = Script_RegisterChunkLoader,
    .attachFunctions = Internal_RegisterBuiltins,
};
