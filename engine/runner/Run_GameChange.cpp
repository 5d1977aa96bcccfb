#include "runner/Run_GameChange.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"
#include "platform/SharedRunnerBlock.h"
#include "platform/Window_State.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_Signals.h"
#include "sys/window/SysWindow.h"
#include "window/Window_Messages.h"

extern char** environ;

namespace {

bool s_launched = false;
// The writing end of the started game's hold (-1 when none is held): the
// started game waits until it closes.
int s_launchHold = -1;

// The descriptor number a started game finds the shared block at.
constexpr int kChildBlockDescriptor = 3;
// This process's own descriptor of the hold's reading end is kept clear of
// the numbers the started game gets, so that placing one there never
// overwrites another.
constexpr int kLaunchHoldLowest = 10;

// Lets the started game go on, once: the reading end it waits on sees the end.
void LaunchHold_Release()
{
    if (s_launchHold < 0) return;
    close(s_launchHold);
    s_launchHold = -1;
}

// The argument text as the command-line parser reads it: false when a token
// is too long for it or there are more than it keeps.
bool SplitArguments(const char* text, std::vector<std::string>& out)
{
    int position = 0;
    for (;;) {
        std::string token;
        CommandLineToken kind = CommandLineToken::None;
        position = CommandLine_NextToken(position, text, token, kind);
        if (kind == CommandLineToken::None) return true;
        if (kind == CommandLineToken::TooLong || out.size() >= kMaxProgramArguments) return false;
        out.push_back(token);
    }
}

// This environment with the block's variable naming the descriptor the
// started game receives it at (or without the variable when there is no
// shared block), the hold's variable naming its descriptor, and with this
// game's working folder as the started game's parent folder (none inherited
// from further up the chain).
std::vector<std::string> ChildEnvironment(int holdDescriptor)
{
    std::vector<std::string> env;
    const std::string prefix = std::string(SHARED_RUNNER_BLOCK_VARIABLE) + "=";
    const std::string parent = std::string(PARENT_WORKING_DIR_VARIABLE) + "=";
    const std::string hold = std::string(LAUNCH_HOLD_VARIABLE) + "=";
    for (char** e = environ; e && *e; ++e)
        if (strncmp(*e, prefix.c_str(), prefix.size()) != 0 && strncmp(*e, parent.c_str(), parent.size()) != 0 &&
            strncmp(*e, hold.c_str(), hold.size()) != 0)
            env.emplace_back(*e);
    if (SharedRunnerBlock_Descriptor() >= 0) env.push_back(prefix + std::to_string(kChildBlockDescriptor));
    env.push_back(hold + std::to_string(holdDescriptor));
    const char* working = LoadSave_GetWorkingDirectory();
    if (working && working[0] == '/') env.push_back(parent + working);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> p;
    for (std::string& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// Where this window stands, for the started game.
void HandOverWindow()
{
    if (!SysWindow_Exists()) return;
    SharedRunnerBlock& b = g_SharedRunnerBlock;
    SysWindow_GetPosition(&b.windowX, &b.windowY);
    SysWindow_GetClientSize(&b.clientWidth, &b.clientHeight);
    b.handedOver = 1;
}

}  // namespace

bool Runner_LaunchGame(const char* program, const char* arguments, const char* folder)
{
    if (!program) return false;
    // This process ends once it has started a game: a second start (another
    // instance calling game_change in the same frame) would run two games.
    if (s_launched) {
        ErrorConsole_Output("game_change: a game was started already; no other game is started\n");
        return false;
    }
    std::string path = program, workingFolder = folder ? folder : "";
    if (path.empty()) {
        const char* self = GetProgramPath();
        if (!self || !*self) {
            ErrorConsole_Output("game_change: the running program's path is not known; no game is started\n");
            return false;
        }
        path = self;
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) {
            ErrorConsole_Output("game_change: the current folder is not known; no game is started\n");
            return false;
        }
        workingFolder = cwd + workingFolder;
        ErrorConsole_Output("Setting workingdir to %s\n", workingFolder.c_str());
    }
    std::vector<std::string> argv{path};
    if (!SplitArguments(arguments ? arguments : "", argv)) {
        ErrorConsole_Output("game_change: the arguments are longer than the command line takes; no game is started\n");
        return false;
    }
    // The started game waits on the hold until this game's ending has run
    // (its Game End events, the high-score table, the files and ini file it
    // left open written back): started at once it would read what this one
    // has not written yet. Both ends close on exec: no other program this
    // game starts keeps it from ending.
    int holdEnds[2];
    if (pipe2(holdEnds, O_CLOEXEC) != 0) {
        ErrorConsole_Output("game_change: the started game could not be held (%s); no game is started\n",
                            strerror(errno));
        return false;
    }
    const int holdRead = fcntl(holdEnds[0], F_DUPFD_CLOEXEC, kLaunchHoldLowest);
    close(holdEnds[0]);
    if (holdRead < 0) {
        ErrorConsole_Output("game_change: the started game could not be held (%s); no game is started\n",
                            strerror(errno));
        close(holdEnds[1]);
        return false;
    }
    const int block = SharedRunnerBlock_Descriptor();
    const int holdDescriptor = block >= 0 ? kChildBlockDescriptor + 1 : kChildBlockDescriptor;
    std::vector<std::string> env = ChildEnvironment(holdDescriptor);
    std::vector<char*> argp = Pointers(argv), envp = Pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // Standard input and output, the shared block and the hold; nothing else
    // this process has open (sockets, files, the audio device).
    if (block >= 0) posix_spawn_file_actions_adddup2(&actions, block, kChildBlockDescriptor);
    posix_spawn_file_actions_adddup2(&actions, holdRead, holdDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, holdDescriptor + 1);

    HandOverWindow();
    // The first runner adopts every game the chain starts, so that it can
    // wait for the last one.
    if (!SharedRunnerBlock_IsInherited()) prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    // The wait for the chain's last game reads the ends of the games started;
    // with child signals ignored it would see none end, but go on until every
    // process adopted on the way had ended.
    Run_KeepChildExitStatuses();
    fflush(stdout);
    fflush(stderr);
    pid_t child = 0;
    const int error = posix_spawn(&child, path.c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(holdRead);
    if (error != 0) {
        close(holdEnds[1]);
        ErrorConsole_Output("posix_spawn() failed with error code: 0x%x\n", static_cast<unsigned>(error));
        return false;
    }
    g_SharedRunnerBlock.childProcessId = static_cast<int32_t>(child);
    s_launchHold = holdEnds[1];
    s_launched = true;
    // The started game opens its own window in full screen (the block says
    // so), which means a mode switch instead of a handed-over window.
    if (g_SharedRunnerBlock.fullscreenWanted)
        ErrorConsole_Output("WARNING: game_change() called while in full-screen mode! This will not transition cleanly "
                            "due to mode switching. Use of windowed/borderless full-screen is suggested instead.\n");
    return true;
}

bool Runner_LaunchedGame() { return s_launched; }

void Runner_AwaitLaunchHold()
{
    const char* value = getenv(LAUNCH_HOLD_VARIABLE);
    if (value == nullptr) return;
    char* end = nullptr;
    errno = 0;
    const long fd = strtol(value, &end, 10);
    const bool named = errno == 0 && end != value && *end == 0 && fd >= 0 && fd <= INT32_MAX;
    // Not passed on to the programs this game starts.
    unsetenv(LAUNCH_HOLD_VARIABLE);
    if (!named) return;
    // Only a pipe is waited on: a descriptor that is something else (the
    // variable came down a chain of other programs) is left alone.
    struct stat st;
    if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    char byte;
    for (;;) {
        const ssize_t n = read(static_cast<int>(fd), &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
    }
    close(static_cast<int>(fd));
}

int32_t Runner_FinishLaunch()
{
    if (!s_launched) return 0;
    // The started game opens a window of its own where this one stood: this
    // one goes, else it would stand frozen (no message is read any more)
    // beside it for as long as the chain runs. Then the started game goes on.
    Window_Destroy();
    LaunchHold_Release();
    if (SharedRunnerBlock_IsInherited()) return 0;
    // Every game of the chain is this process's child or was adopted by it,
    // and each names the game it started in the block before it ends: the
    // chain is over when the game the block names last has ended. Other
    // processes adopted on the way (a browser a game opened) are not waited
    // for, or this process would stay until they are closed.
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0 && errno == EINTR) continue;
        if (ended < 0 || ended == g_SharedRunnerBlock.childProcessId) break;
    }
    return 0;
}

void Runner_TakeOverWindowSize(int32_t* width, int32_t* height)
{
    const SharedRunnerBlock& b = g_SharedRunnerBlock;
    if (!SharedRunnerBlock_IsInherited() || !b.handedOver || b.clientWidth <= 0 || b.clientHeight <= 0) return;
    *width = b.clientWidth;
    *height = b.clientHeight;
    g_WindowSettings.fullScreen = b.fullscreenWanted != 0;
}

void Runner_TakeOverWindowPlace()
{
    const SharedRunnerBlock& b = g_SharedRunnerBlock;
    if (!SharedRunnerBlock_IsInherited() || !b.handedOver || !SysWindow_Exists()) return;
    if (!g_WindowSettings.fullScreen) SysWindow_SetPosition(b.windowX, b.windowY);
    int32_t x = 0, y = 0, w = 0, h = 0;
    SysWindow_GetPosition(&x, &y);
    SysWindow_GetClientSize(&w, &h);
    DebugConsole_Output("Window handed over: %dx%d at (%d, %d)%s\n", w, h, x, y,
                        g_WindowSettings.fullScreen ? ", full screen" : "");
}
