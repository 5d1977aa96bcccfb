#include "runner/Run_Main.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/Audio_Interface.h"
#include "core/Code_Call.h"
#include "core/Code_Events.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/GC.h"
#include "core/Script.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_Overlay.h"
#include "debug/Debug_ProfilerReport.h"
#include "input/IO_GamepadBackend.h"
#include "input/IO_Main.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Async.h"
#include "library/Buffer_Manager.h"
#include "library/DsPool.h"
#include "library/Ds_Kinds.h"
#include "net/Net_Table.h"
#include "net/Net_Wallpaper.h"
#include "objects/MotionPlanning.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "particles/Function_Particle.h"
#include "platform/Console.h"
#include "platform/Paths.h"
#include "platform/Profiler.h"
#include "platform/SharedRunnerBlock.h"
#include "platform/Thread.h"
#include "platform/Timing.h"
#include "platform/Window_State.h"
#include "render/Graphics_FreeTextures.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_VertexFormat.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_Crash.h"
#include "runner/Run_DataFile.h"
#include "runner/Run_Extensions.h"
#include "runner/Run_Frame.h"
#include "runner/Run_GameChange.h"
#include "runner/Run_Room.h"
#include "runner/Run_Signals.h"
#include "runner/Run_Startup.h"
#include "runner/Run_Video.h"
#include "services/Function_File.h"
#include "services/HighScore.h"
#include "text/Font_GlyphCache.h"
#include "text/Graphics_Text.h"
#include "window/Graphics.h"
#include "window/Window_Messages.h"

std::string Run_JoinArguments(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line += ' ';
        // A double quote cannot be carried inside a token; it is dropped, as the
        // tokenizer would drop it.
        std::string token;
        bool quote = false;
        for (const char* p = argv[i]; *p; ++p) {
            if (*p == '"') continue;
            if ((unsigned char)*p <= 32) quote = true;
            token += *p;
        }
        // An argument left empty (or made of quotes only) is still one: unquoted
        // it would vanish, and every argument after it would read one place early.
        if (token.empty()) quote = true;
        if (quote) line += '"';
        line += token;
        if (quote) line += '"';
    }
    return line;
}

namespace {

// rename(2) that fails with EEXIST instead of replacing the target; where the
// file system lacks the flag, a hard link (which never replaces) and unlink.
int Run_MoveNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (link(from, to) != 0) return -1;
    return unlink(from);
}

}  // namespace

void Run_TidyStartFolder(const char* folder)
{
    DIR* dir = opendir(folder);
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.' && strchr(e->d_name, '@')) names.push_back(e->d_name);
    }
    closedir(dir);
    const std::string base = std::string(folder) + "/";
    for (const std::string& name : names) {
        struct stat st;
        const std::string from = base + name;
        // Plain, writable files only (no folders, links or read-only files).
        if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(from.c_str(), W_OK) != 0) continue;
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t at; (at = name.find('@', start)) != std::string::npos; start = at + 1)
            parts.push_back(name.substr(start, at - start));
        parts.push_back(name.substr(start));
        bool safe = true;
        for (const std::string& p : parts) safe = safe && !p.empty() && p != "." && p != ".." && p.find('/') == std::string::npos;
        if (!safe) {
            ErrorConsole_Output("Not moving '%s': its name does not spell a path inside the folder\n", name.c_str());
            continue;
        }
        std::string to = base;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            to += parts[i];
            mkdir(to.c_str(), 0755);
            to += '/';
        }
        to += parts.back();
        // A file already at the path stays: the move never replaces it.
        if (Run_MoveNoReplace(from.c_str(), to.c_str()) != 0)
            ErrorConsole_Output("Unable to move '%s': %s\n", name.c_str(),
                                errno == EEXIST ? "a file of that path exists already" : strerror(errno));
    }
}

