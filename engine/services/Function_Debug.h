// The "Misc.." area's debug rows: the debug output (show_debug_message,
// debug_event) and the collector's switches; the process-wide debug switches
// debug_event sets. The echo and resource-count hooks debug_event uses are in
// core/Debug_Hooks. The area's event and alarm rows are in Function_Events.
#pragma once

#include <cstdint>

// Switches set by debug_event (read by the modules named). The interpreter's
// trace and bad-reference switches (g_DebugVMTrace, g_DebugIgnoreBadRefs) are
// the interpreter's own, in core/VM_Exec.h.
extern bool g_DebugBreakOnError;     // the error dialog traps first (only under a debugger)

// Prints a debug text on the release console: at most 1,024 bytes as one
// line, longer texts in pieces of 1,023 bytes (fewer where that would cut a
// character) and the rest with the line break; then the debugger echo.
void DebugMessage_Print(const char* text);

// Attaches the bodies of the "Misc.." area's debug-output and collector rows.
void Debug_RegisterBuiltins();
