// The sprites folder's record: the hooks lower modules ask sprites through,
// the sprite reader, the drawing and texture-information built-ins.
#include "core/Module_Record.h"
#include "rooms/Layer.h"
#include "sprites/Function_Graphics.h"
#include "sprites/Function_Skeleton.h"
#include "sprites/Function_TextureInfo.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Collision.h"
#include "sprites/Sprite_Main.h"

namespace {

// How fast a room layer's sprite element runs through its sprite's frames.
bool SpritesModule_LayerSpeed(int32_t sprite, float* speed, bool* perGameFrame)
{
    const CSprite* s = Sprite_Data(sprite);
    if (s == nullptr) return false;
    *speed = s->m_playbackSpeed;
    *perGameFrame = s->m_playbackSpeedType == 1;
    return true;
}

void SpritesModule_Start()
{
    Sprite_InstallHooks();
    SpriteCollision_InstallMaskTests();
    g_LayerRuntimeHooks.spriteSpeed = SpritesModule_LayerSpeed;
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
