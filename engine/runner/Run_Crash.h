// Crash handling: on a fatal signal print the script call stack, write a crash
// report file when asked (the reason, the runner's version, the script call
// stack and the native backtrace), and end the process with exit code 1.
// Fatal signals stand in for the unhandled-exception filter, and the report for
// the desktop system's minidump (its debug-help library); its name is a UUID
// made from getrandom bytes. Linux has no run-time-check error hook.
#pragma once

// Installs the handlers (on an alternate signal stack). crashDumps asks for the
// report file, written into folder (the save folder when null or empty).
void Crash_Install(bool crashDumps, const char* folder);
// Writes the report file now; returns false when it cannot be created. Also
// used by tests.
bool Crash_WriteReport(const char* folder, const char* reason, char* outPath, int outSize);
// The folder reports go to when none was named (the save folder).
void Crash_SetDefaultFolder(const char* folder);
