// The dialogs on SDL message boxes and on the desktop's dialog programs.
#include "sys/window/SysDialogs.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "sys/SysHost_Names.h"
#include "sys/SysText.h"
#include "sys/os/OsServices.h"
#include "sys/window/SysWindow.h"

namespace {

std::atomic<SysDialogBackend> s_dialogBackend{nullptr};

// A dialog program open now, and whether the game has ended it.
struct SysDialogProgram {
    pid_t pid = 0;
    bool ended = false;
};

// Every dialog program open now: an asynchronous dialog's on the dialog
// thread and a modal one's may be open together. An id is forgotten before
// its program is reaped, so that an end asked for never reaches another
// process given the same id. The ends asked for are counted: a dialog whose
// program starts after an end asked for since the dialog began is ended
// at once (its request was dropped while the program was being started).
// Never destroyed: the dialog thread may still leave it as the process ends.
struct SysDialogRunning {
    std::mutex lock;
    std::list<SysDialogProgram> programs;
    uint64_t endsAsked = 0;
};
SysDialogRunning& SysDialog_Running()
{
    static SysDialogRunning* running = new SysDialogRunning();
    return *running;
}

uint64_t SysDialog_EndsAsked()
{
    SysDialogRunning& running = SysDialog_Running();
    std::lock_guard<std::mutex> guard(running.lock);
    return running.endsAsked;
}

bool SysDialog_OnPath(const char* program)
{
    const char* path = getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs(path);
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// What SysDialog_Spawn gives for a program that ran but left no exit
// status: not 0, so read as a cancel.
constexpr int kSysDialogNoStatus = 255;

// How often a dialog program is looked at, while its output stays open, to
// see whether it has ended.
constexpr int kSysDialogEndCheckMs = 100;

// The program has ended (it is not reaped here). A program reaped for the
// game (child signals ignored) has ended too.
bool SysDialog_HasEnded(pid_t pid)
{
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
    return info.si_pid == pid;
}

// Runs the program with the arguments and reads at most max bytes of what it
// prints. Returns its exit status (kSysDialogNoStatus when there is none, or
// when the game ended it), or -1 when it could not run. endsAsked is the
// count of ends asked for when the dialog began.
int SysDialog_Spawn(const std::vector<std::string>& args, std::string* out, size_t max, uint64_t endsAsked)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Nothing of the game's but the standard streams: a dialog started on
    // the other thread at the same moment must not hold this pipe open, or
    // its reader would wait for that dialog to close too.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv;
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (g_pSysDialogBeforeStart) g_pSysDialogBeforeStart();
    // Nor the variables that would hand a game started from the program the
    // shared runner block or this game's folder.
    std::vector<char*> env = OS_ChildEnvironment();
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return -1;
    }
    SysDialogRunning& running = SysDialog_Running();
    std::list<SysDialogProgram>::iterator self;
    {
        std::lock_guard<std::mutex> guard(running.lock);
        self = running.programs.insert(running.programs.end(), SysDialogProgram{pid, false});
        if (running.endsAsked != endsAsked) {
            kill(pid, SIGTERM);
            self->ended = true;
        }
    }
    // Read until the output closes or the program has ended: a process it
    // left running (a helper started in the background) may hold the output
    // open for as long as it lives, and the answer is whole once the program
    // has ended. What it wrote before it ended is still read.
    char buffer[1024];
    bool programEnded = false;
    for (;;) {
        pollfd ready{pipeFds[0], POLLIN, 0};
        const int polled = poll(&ready, 1, programEnded ? 0 : kSysDialogEndCheckMs);
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) break;
        if (polled == 0) {
            if (programEnded) break;  // nothing is left of what it wrote
            programEnded = SysDialog_HasEnded(pid);
            continue;
        }
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (out->size() < max) out->append(buffer, std::min(static_cast<size_t>(n), max - out->size()));
    }
    close(pipeFds[0]);
    // The end is awaited without reaping the program, then its id forgotten.
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    bool endedByGame = false;
    {
        std::lock_guard<std::mutex> guard(running.lock);
        endedByGame = self->ended;
        running.programs.erase(self);
    }
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (endedByGame) return kSysDialogNoStatus;  // nobody waits for its answer
    // No exit status to read (a game started with SIGCHLD ignored has its
    // children reaped for it) or a program ended by a signal: an answer
    // never confirmed is a cancel, not the OK a status of 0 would give.
    if (waited < 0 || !WIFEXITED(status)) {
        ErrorConsole_Output("Dialog program %s ended without an exit status; taken as cancelled\n", argv[0]);
        return kSysDialogNoStatus;
    }
    return WEXITSTATUS(status);
}

void SysDialog_TrimLine(std::string* text)
{
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
}

