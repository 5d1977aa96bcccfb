// The core folder's record: the language-construct built-ins and the script
// table's reader.
#include "core/Function_Internal.h"
#include "core/Module_Record.h"
#include "core/Script.h"

extern const ModuleRecord g_CoreModule;
constinit const ModuleRecord g_CoreModule = {
    .name = "core",
    .chunkReaders = Script_RegisterChunkLoader,
    .attachFunctions = Internal_RegisterBuiltins,
};
