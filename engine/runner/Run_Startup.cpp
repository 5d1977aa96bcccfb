// The start-up sequence: every module comes up in one fixed order, and each
// step prints its line first so that a failed start can be located.
#include "runner/Run_Startup.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <ctime>

#include "animation/TimeLine.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_Load.h"
#include "audio/Function_Sound.h"
#include "core/Builtin_Names.h"
#include "core/Code_Call.h"
#include "core/Code_Events.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Code_Variable.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Internal.h"
#include "core/Script.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "data/Code_Chunks.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "debug/Debug_OverlayFlags.h"
#include "input/IO_Builtin.h"
#include "input/IO_Events.h"
#include "input/IO_GamepadBackend.h"
#include "input/IO_GamepadBuiltin.h"
#include "input/IO_Main.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsPool.h"
#include "library/Function_Array.h"
#include "library/Function_Math.h"
#include "library/Function_String.h"
#include "library/Function_Type.h"
#include "library/Json.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Function_Instance.h"
#include "objects/Game_Builtins.h"
#include "objects/Game_Variables.h"
#include "objects/Instance_Variables.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Path.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Data.h"
#include "particles/Particle_Draw.h"
#include "particles/Particle_Effects.h"
#include "physics/Physics_Variables.h"
#include "platform/Console.h"
#include "platform/JobManager.h"
#include "platform/MemoryManager.h"
#include "platform/Timing.h"
#include "render/Function_Surface.h"
#include "render/Function_TextureGroup.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_Splash.h"
#include "render/Graphics_TextureTable.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "rooms/Background.h"
#include "rooms/Function_Layer.h"
#include "rooms/Function_LayerElements.h"
#include "rooms/Room_Variables.h"
#include "rooms/Tilemap.h"
#include "runner/Run_AssetBuiltins.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "runner/Run_Frame.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_GameBuiltins.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "scene/Draw_Layers.h"
#include "scene/Function_Camera.h"
#include "scene/Graphics_Effects.h"
#include "scene/Graphics_RoomDraw.h"
#include "scene/Graphics_Variables.h"
#include "services/Function_Date.h"
#include "services/Function_Debug.h"
#include "services/Function_Dialogs.h"
#include "services/Function_Digests.h"
#include "services/Function_Events.h"
#include "services/Function_OS.h"
#include "services/Function_Platform.h"
#include "services/Function_Variable.h"
#include "services/HighScore.h"
#include "services/Http_Requests.h"
#include "sprites/Function_Graphics.h"
#include "sprites/Function_TextureInfo.h"
#include "sprites/Sprite_Collision.h"
#include "sprites/Sprite_Main.h"
#include "sys/os/OsFiles.h"
#include "sys/window/SysWindow.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"
#include "text/Function_Text.h"
#include "window/Function_Window.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_ViewMapping.h"
#include "window/Window_Messages.h"

RunState g_RunState;

namespace {

// Allocation failures reach the script error path through this.
void ReportAllocationFailure(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Error_Report("%s", text);
}

TFillCompiledLink s_fillCompiledLink = nullptr;

// Runs f; a script exception escaping it goes to the unhandled-exception report.
template <typename F>
bool Guarded(F f)
{
    try {
        f();
        return true;
    } catch (const ZBTXSException& e) {
        Exception_ReportUnhandled(&e.m_value);
    }
}

}  // namespace

const char* Run_VersionText() { return "Zabro Works Runner v2023.8(2)[r152]"; }

void Run_SetCompiledLinkSource(TFillCompiledLink fill) { s_fillCompiledLink = fill; }
TFillCompiledLink Run_GetCompiledLinkSource() { return s_fillCompiledLink; }

