#include "platform/Console.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sys/SysHost.h"
#include "sys/SysText.h"

ConsoleSettings g_ConsoleSettings;
ConsoleHook g_DebuggerConsoleHook = nullptr;
ConsoleHook g_OverlayLogHook = nullptr;

// Consoles live for the whole process; they are never destroyed so that late
// output from other static destructors still has somewhere to go.
static TConsole s_errorConsole(true);
static TConsole s_releaseConsole(false);
static DummyConsole s_dummyConsole;

tagIConsole* g_pErrorConsole = &s_errorConsole;
tagIConsole* g_pReleaseConsole = &s_releaseConsole;
tagIConsole* g_pDebugConsole = &s_dummyConsole;

// The OS layers report on these consoles.
static void SysErrorLine(const char* text) { g_pErrorConsole->Output("%s", text); }
static void SysDebugLine(const char* text) { g_pDebugConsole->Output("%s", text); }
static const bool s_consolesLentToSys = [] {
    g_SysHost.errorLine = SysErrorLine;
    g_SysHost.debugLine = SysDebugLine;
    return true;
}();

void Console_EnableDebugConsole()
{
    g_pDebugConsole = &s_errorConsole;
}

// Whether a console's output file failed to open and that was reported: the
// failure is told once, not for every line, until the file opens again.
// Atomic: any thread may write a console line.
static std::atomic<bool> s_releaseFileFailed{false}, s_debugFileFailed{false};

static void AppendToFile(const std::string& path, const char* text, std::atomic<bool>& failureReported)
{
    if (path.empty()) return;
    FILE* f = fopen(path.c_str(), "a+");
    if (!f) {
        // Told on standard error: the console's own lines would come back here.
        if (!failureReported.exchange(true)) {
            fprintf(stderr, "Unable to open the output file \"%s\" (%s); its lines are not written to it\n",
                    path.c_str(), strerror(errno));
            fflush(stderr);
        }
        return;
    }
    // A full disk shows only at the write or the flush of the close.
    const bool written = fputs(text, f) >= 0;
    const bool closed = fclose(f) == 0;
    if (!written || !closed) {
        if (!failureReported.exchange(true)) {
            fprintf(stderr, "Unable to write to the output file \"%s\" (%s); its lines are lost\n", path.c_str(),
                    strerror(errno));
            fflush(stderr);
        }
        return;
    }
    failureReported.store(false);
}

static void WriteFoldedLineEnds(const char* text)
{
    for (const char* p = text; *p; ++p) {
        if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) {
            fputc('\n', stdout);
            ++p;
        } else {
            fputc(*p, stdout);
        }
    }
}

// The buffer's share of a longer text: cut between two UTF-8 characters, not
// inside one, and ending in the text's line end when it has one, so that a
// file does not get a broken character and the next line its own start.
static void Console_CutLine(char* buffer, size_t size, const char* text, size_t length)
{
    const bool lineEnd = length > 0 && text[length - 1] == '\n';
    const size_t most = size - (lineEnd ? 2 : 1);
    size_t cut = SysText_CutBeforeCharacter(text, length, most);
    memcpy(buffer, text, cut);
    if (lineEnd) buffer[cut++] = '\n';
    buffer[cut] = '\0';
}

void TConsole::OutputV(const char* format, va_list args)
{
    if (format == nullptr) {
        fflush(stdout);
        return;
    }
    char buffer[4096];
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(buffer, sizeof buffer, format, args);
    // Standard output and the overlay's log take the whole text (cut short,
    // a long line would lose its line break and the next line join it); the
    // debugger link and the files get what the buffer holds of it.
    std::vector<char> whole;
    const char* full = buffer;
    if (length >= static_cast<int>(sizeof buffer)) {
        whole.resize(static_cast<size_t>(length) + 1);
        vsnprintf(whole.data(), whole.size(), format, again);
        full = whole.data();
        Console_CutLine(buffer, sizeof buffer, whole.data(), static_cast<size_t>(length));
    }
    va_end(again);
    if (!g_ConsoleSettings.version2Data) fputs(full, stdout);

    if (g_DebuggerConsoleHook) g_DebuggerConsoleHook(buffer);
    if (g_OverlayLogHook) g_OverlayLogHook(full);
    if (g_ConsoleSettings.outputDebugString) fputs(buffer, stderr);

    if (m_debugOutput)
        AppendToFile(g_ConsoleSettings.debugOutputFile, buffer, s_debugFileFailed);
    else
        AppendToFile(g_ConsoleSettings.outputFile, buffer, s_releaseFileFailed);

    if (g_ConsoleSettings.version2Data) WriteFoldedLineEnds(full);
    fflush(stdout);
}

void TConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

TErrStreamConsole::TErrStreamConsole() : m_capacity(102400)
{
    m_text.reserve(m_capacity);
}

void TErrStreamConsole::Clear()
{
    m_text.clear();
}

const char* TErrStreamConsole::AppendV(const char* format, va_list args)
{
    // One formatting buffer per thread: separate consoles may be written on
    // different threads at once (a report built on a worker while the main
    // thread builds another).
    static thread_local char s_buffer[16384];
    if (format == nullptr) return m_text.c_str() + m_text.size();
    vsnprintf(s_buffer, sizeof s_buffer, format, args);
    uint32_t n = static_cast<uint32_t>(strlen(s_buffer));
    if (m_text.size() + n + 2 >= m_capacity) {
        m_capacity += n + 1024;
        m_text.reserve(m_capacity);
    }
    size_t at = m_text.size();
    m_text.append(s_buffer, n);
    return m_text.c_str() + at;
}

const char* TErrStreamConsole::Append(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* at = AppendV(format, args);
    va_end(args);
    return at;
}

void TErrStreamConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendV(format, args);
    va_end(args);
}
