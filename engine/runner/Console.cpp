/*
 * Formats printf-style text and sends each message to stdout, to the hooks that are set, to stderr
 * on request and to a log file. Callers reach the consoles through global pointers; the debug
 * pointer stays on the dummy console until Console_EnableDebugConsole aims it at the error
 * console.
 */
#include "runner/Console.h"

#include <cstdio>
#include <cstring>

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

void Console_EnableDebugConsole()
{
    g_pDebugConsole = &s_errorConsole;
}

static void AppendToFile(const std::string& path, const char* text)
{
    if (path.empty()) return;
    // Opened and closed for each message, so the text has left the C buffers before the next one;
    // "a+" keeps what earlier runs wrote.
    FILE* f = fopen(path.c_str(), "a+");
    if (!f) return;
    fputs(text, f);
    fclose(f);
}

static void WriteFoldedLineEnds(const char* text)
{
    for (const char* p = text; *p; ++p) {
        // Reading p[1] is in bounds, since at the last character it is the terminator. "a\r\nb"
        // comes out as "a\nb"; a lone '\r' passes unchanged.
        if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) {
            fputc('\n', stdout);
            ++p;
        } else {
            fputc(*p, stdout);
        }
    }
}

void TConsole::OutputV(const char* format, va_list args)
{
    // A null format is a request to flush.
    if (format == nullptr) {
        fflush(stdout);
        return;
    }
    char buffer[4096];
    // Text past 4095 characters is cut for every sink.
    vsnprintf(buffer, sizeof buffer, format, args);
    if (!g_ConsoleSettings.version2Data) fputs(buffer, stdout);

    if (g_DebuggerConsoleHook) g_DebuggerConsoleHook(buffer);
    if (g_OverlayLogHook) g_OverlayLogHook(buffer);
    if (g_ConsoleSettings.outputDebugString) fputs(buffer, stderr);

    AppendToFile(m_debugOutput ? g_ConsoleSettings.debugOutputFile : g_ConsoleSettings.outputFile, buffer);

    if (g_ConsoleSettings.version2Data) WriteFoldedLineEnds(buffer);
    fflush(stdout);
}

void TConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

void TErrStreamConsole::Output(const char* format, ...)
{
    if (format == nullptr) return;
    char buffer[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    m_text += buffer;
}
