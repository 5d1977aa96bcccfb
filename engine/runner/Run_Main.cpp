// The start-up sequence: every module comes up in one fixed order, and each
// step prints its line first so that a failed start can be located.
#include "runner/Run_Main.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <ctime>

#include "audio/Audio_Interface.h"
#include "audio/Audio_Load.h"
#include "audio/Function_Sound.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "services/Json.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Code_Events.h"
#include "core/Code_Link.h"
#include "core/Code_Variable.h"
#include "core/Internal.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Global.h"
#include "objects/Function_Game.h"
#include "objects/Function_Instance.h"
#include "objects/GC.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "runner/Run_Command.h"
#include "core/Script.h"
#include "library/Buffer_Manager.h"
#include "library/DsPool.h"
#include "objects/Path.h"
#include "library/Function_Math.h"
#include "core/Error.h"
#include "graphics/Graphics_Batch.h"
#include "graphics/Graphics_Display.h"
#include "graphics/Graphics_RenderState.h"
#include "graphics/Graphics_RenderTarget.h"
#include "platform/JobManager.h"
#include "platform/MemoryManager.h"
#include "platform/Timing.h"
#include "runner/Console.h"
#include "runner/Error_Raise.h"
#include "runner/Run_Room.h"
#include "runner/Runner_Assets.h"
#include "runner/Runner_Backgrounds.h"
#include "runner/Runner_Fonts.h"
#include "runner/Runner_CodeChunks.h"
#include "runner/Runner_CommandLine.h"
#include "runner/Runner_Form.h"
#include "runner/Runner_Header.h"
#include "runner/Runner_Splash.h"
#include "runner/Runner_Window.h"
#include "sys/os/OsFiles.h"
#include "sys/window/SysWindow.h"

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

const AreaRegistrar s_gameRegistrars[] = {InitGameFunctions};
const AreaRegistrar s_mathRegistrars[] = {InitMathFunctions};
const AreaRegistrar s_dsRegistrars[] = {InitDSFunctions};
const AreaRegistrar s_miscRegistrars[] = {Function_RegisterInternal};
const AreaRegistrar s_bufferRegistrars[] = {InitBufferFunctions};
const AreaRegistrar s_fileRegistrars[] = {Json_RegisterBuiltins};
const AreaRegistrar s_soundRegistrars[] = {InitSoundFunctions};

// Registrars per area, in the order the areas come up. Areas whose built-ins do
// not exist yet have no registrars; their lines still print in place.
#define REGISTRARS(list) list, (int32_t)(sizeof list / sizeof list[0])
const BuiltinArea s_areas[] = {
    {"HighScore..", nullptr, 0},
    {"Game..", REGISTRARS(s_gameRegistrars)},
    {"Math..", REGISTRARS(s_mathRegistrars)},
    {"Graphic..", nullptr, 0},
    {"Action..", nullptr, 0},
    {"File..", REGISTRARS(s_fileRegistrars)},
    {"Resource..", nullptr, 0},
    {"Interaction..", nullptr, 0},
    {"3D..", nullptr, 0},
    {"Particle..", nullptr, 0},
    {"Misc..", REGISTRARS(s_miscRegistrars)},
    {"Time..", nullptr, 0},
    {"DS..", REGISTRARS(s_dsRegistrars)},
    {"Sound..", REGISTRARS(s_soundRegistrars)},
    {"Physics..", nullptr, 0},
    {"Gamepad..", nullptr, 0},
    {"Buffers..", REGISTRARS(s_bufferRegistrars)},
    {"Networking..", nullptr, 0},
    {"Shaders..", nullptr, 0},
    {"Zabro..", nullptr, 0},
    {"Multiplayer..", nullptr, 0},
};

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

void Run_SetCompiledLinkSource(TFillCompiledLink fill) { s_fillCompiledLink = fill; }
TFillCompiledLink Run_GetCompiledLinkSource() { return s_fillCompiledLink; }

const BuiltinArea* InitTXSFunctions_Areas(int32_t* count)
{
    *count = (int32_t)(sizeof s_areas / sizeof s_areas[0]);
    return s_areas;
}

void InitTXSFunctions()
{
    // Once per pass: shut-down frees the table, and a restart registers again.
    for (const BuiltinArea& area : s_areas) {
        DebugConsole_Output("%s\n", area.line);
        for (int32_t i = 0; i < area.count; ++i) area.registrars[i]();
    }
    DebugConsole_Output("Fini\n");
}

bool Run_PreInit()
{
    return Guarded([] {
        MemoryManager::SetFatalCallback(ReportAllocationFailure);
        Timing_Init();
        MemoryManager::Init();
        Support_GetTempDirectory();
        g_RunState = RunState();
        // Variable names resolve to built-in rows first, so the table exists
        // before the data file is read.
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
    return true;
}

bool LoadGameData()
{
    DebugConsole_Output("LoadGameData()\n");
    if (!LoadGameChunks(g_WadFile.data, g_WadFile.size)) return false;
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
    ReleaseConsole_Output("Script_Prepare() \n");
    if (!PrepareStep(Script_Prepare(), "Failed to compile the scripts.")) return false;
    ReleaseConsole_Output("TimeLine_Prepare() \n");
    ReleaseConsole_Output("Object_Prepare() \n");
    if (!PrepareStep(Object_Prepare(), "Failed to compile the actions in the objects.")) return false;
    ReleaseConsole_Output("Room_Prepare() \n");
    Object_RebuildEventLists();
    Run_SetInstanceIdCounter((int32_t)g_GameHeader.lastInstanceId);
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
        DebugConsole_Output("\n***************************************\n*     Zabro Works Runner v%d.%d(%d)[r%d]    "
                            "*\n***************************************\t \n",
                            2023, 8, 2, 152);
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
        Font_RegisterChunkLoader();
        Path_RegisterChunkLoader();
        Audio_RegisterChunkLoaders();
        Code_InstallEventRunner();
        if (!Code_Load(g_WadFile.data, g_WadFile.size) || !Code_LinkCheckCodeEntries(g_CodeEntries)) {
            ErrorConsole_Output("Failed to load the game\n");
            g_ExitCode = 1;
            return;
        }

        DebugConsole_Output("Create Window\n");
        if (!Window_Create((int32_t)g_GameHeader.windowWidth, (int32_t)g_GameHeader.windowHeight)) {
            ErrorConsole_Output("Failed to create the game window\n");
            g_ExitCode = 1;
            return;
        }
        DebugConsole_Output("Init Graphics\n");
        if (!GR_D3D_Init()) return;

        DebugConsole_Output("IO Init\n");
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
