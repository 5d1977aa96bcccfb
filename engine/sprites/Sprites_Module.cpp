// The sprites folder's record: the hooks lower modules ask sprites through,
// the sprite reader and the drawing built-ins.
#include "core/Module_Record.h"
#include "sprites/Function_Graphics.h"
#include "sprites/Sprite_Main.h"

extern const ModuleRecord g_SpritesModule;
constinit const ModuleRecord g_SpritesModule = {
    .name = "sprites",
    .start = Sprite_InstallHooks,
    .chunkReaders = Sprite_RegisterChunkLoader,
    .attachFunctions = Graphics_RegisterBuiltins,
};
