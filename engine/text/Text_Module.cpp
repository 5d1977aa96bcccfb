// The text folder's record: the font library started, the font reader and the
// text built-ins.
#include "core/Module_Record.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"
#include "text/Function_Text.h"

extern const ModuleRecord g_TextModule;
constinit const ModuleRecord g_TextModule = {
    .name = "text",
    .start = Font_InitAll,
    .chunkReaders = Font_RegisterChunkLoader,
    .attachFunctions = Text_RegisterBuiltins,
};