// One choice of a file filter: its description and its globs, separated by
// spaces as the dialog programs take them (by ';' in the game's filter).
struct SysDialogFilter {
    std::string description;
    std::string pattern;
};

// The choices of a "description|pattern|description|pattern..." filter in
// their order; a choice without a pattern is left out.
std::vector<SysDialogFilter> SysDialog_Filters(const std::string& filter)
{
    std::vector<SysDialogFilter> choices;
    size_t start = 0;
    while (start < filter.size()) {
        const size_t bar = filter.find('|', start);
        if (bar == std::string::npos) break;
        const size_t end = std::min(filter.find('|', bar + 1), filter.size());
        SysDialogFilter choice{filter.substr(start, bar - start), filter.substr(bar + 1, end - bar - 1)};
        std::replace(choice.pattern.begin(), choice.pattern.end(), ';', ' ');
        if (!choice.pattern.empty()) choices.push_back(choice);
        start = end + 1;
    }
    return choices;
}

// zenity reads an entry prompt with backslash escapes and '_' as the mark of
// a mnemonic: both are doubled so that the prompt shows as written.
std::string SysDialog_ZenityLabel(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '_') out += c;
        out += c;
    }
    return out;
}

// kdialog reads every argument that begins with '-' as an option unless an
// end-of-options marker comes before it: the game's texts are either glued to
// their option ("--title=...") or follow the marker, so a text such as
// "--help" is shown (or proposed) as written and never run as an option.
// zenity's texts are all glued to their options.
const char* const kKdialogEndOfOptions = "--";

// The request's texts as a dialog program takes them: well-formed UTF-8
// (a program refuses any other, and its refusal reads as a cancel).
SysDialogRequest SysDialog_ProgramTexts(const SysDialogRequest& request)
{
    SysDialogRequest shown = request;
    for (std::string* text : {&shown.caption, &shown.prompt, &shown.defaultText, &shown.filter, &shown.folder})
        *text = SysWindow_WellFormedUtf8(text->c_str());
    return shown;
}

bool SysDialog_RunProgram(const SysDialogRequest& request, SysDialogAnswer* a, uint64_t endsAsked)
{
    const SysDialogRequest r = SysDialog_ProgramTexts(request);
    const bool zenity = SysDialog_OnPath("zenity");
    if (!zenity && !SysDialog_OnPath("kdialog")) {
        ErrorConsole_Output("Dialog \"%s\" cancelled: neither zenity nor kdialog is installed\n", r.caption.c_str());
        return false;
    }
    std::vector<std::string> args;
    std::string out;
    // Cut as a window's title is: one past what the window system takes
    // would keep the dialog from showing.
    const std::string title = r.caption.empty() ? "Tessel" : SysWindow_ShownTitle(r.caption.c_str());
    switch (r.kind) {
    case SYS_DIALOG_INPUT:
        if (zenity)
            args = {"zenity", "--entry", "--title=" + title, "--text=" + SysDialog_ZenityLabel(r.prompt),
                    "--entry-text=" + r.defaultText};
        else args = {"kdialog", "--title=" + title, "--inputbox=" + r.prompt, kKdialogEndOfOptions, r.defaultText};
        break;
    case SYS_DIALOG_LOGIN:
        if (zenity) {
            args = {"zenity", "--password", "--username", "--title=Login"};
        } else {
            // kdialog has no login form: the user name is asked for first,
            // proposing the default, then the password.
            const int status = SysDialog_Spawn(
                {"kdialog", "--title=Login", "--inputbox=Username", kKdialogEndOfOptions, r.defaultText}, &out,
                SYS_DIALOG_TEXT_MAX + 1, endsAsked);
            if (status < 0) {
                ErrorConsole_Output("Dialog \"%s\" cancelled: the dialog program could not be started\n",
                                    r.caption.c_str());
                return false;
            }
            if (status != 0) return true;  // cancelled
            SysDialog_TrimLine(&out);
            a->text = out;
            out.clear();
            args = {"kdialog", "--title=Login", "--password=Password"};
        }
        break;
    case SYS_DIALOG_OPEN_FILE:
    case SYS_DIALOG_SAVE_FILE: {
        const bool save = r.kind == SYS_DIALOG_SAVE_FILE;
        const std::vector<SysDialogFilter> filters = SysDialog_Filters(r.filter);
        if (zenity) {
            args = {"zenity", "--file-selection", "--title=" + title};
            // The save dialog asks before it hands over a file that exists.
            if (save) args.insert(args.end(), {"--save", "--confirm-overwrite"});
            if (!r.folder.empty() || !r.defaultText.empty())
                args.push_back("--filename=" + (r.folder.empty() ? "" : r.folder + "/") + r.defaultText);
            // One choice each, the first chosen at first: "description | globs".
            for (const SysDialogFilter& f : filters) {
                const std::string named = f.description.empty() ? f.pattern : f.description + " | " + f.pattern;
                args.push_back("--file-filter=" + named);
            }
        } else {
            args = {"kdialog", "--title=" + title, save ? "--getsavefilename" : "--getopenfilename",
                    kKdialogEndOfOptions, r.folder.empty() ? r.defaultText : r.folder + "/" + r.defaultText};
            // kdialog takes one list of globs: every choice's, the first first.
            std::string patterns;
            for (const SysDialogFilter& f : filters) patterns += (patterns.empty() ? "" : " ") + f.pattern;
            if (!patterns.empty()) args.push_back(patterns);
        }
        break;
    }
    default: return false;
    }
    const int status = SysDialog_Spawn(args, &out, SYS_DIALOG_TEXT_MAX * 2 + 2, endsAsked);
    if (status < 0) {
        ErrorConsole_Output("Dialog \"%s\" cancelled: the dialog program could not be started\n", r.caption.c_str());
        SysDialog_Wipe(out);
        return false;
    }
    SysDialog_TrimLine(&out);
    a->ok = status == 0;
    if (a->ok && r.kind == SYS_DIALOG_LOGIN && zenity) {
        // zenity prints "user|password".
        const size_t bar = out.find('|');
        a->text = out.substr(0, bar);
        a->password = bar == std::string::npos ? "" : out.substr(bar + 1);
    } else if (a->ok && r.kind == SYS_DIALOG_LOGIN) {
        a->password = out;
    } else if (a->ok) {
        a->text = out;
    }
    SysDialog_Wipe(out);
    return true;
}

