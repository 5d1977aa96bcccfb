// The sprites folder's record: the hooks lower modules ask sprites through,
// the sprite reader, the drawing and texture-information built-ins.
#include "core/Module_Record.h"
#include "sprites/Function_Graphics.h"
#include "sprites/Function_Skeleton.h"
#include "sprites/Function_TextureInfo.h"
#include "sprites/Sprite_Collision.h"
#include "sprites/Sprite_Main.h"

namespace {

void SpritesModule_Start()
{
    Sprite_InstallHooks();
    SpriteCollision_InstallMaskTests();
}

void SpritesModule_Functions()
{
    Graphics_RegisterBuiltins();
    TextureInfo_RegisterBuiltins();
    Skeleton_RegisterBuiltins();
}

}  // namespace

extern const ModuleRecord g_SpritesModule;
constinit const ModuleRecord g_SpritesModule = {
    .name = "sprites",
    .start = SpritesModule_Start,
    .chunkReaders = Sprite_RegisterChunkLoader,
    .attachFunctions = SpritesModule_Functions,
};
