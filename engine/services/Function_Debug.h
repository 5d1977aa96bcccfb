// The "Misc.." area's debug rows: the debug output (show_debug_message,
// debug_event) and the collector's switches; the process-wide debug switches
// debug_event sets; and the lookups higher subsystems fill so that debug_event
// can count their resources. The area's event and alarm rows are in
// Function_Events.
#pragma once

#include <cstdint>

// Switches set by debug_event (read by the modules named).
extern bool g_DebugVMTrace;          // the interpreter's trace
extern bool g_DebugIgnoreBadRefs;    // unresolvable variables read as undefined
extern bool g_DebugBreakOnError;     // the error dialog traps first (only under a debugger)

// The debugger link queues show_debug_message and debug_event texts here when
// it is up (type 1, taken verbatim). Null: no echo.
extern void (*g_pDebugEchoHook)(int32_t type, const char* text);

// Counts of resources kept by subsystems above this one; each answers the
// live count and, through the pointers, the highest live index and the
// table's size. A null entry counts as none.
using ResourceCountFn = int32_t (*)(int32_t* lastIndex, int32_t* allocated);
struct ResourceCountHooks {
    ResourceCountFn audioEmitters = nullptr;
    ResourceCountFn particleSystems = nullptr;
    ResourceCountFn particleTypes = nullptr;
    int32_t (*surfaces)() = nullptr;
    int32_t (*particleEmitters)() = nullptr;
    int32_t (*timeSources)() = nullptr;
    int32_t (*sprites)() = nullptr;
    int32_t (*fonts)() = nullptr;
    int32_t (*rooms)() = nullptr;
    int32_t (*timelines)() = nullptr;
};
extern ResourceCountHooks g_ResourceCountHooks;

// Prints a debug text on the release console: at most 1,024 characters as
// one line, longer texts in pieces of 1,023 characters and the rest with the
// line break; then the debugger echo.
void DebugMessage_Print(const char* text);

// Attaches the bodies of the "Misc.." area's debug-output and collector rows.
void Debug_RegisterBuiltins();
