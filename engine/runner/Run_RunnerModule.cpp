// The runner's own record: the room reader, the game and asset built-ins, and
// the hooks that reach the room table, the frame clock (also for skeleton
// playback counted in game frames) and the font table, the drawing the
// physics worlds ask for, what sequence tracks need and the step's parts the
// rollback frame hook runs.
#include "core/Debug_Hooks.h"
#include "core/Module_Record.h"
#include "particles/Particle_Effects.h"
#include "physics/Physics_World.h"
#include "runner/Function_Asset.h"
#include "runner/Function_Game.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "runner/Run_Frame.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_PhysicsDraw.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_SaveGame.h"
#include "runner/Run_SequenceHooks.h"
#include "scene/Graphics_Effects.h"
#include "services/Function_File.h"
#include "sprites/Sprite_SkeletonRun.h"
#include "text/Font_Table.h"

namespace {

void RunnerModule_Functions()
{
    Run_RegisterBuiltins();
    Resource_RegisterBuiltins();
    ReleaseMode_RegisterBuiltins();
}

void RunnerModule_Hooks()
{
    g_pEffectsRoomCount = Room_Count;
    g_pEffectsRoomGet = Room_Get;
    g_pEffectFrameRates = [](double* gameSpeed, double* measured) {
        *gameSpeed = GameSpeed_GetFPS(&g_RunState.gameSpeed);
        *measured = g_RunState.figures.fps;
    };
    g_pSkeletonGameFps = [] { return GameSpeed_GetFPS(&g_RunState.gameSpeed); };
    g_pPhysicsGameFps = [] { return GameSpeed_GetFPS(&g_RunState.gameSpeed); };
    g_ResourceCountHooks.fonts = Font_CountInUse;
    g_ResourceCountHooks.rooms = Room_Count;
    g_pFileProgramArguments = &g_RunState.arguments;
    g_pRunGameEndHook = Game_DropPendingLoad;
    Run_InstallRollbackSteps();
    Run_InstallInterpreterData();
    Run_InstallPhysicsDrawHooks();
    Run_InstallSequenceHooks();
}

}  // namespace

extern const ModuleRecord g_RunnerModule;
constinit const ModuleRecord g_RunnerModule = {
    .name = "runner",
    .chunkReaders = Room_RegisterChunkLoader,
    .attachFunctions = RunnerModule_Functions,
    .wireHooks = RunnerModule_Hooks,
};
