// The runner's three output consoles (error, release, debug) and the text
// collector used to build long reports.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool IsConsole() { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Writes each line to standard output, the attached hooks and, when the command
// line named one, to the "-output" (release) or "-debugoutput" (debug) file.
struct TConsole : tagIConsole {
    explicit TConsole(bool debugOutput) : m_debugOutput(debugOutput) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* format, va_list args);

    bool m_debugOutput;
};

struct DummyConsole : tagIConsole {
    void Output(const char*, ...) override {}
};

// Collects everything written to it in memory (used to build long reports).
// The text starts with 102,400 bytes and grows by each output's length + 1,024
// whenever an output would fill it; one output is cut at 16,383 characters.
struct TErrStreamConsole : tagIConsole {
    TErrStreamConsole();
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // Appends and returns where the new text starts.
    const char* Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* AppendV(const char* format, va_list args);
    const char* Text() const { return m_text.c_str(); }
    void Clear();

    uint32_t m_capacity;
    std::string m_text;  // storage reserved to m_capacity bytes
};

// The consoles every module prints through.
extern tagIConsole* g_pErrorConsole;
extern tagIConsole* g_pReleaseConsole;
extern tagIConsole* g_pDebugConsole;

#define ErrorConsole_Output(...) g_pErrorConsole->Output(__VA_ARGS__)
#define ReleaseConsole_Output(...) g_pReleaseConsole->Output(__VA_ARGS__)
#define DebugConsole_Output(...) g_pDebugConsole->Output(__VA_ARGS__)

// Console destinations, set from the command line and the loaded data.
struct ConsoleSettings {
    std::string outputFile;       // "-output": release console lines are appended here
    std::string debugOutputFile;  // "-debugoutput": error and debug console lines
    bool outputDebugString = false;
    bool version2Data = false;    // line endings folded to "\n" on standard output
};
extern ConsoleSettings g_ConsoleSettings;

// "-debugoutput" turns the debug console into a writing console.
void Console_EnableDebugConsole();

// Extra receivers of every console line (debugger link, overlay log); null when absent.
using ConsoleHook = void (*)(const char* text);
extern ConsoleHook g_DebuggerConsoleHook;
extern ConsoleHook g_OverlayLogHook;