void Run_AttachBuiltins()
{
    // core
    Internal_RegisterBuiltins();
    // objects
    Collision_RegisterBuiltins();
    Motion_RegisterBuiltins();
    MotionPlanning_RegisterBuiltins();
    Instance_RegisterBuiltins();
    Instance_RegisterVariables();
    Game_RegisterVariables();
    // rooms
    Room_RegisterVariables();
    Layer_RegisterBuiltins();
    Tilemap_RegisterBuiltins();
    LayerElements_RegisterBuiltins();
    // the subsystems
    Graphics_RegisterBuiltins();
    Text_RegisterBuiltins();
    Graphics_RegisterVariables();
    DrawLayers_Register();
    Camera_RegisterBuiltins();
    Surface_RegisterBuiltins();
    RoomDraw_Register();
    Window_RegisterBuiltins();
    TextureGroup_RegisterBuiltins();
    TextureInfo_RegisterBuiltins();
    Effects_RegisterBuiltins();
    g_pEffectsRoomCount = Room_Count;
    g_pEffectsRoomGet = Room_Get;
    g_pTextureGroupDebugWindow = [](bool show) {
        if (show) DebugOverlayFlags |= DEBUG_OVERLAY_OPEN | 0x80u;
        else DebugOverlayFlags &= ~0x80u;
    };
    IO_RegisterBuiltins();
    Dialogs_RegisterBuiltins();
    Gamepad_RegisterBuiltins();
    Physics_RegisterVariables();
    Particle_RegisterBuiltins();
    g_pEffectFrameRates = [](double* gameSpeed, double* measured) {
        *gameSpeed = GameSpeed_GetFPS(&g_GameSpeed);
        *measured = g_FrameFPS;
    };
    Math_RegisterBuiltins();
    String_RegisterBuiltins();
    Array_RegisterBuiltins();
    ArraySearch_RegisterBuiltins();
    Type_RegisterBuiltins();
    DS_RegisterBuiltins();
    Buffer_RegisterBuiltins();
    Json_RegisterBuiltins();
    Sound_RegisterBuiltins();
    Events_RegisterBuiltins();
    Debug_RegisterBuiltins();
    g_ResourceCountHooks.fonts = Font_CountInUse;
    g_ResourceCountHooks.rooms = Room_Count;
    Date_RegisterBuiltins();
    VariableStruct_RegisterBuiltins();
    Digest_RegisterBuiltins();
    Platform_RegisterBuiltins();
    OS_RegisterBuiltins();
    Http_RegisterBuiltins();
    Async_RegisterVariables();
    DebugOverlay_RegisterBuiltins();
    // runner
    Run_RegisterBuiltins();
    Resource_RegisterBuiltins();
}

