#include "runner/Run_Crash.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/StackTrace.h"
#include "platform/Console.h"
#include "runner/Run_Version.h"

namespace {

constexpr int kMaxNativeFrames = 64;
// A report's name after its folder: a separator, the UUID and ".crash".
constexpr int kReportNameMax = 1 + 36 + 6;

// The error console's stream: standard output, where the crash lines before
// these go too, so a run whose output is kept keeps where its report went.
constexpr int kConsoleFd = STDOUT_FILENO;

bool s_writeReport = false;
// Any path the system takes fits; a longer folder is refused, never cut short.
char s_folder[PATH_MAX];
char s_defaultFolder[PATH_MAX];  // the save folder, once the game is known
char s_altStack[64 * 1024];

// Signal handlers write with write(2) only: no allocation, no stdio.
void Say(int fd, const char* text)
{
    if (!text) return;
    size_t n = strlen(text);
    while (n > 0) {
        ssize_t w = write(fd, text, n);
        if (w <= 0) return;
        text += w;
        n -= (size_t)w;
    }
}

void SayNumber(int fd, long value)
{
    char digits[24];
    int i = (int)sizeof digits;
    digits[--i] = '\0';
    bool negative = value < 0;
    unsigned long v = negative ? 0UL - (unsigned long)value : (unsigned long)value;
    do {
        digits[--i] = (char)('0' + v % 10);
        v /= 10;
    } while (v && i > 1);
    if (negative) digits[--i] = '-';
    Say(fd, digits + i);
}

// How a stack line gives its line: the report's "name (line N)", or the
// crash lines' "name:N+1" of debug_get_callstack.
enum class StackForm { Report, Callstack };

void SayStack(int fd, StackForm form)
{
    int depth = 0;
    for (const StackTraceNode* n = g_StackTraceHead; n && depth < 256; n = n->previous, ++depth) {
        Say(fd, n->name ? n->name : "<unknown>");
        if (n->line >= 0 && form == StackForm::Callstack) {
            Say(fd, ":");
            SayNumber(fd, static_cast<long>(n->line) + 1);
        } else if (n->line >= 0) {
            Say(fd, " (line ");
            SayNumber(fd, n->line);
            Say(fd, ")");
        }
        Say(fd, "\n");
    }
}

// A random version-4 UUID text names the report, as a dump would be named.
void MakeUuid(char out[37])
{
    unsigned char b[16] = {};
    if (getrandom(b, sizeof b, GRND_NONBLOCK) != (ssize_t)sizeof b) {
        for (size_t i = 0; i < sizeof b; ++i) b[i] = (unsigned char)(i * 37 + getpid());
    }
    b[6] = (unsigned char)((b[6] & 0x0F) | 0x40);
    b[8] = (unsigned char)((b[8] & 0x3F) | 0x80);
    static const char hex[] = "0123456789abcdef";
    int o = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out[o++] = '-';
        out[o++] = hex[b[i] >> 4];
        out[o++] = hex[b[i] & 15];
    }
    out[o] = '\0';
}

// Creates the folder and the folders above it that are missing, as a file
// the game saves would have them made: the save folder of a game that never
// saved, or a fresh "-minidumpdir", may be missing more than its last part.
// Failures are left to the file's creation to say. No allocation.
void MakeFolders(const char* dir)
{
    char path[PATH_MAX];
    const size_t len = strlen(dir);
    if (len >= sizeof path) return;
    memcpy(path, dir, len + 1);
    for (size_t i = 1; i < len; ++i) {
        if (path[i] != '/') continue;
        path[i] = '\0';
        mkdir(path, 0755);
        path[i] = '/';
    }
    mkdir(path, 0755);
}

// Keeps a report folder; one too long to keep is refused with a line (reports
// then go where no folder was named).
void Crash_KeepFolder(char* slot, size_t size, const char* folder, const char* what)
{
    const char* text = folder ? folder : "";
    if (strlen(text) >= size) {
        ErrorConsole_Output("Crash reports: %s is too long a path (%zu bytes) and is not used\n", what, strlen(text));
        text = "";
    }
    snprintf(slot, size, "%s", text);
}

