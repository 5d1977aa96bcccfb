// The call chain kept by compiled functions: each pushes a node on entry and
// pops it on every exit (also when an exception unwinds it).
#pragma once

#include <cstdint>

struct StackTraceNode {
    StackTraceNode* previous;
    const char* name;
    int32_t line;  // -1: an entry without a line
};

extern StackTraceNode* g_StackTraceHead;

// The line of a node that stands for an interpreter run.
constexpr int32_t STACKTRACE_LINE_INTERPRETED = -2;
// For an interpreter run's node: the name of the script the run is in when
// that is one the run's own code called, else null. Installed by the
// interpreter (null until then).
extern const char* (*g_StackTraceCalledScriptName)(const StackTraceNode* node);

inline void StackTrace_Push(StackTraceNode* node, const char* name, int32_t line = 0)
{
    node->previous = g_StackTraceHead;
    node->name = name;
    node->line = line;
    g_StackTraceHead = node;
}
inline void StackTrace_Pop(StackTraceNode* node) { g_StackTraceHead = node->previous; }

// Scope form for native code: pushes on construction, pops on destruction.
struct StackTraceScope {
    StackTraceNode node;
    StackTraceScope(const char* name, int32_t line = 0) { StackTrace_Push(&node, name, line); }
    ~StackTraceScope() { StackTrace_Pop(&node); }
    StackTraceScope(const StackTraceScope&) = delete;
    StackTraceScope& operator=(const StackTraceScope&) = delete;
};

// One memory-manager text per node, innermost first: "%s (line %d)", or the name
// alone for a negative line. Returns a memory-manager array of count texts (null when empty).
char** StackTrace_Collect(int32_t* count);
void StackTrace_FreeTexts(char** texts, int32_t count);