void InitTXSFunctions()
{
    // Once per pass: shut-down frees the table, and a restart enters it again.
    Run_AttachBuiltins();
    // The camera built-ins come first, as pre-initialisation entered them.
    Function_AddNames(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
    for (int32_t area = 0; area < BUILTIN_AREA_COUNT; ++area) {
        DebugConsole_Output("%s\n", g_BuiltinAreas[area].line);
        if (area == BUILTIN_AREA_HIGHSCORE) HighScore_Load();
        Function_AddArea(static_cast<BuiltinAreaId>(area));
    }
    DebugConsole_Output("Fini\n");
}

bool Run_PreInit()
{
    return Guarded([] {
        // The lower layers follow their share of the launch settings.
        g_GCSettings.headless = g_LaunchSettings.headless;
        g_GCSettings.autoCollect = g_LaunchSettings.autoCollect;
        g_CodeExecuteEnabled = g_LaunchSettings.executeCode;
        MemoryManager::SetFatalCallback(ReportAllocationFailure);
        Timing_Init();
        MemoryManager::Init();
        Support_GetTempDirectory();
        HighScore_Clear();
        Particle_ResetAll();
        View_InitTable();
        g_RunState = RunState();
        g_RoomSwitchCode = -1;  // an ended game's code is not the next pass's
        // Variable names resolve to built-in rows first, so the table exists
        // before the data file is read.
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
        Variable_GlobalReset();
        ProcessMessages();
    });
}

bool GR_D3D_Init()
{
    DebugConsole_Output("GR_D3D_Init()\n");
    if (!Graphics_Init(SysWindow_Handle(), (int32_t)g_GameHeader.windowWidth, (int32_t)g_GameHeader.windowHeight,
                       g_GameHeader.windowFlags)) {
        // Nothing can be drawn without a device: the start-up stops here.
        ErrorConsole_Output("Failed to start graphics: no GPU device could be created for the game window\n");
        g_ExitCode = 1;
        return false;
    }
    DebugConsole_Output("Background_InitTextures()\n");
    DebugConsole_Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    return true;
}

bool LoadGameData()
{
    DebugConsole_Output("LoadGameData()\n");
    if (!LoadGameChunks(g_WadFile.data, g_WadFile.size)) return false;
    Particle_LoadShapeTextures();
    // Built-in and script references of the compiled code resolve once every
    // name is known.
    Code_LinkBindFunctions();
    return true;
}

// A failing preparation step is shown to the user and ends the start.
static bool PrepareStep(bool ok, const char* message)
{
    if (!ok) ReleaseConsole_Output("%s\n", message);
    return ok;
}

bool PrepareGame()
{
    ReleaseConsole_Output("Audio_Init()\n");
    Audio_Startup();
    ReleaseConsole_Output("Game_Prepare()\n");
    // The header's speed, so that a game never runs at the speed an earlier
    // game of the same process left behind.
    if (g_GameHeader.version2 && g_GameHeader.gameSpeedFromHeader) GameSpeed_Set(&g_GameSpeed, g_GameHeader.gameSpeed);
    ReleaseConsole_Output("Script_Prepare() \n");
    if (!PrepareStep(Script_Prepare(), "Failed to compile the scripts.")) return false;
    ReleaseConsole_Output("TimeLine_Prepare() \n");
    if (!PrepareStep(TimeLine_Prepare(), "Failed to compile the actions in the time lines.")) return false;
    ReleaseConsole_Output("Object_Prepare() \n");
    if (!PrepareStep(Object_Prepare(), "Failed to compile the actions in the objects.")) return false;
    ReleaseConsole_Output("Room_Prepare() \n");
    Object_RebuildEventLists();
    Command_SetInstanceIdCounter((int32_t)g_GameHeader.lastInstanceId);
    Audio_PrepareSounds();
    ReleaseConsole_Output("Finished PrepareGame() \n");
    return true;
}

void Run_Initialise()
{
    Guarded([] {
        DebugConsole_Output("Create Error Form\n");
        if (!g_pJobManager) {
            g_pJobManager = new JobManager();
            g_pJobManager->Init();
            g_pJobManager->StartWorkers();
        }
        MemoryManager::Init();
        DebugConsole_Output("\n***************************************\n*     %s    "
                            "*\n***************************************\t \n",
                            Run_VersionText());
        if (!RunnerLoadGame()) {
            g_ExitCode = 1;
            return;
        }

        DebugConsole_Output("Get Resolution\n");
        Audio_SetOff(g_LaunchSettings.noAudio);
        Object_InitTable();
        Object_RegisterChunkLoader();
        Script_RegisterChunkLoader();
        Room_RegisterChunkLoader();
        Background_RegisterChunkLoader();
        Sprite_RegisterChunkLoader();
        Sprite_InstallHooks();
        SpriteCollision_InstallMaskTests();
        Font_RegisterChunkLoader();
        Font_InitAll();
        Path_RegisterChunkLoader();
        Shader_RegisterChunkLoader();
        Particle_RegisterChunkLoaders();
        Audio_RegisterChunkLoaders();
        TextureGroup_RegisterChunkLoader();
        Effects_RegisterChunkLoader();
        // Object events run through the code-entry table.
        g_pEventCodeRunner = Code_RunEntryByIndex;
        if (!Code_Load(g_WadFile.data, g_WadFile.size) || !Code_LinkCheckCodeEntries(g_CodeEntries)) {
            ErrorConsole_Output("Failed to load the game\n");
            g_ExitCode = 1;
            return;
        }

        DebugConsole_Output("Create Window\n");
        // A headless run draws nothing: it makes no window and no GPU device
        // (the graphics calls do nothing without one), but reads the same chunks.
        Window_ReadSettings();
        if (!g_LaunchSettings.headless &&
            !Window_Create((int32_t)g_GameHeader.windowWidth, (int32_t)g_GameHeader.windowHeight)) {
            ErrorConsole_Output("Failed to create the game window\n");
            g_ExitCode = 1;
            return;
        }
        DebugConsole_Output("Init Graphics\n");
        if (g_LaunchSettings.headless) GR_Texture_RegisterChunkReaders();
        else if (!GR_D3D_Init()) return;

        DebugConsole_Output("IO Init\n");
        g_IOLegacyJoystickOff = g_LaunchSettings.noDirectInput;
        {
            const char* inputFile = g_LaunchSettings.inputFile ? g_LaunchSettings.inputFile->c_str() : nullptr;
            IO_Init(g_LaunchSettings.recordInput ? inputFile : nullptr,
                    g_LaunchSettings.playbackInput ? inputFile : nullptr);
        }
        Gamepad_StartBackend(!g_LaunchSettings.noDirectInput);
        DebugConsole_Output("Process Messages\n");
        ProcessMessages();
        DebugConsole_Output("Splash!\n");
        if (!g_LaunchSettings.headless && Splash_Available()) {
            const bool interpolate = GR_Sampler_GetInterpolation();
            GR_Sampler_SetInterpolationAll(true);
            for (int32_t frame = 0; frame < 5; ++frame) {
                Start_Frame();
                GR_Batch_Flush();
                GR_Clear(0xFF000000u, 1.0f, 3);
                Splash_Draw(frame);
                End_Frame(true);
                ProcessMessages();
                GR_Batch_Flush();
            }
            GR_Sampler_SetInterpolationAll(interpolate);
            Splash_Draw(-1);
        }
        DebugConsole_Output("Start Frame\n");
        Start_Frame();
        DebugConsole_Output("Part Create Textures\n");
        if (!g_LaunchSettings.headless) Particle_Init();
        DebugConsole_Output("Debug Init Remote Interface\n");
        DebugConsole_Output("VM Init\n");
        DebugConsole_Output("Create Load Form\n");
        DebugConsole_Output("Do The Work\n");
        srand((unsigned)time(nullptr));

        {
            // The data file's variables are numbered before anything reads them.
            std::vector<int32_t> ids;
            Code_Variable_SetBytecodeVersion(g_GameHeader.bytecodeVersion);
            Code_Variable_NumberChunk(g_Variables, g_GameHeader.newLayout, ids);
        }
        // Objects made while the chunks load belong to the oldest generation.
        GC_CreateGlobalRoots((uint32_t)std::max<int32_t>((int32_t)Variable_Global_FlagCount(), (int32_t)g_InstanceVariableCount), true);
        int32_t savedGeneration = GC_GetAllocGeneration();
        GC_SetAllocGeneration(4);
        bool loaded = LoadGameData();
        GC_SetAllocGeneration(savedGeneration);
        if (!loaded) {
            // A game that cannot load is a failed run, not a clean exit.
            ErrorConsole_Output("Failed to load the game\n");
            g_ExitCode = 1;
            return;
        }
        ReleaseConsole_Output("Variable_Global_Init()\n");
        Variable_Global_Init();
        ReleaseConsole_Output("PrepareGame()\n");
        if (!PrepareGame()) {
            g_ExitCode = 1;
            return;
        }
        ReleaseConsole_Output("Run_Start\n");
        Run_Start();
        Audio_PostSystemStatus();
    });
}
