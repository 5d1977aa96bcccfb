// Finding and reading the game data file, the options.ini and the debug side
// file beside it.
#include <cstring>
#include <string>

#include "core/Code_Link.h"
#include "core/Error.h"
#include "core/VM_Exec.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "data/DebugSideFile.h"
#include "debug/Debug_OverlayFlags.h"
#include "physics/Physics_World.h"
#include "platform/Console.h"
#include "platform/IniFile.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/Timing.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "runner/Run_Header.h"
#include "runner/Run_Options.h"
#include "runner/Run_Startup.h"

namespace {

IniStartupOptions s_iniOptions;
DisplayOrientations s_orientations;

// "True"/"False" exactly, else a decimal integer that is true when not 0.
bool IniFlag(const IniFile& ini, const char* key, bool fallback)
{
    IniKey* k = ini.Find("DEFAULT", key);
    if (!k || !k->value) return fallback;
    if (strcmp(k->value, "True") == 0) return true;
    if (strcmp(k->value, "False") == 0) return false;
    return Runner_ParseDecimal(k->value) != 0;
}

}  // namespace

const IniStartupOptions& Options_IniStartup() { return s_iniOptions; }
const DisplayOrientations& Options_Orientations() { return s_orientations; }

void Options_ForgetIni()
{
    s_iniOptions = IniStartupOptions();
    s_orientations = DisplayOrientations();
}

void Options_LoadIni(const IniFile& ini)
{
    LaunchSettings& ls = g_RunState.launch;
    s_iniOptions = IniStartupOptions();
    s_iniOptions.vertexBufferGiven = ls.vertexBufferFromCommandLine;
    s_iniOptions.manualVSyncGiven = ls.manualVSync;
    s_iniOptions.sleepMarginGiven = ls.sleepMarginFromCommandLine;
    s_iniOptions.sleepMargin = g_SleepMargin;
    Options_ReadIni(&ini, &s_iniOptions);
    if (!ls.vertexBufferFromCommandLine) {
        ls.singleVertexBuffer = s_iniOptions.vertexBufferMode == 0;
        ls.noVertexBuffers = s_iniOptions.vertexBufferMode == 2;
    }
    if (!ls.manualVSync) ls.manualVSync = s_iniOptions.manualVSync;
    g_SleepMargin = s_iniOptions.sleepMargin;  // unchanged when the command line gave it

    s_orientations.landscape = IniFlag(ini, "OrientLandscape", true);
    s_orientations.landscapeFlipped = IniFlag(ini, "OrientLandscapeFlipped", true);
    s_orientations.portrait = IniFlag(ini, "OrientPortrait", true);
    s_orientations.portraitFlipped = IniFlag(ini, "OrientPortraitFlipped", true);
    if (IniKey* k = ini.Find("DEFAULT", "Debug"); k && k->value) {
        ls.debugMode = Runner_ParseDecimal(k->value) != 0;
        if (ls.debugMode) DebugOverlayFlags = ls.debugFlags = 0x40000002;
    }
    if (IniKey* k = ini.Find("DEFAULT", "Trace"); k && k->value) ls.traceRunner = Runner_ParseDecimal(k->value) != 0;
    g_VMTraceCalls = ls.traceRunner;
}

bool RunnerLoadGame()
{
    LaunchSettings& ls = g_RunState.launch;
    DebugConsole_Output("RunnerLoadGame: %s\n", ls.gameFile ? ls.gameFile->c_str() : "");
    if (!Code_LinkLoad(Run_GetCompiledLinkSource())) return false;
    if (ls.operandMissing) {
        // The line's errors are printed above; guessing what it meant could
        // run another game, or this one with other settings.
        ErrorConsole_Output("The command line is incomplete; nothing is run (-help lists the switches)\n");
        // Nor the game "-exit" names: it would run without the rest of the line.
        ls.exitGameFile.reset();
        return false;
    }
    if (!ls.gameFile || ls.gameFile->empty()) {
        // No file dialog on this platform: without a game file there is nothing to run.
        ErrorConsole_Output("Unable to find game!!: %s\n", "");
        if (ls.gameFile)
            ErrorConsole_Output("The -game switch was given no file name\n");
        else if (!CommandLine_DefaultGameFile().empty())
            ErrorConsole_Output("No -game switch was given, and the default game file %s cannot be opened: %s\n",
                                CommandLine_DefaultGameFile().c_str(), CommandLine_DefaultGameFileProblem().c_str());
        else
            ErrorConsole_Output("No -game switch was given\n");
        ErrorConsole_Output("Run with -help for the usage\n");
        return false;
    }
    const bool debugSwitch = ls.debugMode;  // -debug on the command line
    const std::string path = *ls.gameFile;
    Paths_SetGameFile(path.c_str());
    Variable_SetWorkingDirectory(path.c_str());
    LoadSave_SetBundleFolder(GetGameDirectory());
    LoadSave_SetWorkingDirectory(GetGameDirectory());
    DebugConsole_Output("RunnerLoadGame() - %s\n", path.c_str());
    DebugConsole_Output("ZBW Game launching. Game file: %s\n", path.c_str());

    if (!Runner_ReadGameFile(path.c_str())) {
        ErrorConsole_Output("Unable to find game!!: %s\n", path.c_str());
        return false;
    }
    // After the data file: reading it first drops what an earlier game left,
    // the options of an earlier options.ini with it.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) slash = path.find_last_of('\\');
    if (slash != std::string::npos) {
        std::string iniPath = path.substr(0, slash) + "/options.ini";
        DebugConsole_Output("Checking if INIFile exists at %s\n", iniPath.c_str());
        uint32_t length = 0;
        std::string reason;
        if (uint8_t* bytes = RegularFile_Read(iniPath.c_str(), length, reason)) {
            DebugConsole_Output("INIFile %s Exists, loading....\n", iniPath.c_str());
            // The file is read as UTF-8 text up to its first zero byte: one
            // saved as UTF-16 would lose every key without a word.
            if (const void* zero = memchr(bytes, 0, length))
                ErrorConsole_Output("The options file %s holds a zero byte at offset %u (UTF-16 text? it is read as "
                                    "UTF-8); nothing from there on is read\n",
                                    iniPath.c_str(), static_cast<unsigned>(static_cast<const uint8_t*>(zero) - bytes));
            IniFile ini;
            ini.OpenFromString(reinterpret_cast<const char*>(bytes));
            MEM_FREE(bytes);
            Options_LoadIni(ini);
        } else if (reason != REGULARFILE_NOT_FOUND) {
            // The file is optional: the game runs with the defaults, and the
            // user learns why the options were not applied.
            ErrorConsole_Output("Unable to read the options file %s; running without it\n", iniPath.c_str());
            ErrorConsole_Output("Reason: %s\n", reason.c_str());
        }
    }

    // Debug mode, by the switch or the options file: what Box2D would stop on
    // is reported as a runtime error instead of being refused silently.
    if (debugSwitch || ls.debugMode) Physics_InstallAssertHandler();

    // The debugger's side file beside the data file, when there is one.
    DebugSideFile_Read(path);
    return true;
}
