// The profiler's text report: one line per (kind, id) of the call tree, the
// nodes that share a key merged, sorted by total time, largest first.
#pragma once

#include <cstdint>
#include <cstdio>

// Starts the profiler with its report file (or null) and interval in seconds,
// and installs the report writer; gameName heads the report.
void ProfilerReport_Start(const char* dumpFile, int32_t intervalSeconds, const char* gameName);
// Writes the report of the profiler's current figures.
void ProfilerReport_Write(FILE* file);