namespace {

void Run_Finalise()
{
    // The report names code entries and built-ins: it goes before they are freed.
    Profiler::DumpIfRequested();
    // The debug server ends with its game: a debugger's breakpoints are put
    // back into the code before it is freed, and the next game of the process
    // (a follow-on game) listens afresh, with its own hooks.
    Debug_LinkReset();
    // A video still playing ends with the game: its decoding thread stops
    // before the state it writes to goes, and its sound's play queue before audio.
    Video_Reset();
    // The live-wallpaper host link: left open, a follow-on game ("-exit")
    // would take the host's packets though it runs in no wallpaper mode.
    NetworkManager_Free();
    // The game's sockets and servers close with it: a peer sees them go when
    // the game ends, and no web-socket client thread runs on through the rest.
    Network_FreeAllSockets();
    // The sounds reference the game file's bytes: audio goes before the file.
    Audio_Shutdown();
    HighScore_Save();
    File_CloseAll();
    Async_ClearRequests();
    Buffer_ResetAsync();
    MotionGrid_FreeAll();
    Particle_FreeAll();
    // A format left under construction would refuse the next game's first.
    VertexFormat_FreeAll();
    DS_FreeAll();
    Buffer_FreeAll();
    Object_FreeEventLists();
    Object_FreeTable();
    Script_Free();
    Code_ResetEventRunner();
    Code_FreeEntries();
    Code_LinkFree();
    Variable_BuiltIn_Free();
    Variable_GlobalFree();
    Exception_RunLastCollection();
    GC_ResetGenerations();
    Code_Variable_Free();  // the variable names the link and "VARI" entered
    Text_Shutdown();
    DebugOverlay_Shutdown();
    GR_Texture_FreeAll();
    Font_EndAll();
    IO_End();
    Gamepad_StopBackend();
    Graphics_End();
    Run_ExtensionsShutdown();
    Function_SetScriptLookup(nullptr);
    Function_Free();
    Scratch_Free();
    RunnerUnloadGame();
    Profiler::Reset();
}

void Run_PrintUsage()
{
    // Line by line: a console line holds at most 4,096 bytes.
    for (const char* line = CommandLine_UsageText(); *line;) {
        const char* end = strchr(line, '\n');
        const int length = end ? (int)(end - line + 1) : (int)strlen(line);
        ReleaseConsole_Output("%.*s", length, line);
        line += length;
    }
}

// With "-exit" naming a follow-on game, the next pass runs it in this process.
bool Run_PrepareRestart(std::string& commandLine)
{
    LaunchSettings& ls = g_RunState.launch;
    if (!ls.exitGameFile) return false;
    g_ErrorAbortRequested = false;
    commandLine = "-game \"" + *ls.exitGameFile + "\"";
    ls.exitGameFile.reset();
    Paths_ResetSavePrePend();
    return true;
}

enum class RunPass { Started, Help, Refused };

// Launch settings from the command line, pre-initialisation and start-up.
RunPass Run_StartPass(const char* executablePath, const std::string& commandLine, bool followOn = false)
{
    // "-headless" holds for the process: a follow-on game's command line names
    // only its file, and without it that game would want a window and a
    // display the headless run never had.
    const bool headless = followOn && g_RunState.launch.headless;
    // A pass starts from the runner's state of a fresh process, and from the
    // default sleep margin, which "-sleepmargin" may set again.
    Run_ResetState();
    g_SleepMargin = TIMING_DEFAULT_SLEEP_MARGIN;
    CommandLine_FindDefaultGameFile(executablePath);
    CommandLineSwitches(commandLine.c_str());
    LaunchSettings& ls = g_RunState.launch;
    if (headless) LaunchSettings_SetHeadless(ls);
    // The error display follows the switches that keep errors out of it (the
    // options reset turns "-noerrors" back off when the game data is read).
    g_ErrorDisplay.headless = ls.headless;
    g_ErrorDisplay.showErrors = ls.showErrors;
    if (ls.helpRequested) {
        Run_PrintUsage();
        return RunPass::Help;
    }
    // The save folder of this pass's game, once its header is read.
    Crash_SetDefaultFolder(nullptr);
    if (ls.crashDumps) Crash_Install(true, ls.minidumpDir ? ls.minidumpDir->c_str() : nullptr);
    CommandLine_MakeGameFileAbsolute();

    if (!Run_PreInit()) return RunPass::Refused;
    Timing_SetSchedulerResolution(1);
    Run_Initialise();
    // A game whose data disables debugging is never profiled.
    if (g_GameHeader.debugDisable == 0)
        ProfilerReport_Start(ls.profileDumpFile ? ls.profileDumpFile->c_str() : nullptr, ls.profileDumpSeconds,
                             ls.gameFile ? ls.gameFile->c_str() : "");
    else if (ls.profileDumpFile)
        // The report asked for on the command line would be missing without a word.
        ErrorConsole_Output("-profiledump: the game's data disables debugging; no profile is written to %s\n",
                            ls.profileDumpFile->c_str());
    return RunPass::Started;
}

void Run_EndPass()
{
    Run_EndGame();
    Run_Finalise();
    // The period ends with its pass: the margin it lowered goes back to
    // the value the pass began with, and the next pass sets its own.
    Timing_SetSchedulerResolution(0);
}

}  // namespace

