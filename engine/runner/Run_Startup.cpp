// The start-up sequence: every module comes up in one fixed order, and each
// step prints its line first so that a failed start can be located.
#include "runner/Run_Startup.h"
#include "runner/Run_RoomTable.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>
#include <ctime>

#include "animation/TimeLine.h"
#include "audio/Audio_Interface.h"
#include "core/Code_Call.h"
#include "core/Code_Events.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Code_Patch.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Script.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "core/ZBObjectBase.h"
#include "data/Code_Chunks.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_OverlayFlags.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "input/IO_Events.h"
#include "input/IO_GamepadBackend.h"
#include "input/IO_Main.h"
#include "net/Net_Wallpaper.h"
#include "objects/Command_Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "particles/Particle_Draw.h"
#include "platform/Console.h"
#include "platform/JobManager.h"
#include "platform/MemoryManager.h"
#include "platform/Timing.h"
#include "platform/Window_State.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Splash.h"
#include "render/Graphics_TextureTable.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "runner/Run_Extensions.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_GameChange.h"
#include "runner/Run_Header.h"
#include "runner/Run_ReleaseMode.h"
#include "runner/Run_Room.h"
#include "runner/Run_Version.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sys/os/OsFiles.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_Window.h"
#include "window/Window_Messages.h"

namespace {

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

void Run_ReportAllocationFailure(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Error_Report("%s", text);
}

const char* Run_VersionText() { return kRunVersionText; }

void Run_SetCompiledLinkSource(TFillCompiledLink fill) { s_fillCompiledLink = fill; }
TFillCompiledLink Run_GetCompiledLinkSource() { return s_fillCompiledLink; }

// "Debug Init Remote Interface": wires the debugger link to the frame loop and
// starts its server when the command line asks for one.
static void StartDebugLink()
{
    DebugLinkHooks& h = g_DebugLinkHooks;
    h.setGamePaused = [](bool paused) { g_RunState.frame.debuggerPaused = paused; };
    h.realFps = [] { return g_RunState.figures.fpsReal; };
    h.fps = [] { return g_RunState.frame.fps; };
    h.setFramePacing = [](bool on) { g_RunState.frame.framePacing = on; };
    h.restartGame = Command_GameRestart;
    // A quit taken while the debugger holds the game is kept for the frame
    // loop, which would otherwise never see the message it ate.
    h.pumpMessages = [] {
        if (!ProcessMessages()) g_RunState.quitReceived = true;
    };
    h.quitPending = [] { return g_RunState.quitReceived; };
    h.raiseWindow = [] {
        if (!Window_GetFullscreen()) Window_BringToFront();
    };
    h.roomCount = Room_Count;
    h.room = Room_Get;
    h.roomName = Room_GetName;
    const LaunchSettings& ls = g_RunState.launch;
    if (ls.debugServerPort < 0) return;
    const char* address = ls.debugServerAddress ? ls.debugServerAddress->c_str() : nullptr;
    if (!Debug_LinkStart(ls.debugServerPort, address, ls.debugPingPort))
        ErrorConsole_Output("Debugger: the debug server could not start on port %d\n", ls.debugServerPort);
}

bool Run_PreInit()
{
    return Guarded([] {
        // The lower layers follow their share of the launch settings.
        g_GCSettings.headless = g_RunState.launch.headless;
        g_GCSettings.autoCollect = g_RunState.launch.autoCollect;
        g_CodeExecuteEnabled = g_RunState.launch.executeCode;
        g_DebugVMTrace = g_RunState.launch.traceVM;      // "-vmtrace"
        g_VMTraceCalls = g_RunState.launch.traceRunner;  // "-trace" (options.ini may change it)
        MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
        Timing_Init();
        MemoryManager::Init();
        Support_GetTempDirectory();
        Run_ResetModules();
        // Circles start in 24 segments, not in the precision an earlier game
        // of the process left behind.
        Draw_InitCircleTable();
        // The overlay opens as the command line asks ("-debug", "-audiodebug").
        DebugOverlayFlags = g_RunState.launch.debugFlags;
        DebugOverlayCollapsedFlags = g_RunState.launch.debugViewFlags;
        // Not running until start-up says so, also where pre-initialisation
        // runs on its own (tests) without a pass start's reset.
        g_RunState.running = 0;
        g_RunState.quitReceived = false;
        g_WindowState.quitReceived = false;  // an ended game's quit is not the next pass's
        g_RoomSwitchCode = ROOM_SWITCH_NONE;  // an ended game's code is not the next pass's
        // An earlier game's txs_release_mode does not carry into this one.
        Run_ResetReleaseModeChecks();
        // Variable names resolve to built-in rows first, so the table exists
        // before the data file is read.
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
        Variable_GlobalReset();
        // Long script loops pump the window's messages every 4,096th branch,
        // so that the window stays responsive; a quit taken there is kept in
        // the window record, which the frame loop reads.
        g_VMProcessMessagesHook = ProcessMessages;
        g_ErrorClearInputHook = IO_Clear;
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
    // The bytecode takes the operations and function ids it runs with (the
    // variable ids went in when the variables were numbered).
    if (!g_GameHeader.newLayout) Code_TranslateOldBytecode(g_CodeEntries);
    if (!Code_PatchFunctionRefs(g_FunctionRefs, g_GameHeader.newLayout)) return false;
    Particle_LoadShapeTextures();
    // Built-in and script references of the compiled code resolve once every
    // name is known.
    Code_LinkBindFunctions();
    Runner_GiveBackPageImages();
    return true;
}

// A failing preparation step is shown to the user and ends the start.
static bool PrepareStep(bool ok, const char* message)
{
    if (!ok) ReleaseConsole_Output("%s\n", message);
    return ok;
}

void Run_ReportSkeletonErrors()
{
    const int32_t count = SkeletonLoad_ErrorCount();
    if (count <= 0) return;
    Error_Report("Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further errors", count,
                 SkeletonLoad_LastError().c_str());
}

// The instance id counter starts at the header's last id, or past the
// highest id a room places when the header names a lower one (a damaged
// file): else the first instances made at run time would take the placed
// instances' ids again, and two instances would share one id.
static int32_t FirstIdCounter()
{
    // Where the ids of a data file start when its header names none: one
    // past this is the first instance id.
    constexpr int32_t kFirstLastInstanceId = 100000;
    int32_t header = static_cast<int32_t>(g_GameHeader.lastInstanceId);
    if (g_GameHeader.lastInstanceId >= static_cast<uint32_t>(INT32_MAX)) {
        // Read as an id it is negative, and counted on from there the new
        // instances would take the ids that mean all, other and self; the
        // largest id itself leaves the counter no id to count on to.
        ErrorConsole_Output("The game's last instance id %u is past the ids an instance can have; it is taken as %d.\n",
                            g_GameHeader.lastInstanceId, kFirstLastInstanceId);
        header = kFirstLastInstanceId;
    }
    const int32_t placed = Room_HighestPlacedId(header);
    if (placed != header)
        ErrorConsole_Output("The game's last instance id %d is below the id %d its rooms place; new instances start "
                            "after %d.\n",
                            header, placed, placed);
    return placed;
}

bool PrepareGame()
{
    ReleaseConsole_Output("Audio_Init()\n");
    Audio_Startup();
    ReleaseConsole_Output("Game_Prepare()\n");
    // The header's speed, so that a game never runs at the speed an earlier
    // game of the same process left behind.
    if (g_GameHeader.version2) {
        // The options' default draw colour; without one the colour the
        // built-ins' registration set stays.
        if (g_GameOptions.hasDrawColour) Draw_SetColour(g_GameOptions.drawColour);
        if (g_GameHeader.gameSpeedFromHeader) GameSpeed_Set(&g_RunState.gameSpeed, g_GameHeader.gameSpeed);
    }
    // A restart starts in the same colour (the game end's reset restores it).
    Draw_SetDefaultColour(Draw_GetColour());
    // The window was made before the options chunk was read: the cursor it
    // chose by the header alone now follows the game's show-cursor option.
    Window_PickCursor();
    ReleaseConsole_Output("Script_Prepare() \n");
    if (!PrepareStep(Script_Prepare(), "Failed to compile the scripts.")) return false;
    ReleaseConsole_Output("TimeLine_Prepare() \n");
    if (!PrepareStep(TimeLine_Prepare(), "Failed to compile the actions in the time lines.")) return false;
    ReleaseConsole_Output("Object_Prepare() \n");
    if (!PrepareStep(Object_Prepare(), "Failed to compile the actions in the objects.")) return false;
    ReleaseConsole_Output("Room_Prepare() \n");
    Object_RebuildEventLists();
    Command_SetInstanceIdCounter(FirstIdCounter());
    Audio_PrepareSounds();
    // The bottom of the GPU state stack: every game start goes back to it.
    g_RenderStateManager.PushState();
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
            // The worker threads start with the first job a worker is given.
            g_pJobManager->StartWorkersOnFirstJob();
        }
        MemoryManager::Init();
        DebugConsole_Output("\n***************************************\n*     %s    "
                            "*\n***************************************\t \n",
                            Run_VersionText());
        if (!RunnerLoadGame()) {
            g_ExitCode = 1;
            return;
        }
        Run_ExtensionsPreGraphics();

        DebugConsole_Output("Get Resolution\n");
        Audio_SetOff(g_RunState.launch.noAudio);
        Run_StartModules();
        Run_RegisterChunkReaders();
        bool readable = Code_Load(g_WadFile.data, g_WadFile.size);
        if (readable && !Header_ReadThisPass()) {
            // Without one the window, the layouts and the names are unknown
            // and no built-in is entered: there is no game to start.
            ErrorConsole_Output("Game data: the file has no header chunk (GEN8); it holds no game\n");
            readable = false;
        }
        if (!readable || !Code_LinkCheckCodeEntries(g_CodeEntries)) {
            ErrorConsole_Output("Failed to load the game\n");
            g_ExitCode = 1;
            return;
        }

        DebugConsole_Output("Create Window\n");
        // A headless run draws nothing: it makes no window and no GPU device
        // (the graphics calls do nothing without one), but reads the same chunks.
        Window_ReadSettings();
        // A game started by game_change opens where the one before it stood.
        int32_t windowWidth = (int32_t)g_GameHeader.windowWidth, windowHeight = (int32_t)g_GameHeader.windowHeight;
        Runner_TakeOverWindowSize(&windowWidth, &windowHeight);
        if (!g_RunState.launch.headless && !Window_Create(windowWidth, windowHeight)) {
            ErrorConsole_Output("Failed to create the game window\n");
            g_ExitCode = 1;
            return;
        }
        Runner_TakeOverWindowPlace();
        DebugConsole_Output("Init Graphics\n");
        if (g_RunState.launch.headless) GR_Texture_RegisterChunkReaders();
        else if (!GR_D3D_Init()) return;

        DebugConsole_Output("IO Init\n");
        g_IO.legacyJoystickOff = g_RunState.launch.noDirectInput;
        {
            const char* inputFile = g_RunState.launch.inputFile ? g_RunState.launch.inputFile->c_str() : nullptr;
            IO_Init(g_RunState.launch.recordInput ? inputFile : nullptr,
                    g_RunState.launch.playbackInput ? inputFile : nullptr);
        }
        Gamepad_StartBackend(!g_RunState.launch.noDirectInput);
        DebugConsole_Output("Process Messages\n");
        ProcessMessages();
        DebugConsole_Output("Splash!\n");
        if (!g_RunState.launch.headless && Splash_Available()) {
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
        if (!g_RunState.launch.headless) Particle_Init();
        DebugConsole_Output("Debug Init Remote Interface\n");
        StartDebugLink();
        DebugConsole_Output("VM Init\n");
        if (g_RunState.launch.wallpaperMode) {
            // Linux has no wallpaper host: the link talks to whatever listens on its
            // port, and the window stays an ordinary window.
            DebugConsole_Output("Wallpaper Network\n");
            NetworkManager_Init();
        }
        DebugConsole_Output("Create Load Form\n");
        DebugConsole_Output("Do The Work\n");
        srand((unsigned)time(nullptr));

        {
            // The data file's variables are numbered before anything reads them.
            std::vector<int32_t> ids;
            Code_Variable_SetBytecodeVersion(g_GameHeader.bytecodeVersion);
            Code_Variable_NumberChunk(g_Variables, g_GameHeader.newLayout, ids);
            if (!Code_PatchVariableRefs(g_Variables, ids, g_GameHeader.newLayout)) {
                ErrorConsole_Output("Failed to load the game\n");
                g_ExitCode = 1;
                return;
            }
        }
        // Objects made while the chunks load belong to the oldest generation.
        GC_CreateGlobalRoots((uint32_t)std::max<int32_t>((int32_t)Variable_Global_FlagCount(), (int32_t)g_InstanceVariableCount), true);
        int32_t savedGeneration = GC_GetAllocGeneration();
        GC_SetAllocGeneration(4);
        SkeletonLoad_ClearErrors();
        bool loaded = LoadGameData();
        GC_SetAllocGeneration(savedGeneration);
        if (!loaded) {
            // A game that cannot load is a failed run, not a clean exit.
            ErrorConsole_Output("Failed to load the game\n");
            g_ExitCode = 1;
            Run_ReportSkeletonErrors();
            return;
        }
        ReleaseConsole_Output("Variable_Global_Init()\n");
        Variable_Global_Init();
        ReleaseConsole_Output("PrepareGame()\n");
        if (!PrepareGame()) {
            g_ExitCode = 1;
            Run_ReportSkeletonErrors();
            return;
        }
        ReleaseConsole_Output("Run_Start\n");
        Run_Start();
        Audio_PostSystemStatus();
        Run_ReportSkeletonErrors();
    });
}