void OnFatalSignal(int sig)
{
    Say(1, "\n");
    Say(1, "Exception detected during headless!\n");
    Say(1, "TXS stack frame is!\n");
    SayStack(1, StackForm::Callstack);
    if (g_StackTraceHead && g_StackTraceHead->name) {
        Say(1, "Failing function is\n");
        Say(1, g_StackTraceHead->name);
        Say(1, "\n");
    }
    if (s_writeReport) {
        char path[PATH_MAX + kReportNameMax];
        Crash_WriteReport(s_folder, strsignal(sig), path, sizeof path);
    }
    Say(1, "Exception happened signal=");
    SayNumber(1, sig);
    Say(1, "\n");
    _exit(1);
}

}  // namespace

bool Crash_WriteReport(const char* folder, const char* reason, char* outPath, int outSize)
{
    char uuid[37];
    MakeUuid(uuid);
    Say(kConsoleFd, "CreateMiniDump called...\n");
    Say(kConsoleFd, "minidump - ");
    Say(kConsoleFd, uuid);
    Say(kConsoleFd, "\n");
    const char* dir = (folder && *folder) ? folder : s_defaultFolder;
    if (!*dir) dir = ".";
    size_t len = strlen(dir);
    bool endsWithSeparator = len > 0 && (dir[len - 1] == '/' || dir[len - 1] == '\\');
    const int needed = snprintf(outPath, (size_t)outSize, endsWithSeparator ? "%s%s.crash" : "%s/%s.crash", dir, uuid);
    if (needed < 0 || needed >= outSize) {
        // A cut path would name another file, perhaps in another folder.
        Say(kConsoleFd, "CreateFile ");
        Say(kConsoleFd, dir);
        Say(kConsoleFd, " failed: the report's path does not fit.\n");
        if (outSize > 0) outPath[0] = '\0';
        return false;
    }
    MakeFolders(dir);
    int fd = open(outPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        Say(kConsoleFd, "CreateFile ");
        Say(kConsoleFd, outPath);
        Say(kConsoleFd, " failed. Error: ");
        SayNumber(kConsoleFd, error);
        Say(kConsoleFd, " \n");
        return false;
    }
    Say(fd, "Reason: ");
    Say(fd, reason ? reason : "unknown");
    Say(fd, "\nRunner: ");
    Say(fd, kRunVersionText);
    Say(fd, "\nScript call stack:\n");
    SayStack(fd, StackForm::Report);
    // The native frames, innermost first (the handler's own frames lead).
    // backtrace_symbols_fd writes straight to the file without allocating.
    void* frames[kMaxNativeFrames];
    const int depth = backtrace(frames, kMaxNativeFrames);
    Say(fd, "Native backtrace:\n");
    backtrace_symbols_fd(frames, depth, fd);
    close(fd);
    Say(kConsoleFd, "Minidump created.\n");
    Say(kConsoleFd, "Minidump filepath is ");
    Say(kConsoleFd, outPath);
    Say(kConsoleFd, ".\n");
    return true;
}

void Crash_Install(bool crashDumps, const char* folder)
{
    s_writeReport = crashDumps;
    Crash_KeepFolder(s_folder, sizeof s_folder, folder, "-minidumpdir");
    // The first backtrace loads the unwinder, which allocates: done here, not
    // in the signal handler.
    void* frame[1];
    backtrace(frame, 1);
    stack_t ss = {};
    ss.ss_sp = s_altStack;
    ss.ss_size = sizeof s_altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa = {};
    sa.sa_handler = OnFatalSignal;
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
}

void Crash_SetDefaultFolder(const char* folder)
{
    Crash_KeepFolder(s_defaultFolder, sizeof s_defaultFolder, folder, "the save folder");
}