namespace {

void Run_OnBrokenPipe(int) {}

// A console line written to a pipe whose reader has gone (a launcher or log
// viewer that closed, "| head") raises SIGPIPE, which would end the game on
// the spot, its files half-written and its end events never run; caught, the
// write fails with EPIPE and the run goes on. A handler rather than SIG_IGN:
// a program the game starts gets the default back when it is executed.
void Run_KeepRunningOnBrokenPipe()
{
    struct sigaction sa = {};
    sa.sa_handler = Run_OnBrokenPipe;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
}

}  // namespace

int32_t Run_Main(const char* executablePath, const std::string& initialCommandLine)
{
    // A game started by game_change reads its files only once the game that
    // started it has written its own back.
    Runner_AwaitLaunchHold();
    g_ExitCode = 0;
    Thread_SetMainThread();
    Run_KeepRunningOnBrokenPipe();
    // The exit statuses of the programs the game starts (dialogs, games
    // started by game_change) are read: SIGCHLD ignored by whoever started
    // this process would have them reaped unseen.
    Run_KeepChildExitStatuses();
    // The block shared with a game this one starts, or with the runner that
    // started this one; a block handed down that cannot be mapped ends here.
    if (!SharedRunnerBlock_Init()) return 1;
    std::string commandLine = initialCommandLine;
    for (bool followOn = false;; followOn = true) {
        const RunPass pass = Run_StartPass(executablePath, commandLine, followOn);
        if (pass == RunPass::Help) return g_ExitCode;
        if (pass == RunPass::Refused) return 0;

        // The frame loop: one frame, then the window's messages.
        while (!g_RunState.launch.headless && g_RunState.running == 1) {
            Run_Frame();
            // A quit taken by a pump inside the frame (the first present's)
            // ends the loop as one taken here does.
            if (!ProcessMessages() || g_RunState.quitReceived || g_WindowState.quitReceived) {
                g_RunState.running = 0;
                break;
            }
        }
        Run_EndPass();
        // A game started by game_change takes over: no follow-on game here.
        if (Runner_LaunchedGame()) return Runner_FinishLaunch();
        if (!Run_PrepareRestart(commandLine)) break;
    }
    return g_ExitCode;
}

bool Run_Begin(const char* executablePath, const std::string& commandLine)
{
    g_ExitCode = 0;
    Thread_SetMainThread();
    const RunPass pass = Run_StartPass(executablePath, commandLine);
    if (pass != RunPass::Started) return false;
    if (g_RunState.running != 1) {
        Run_EndPass();
        return false;
    }
    return true;
}

bool Run_Step()
{
    Run_Frame();
    if (!ProcessMessages() || g_RunState.quitReceived || g_WindowState.quitReceived) g_RunState.running = 0;
    return g_RunState.running == 1;
}

void Run_End() { Run_EndPass(); }
