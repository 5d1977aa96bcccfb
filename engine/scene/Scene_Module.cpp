// The scene folder's record: the effect definitions' reader, the layer draw,
// camera, room draw and effect built-ins and the drawing variables.
#include "core/Module_Record.h"
#include "scene/Draw_Layers.h"
#include "scene/Function_ApplicationSurface.h"
#include "scene/Function_Camera.h"
#include "scene/Graphics_Effects.h"
#include "scene/Graphics_RoomDraw.h"
#include "scene/Graphics_Variables.h"

namespace {

void SceneModule_Functions()
{
    DrawLayers_Register();
    Camera_RegisterBuiltins();
    AppSurface_RegisterBuiltins();
    RoomDraw_Register();
    Effects_RegisterBuiltins();
}

}  // namespace

extern const ModuleRecord g_SceneModule;
constinit const ModuleRecord g_SceneModule = {
    .name = "scene",
    .chunkReaders = Effects_RegisterChunkLoader,
    .attachFunctions = SceneModule_Functions,
    .attachVariables = Graphics_RegisterVariables,
};
