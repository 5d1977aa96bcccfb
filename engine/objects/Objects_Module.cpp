// The objects folder's record: the object and path tables, the instance,
// motion and collision built-ins, and the game's and instances' variables.
#include "core/Code_Events.h"
#include "core/Module_Record.h"
#include "objects/Event_Dispatch.h"
#include "objects/Game_Builtins.h"
#include "objects/Game_Variables.h"
#include "objects/Instance_Variables.h"
#include "objects/Object_Class.h"
#include "objects/Path.h"

namespace {

void ObjectsModule_Start()
{
    Object_InitTable();
    // Object events run through the code-entry table.
    g_pEventCodeRunner = Code_RunEntryByIndex;
}

void ObjectsModule_ChunkReaders()
{
    Object_RegisterChunkLoader();
    Path_RegisterChunkLoader();
}

void ObjectsModule_Functions()
{
    Collision_RegisterBuiltins();
    Motion_RegisterBuiltins();
    MotionPlanning_RegisterBuiltins();
    Instance_RegisterBuiltins();
}

void ObjectsModule_Variables()
{
    Instance_RegisterVariables();
    Game_RegisterVariables();
}

}  // namespace

extern const ModuleRecord g_ObjectsModule;
constinit const ModuleRecord g_ObjectsModule = {
    .name = "objects",
    .start = ObjectsModule_Start,
    .chunkReaders = ObjectsModule_ChunkReaders,
    .attachFunctions = ObjectsModule_Functions,
    .attachVariables = ObjectsModule_Variables,
};