bool SysDialog_RunBox(const SysDialogRequest& r, SysDialogAnswer* a)
{
    // Cut as a window's title is: one past what the window system takes
    // would keep the dialog from showing.
    const std::string title = r.caption.empty() ? "Tessel" : SysWindow_ShownTitle(r.caption.c_str());
    if (!OS_HasDisplay()) {
        ErrorConsole_Output("%s: %s\n", title.c_str(), r.prompt.c_str());
        a->ok = r.kind == SYS_DIALOG_ERROR;  // no one to ask: an error aborts, a question is answered No
        return false;
    }
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (r.kind == SYS_DIALOG_QUESTION) {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"};
        count = 2;
    } else if (r.kind == SYS_DIALOG_ERROR) {
        flags = SDL_MESSAGEBOX_ERROR;
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Abort"};
        count = 1;
        if (r.canIgnore) buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Ignore"};
    } else {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"};
        count = 1;
    }
    SDL_MessageBoxData data{flags, nullptr, title.c_str(), r.prompt.c_str(), count, buttons, nullptr};
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        ErrorConsole_Output("%s: %s\n", title.c_str(), r.prompt.c_str());
        a->ok = r.kind == SYS_DIALOG_ERROR;
        return false;
    }
    a->ok = pressed == 1;
    if (r.kind == SYS_DIALOG_QUESTION && a->ok) a->text = "1";
    if (r.kind == SYS_DIALOG_MESSAGE) a->text = "OK";
    return true;
}

}  // namespace

void (*g_pSysDialogBeforeStart)() = nullptr;

void SysDialog_SetBackend(SysDialogBackend backend) { s_dialogBackend = backend; }

void SysDialog_EndRunningProgram()
{
    SysDialogRunning& running = SysDialog_Running();
    std::lock_guard<std::mutex> guard(running.lock);
    ++running.endsAsked;
    for (SysDialogProgram& program : running.programs) {
        if (program.ended) continue;
        kill(program.pid, SIGTERM);
        program.ended = true;
    }
}

bool SysDialog_Run(const SysDialogRequest& request, SysDialogAnswer* answer)
{
    *answer = SysDialogAnswer();
    const uint64_t endsAsked = SysDialog_EndsAsked();
    bool shown;
    if (SysDialogBackend backend = s_dialogBackend.load()) shown = backend(request, answer);
    else if (request.kind == SYS_DIALOG_QUESTION || request.kind == SYS_DIALOG_MESSAGE ||
             request.kind == SYS_DIALOG_ERROR)
        shown = SysDialog_RunBox(request, answer);
    else shown = SysDialog_RunProgram(request, answer, endsAsked);
    // Cut before a character: half of one would end the game's text.
    answer->text.resize(SysText_CutBeforeCharacter(answer->text.data(), answer->text.size(), SYS_DIALOG_TEXT_MAX));
    const size_t passwordKept =
        SysText_CutBeforeCharacter(answer->password.data(), answer->password.size(), SYS_DIALOG_TEXT_MAX);
    for (size_t i = passwordKept; i < answer->password.size(); ++i) answer->password[i] = 0;
    answer->password.resize(passwordKept);
    return shown;
}

void SysDialog_Wipe(std::string& text)
{
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
}
