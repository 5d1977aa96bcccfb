// Unpacking zip archives into the save area, at once (zip_unzip) or as a
// pipeline of asynchronous load, extraction job and asynchronous writes that
// ends in one Save-Load event (zip_unzip_async; an extraction under way at
// the game's end is waited for and written without event). Entry names that
// would leave the destination (absolute, "..", also where backslashes
// separate the parts, and once the output path is cut to its longest) or name
// the destination itself, and link entries, are refused; inflated bytes are
// counted as they come and capped.
#pragma once

#include <cstddef>
#include <cstdint>

// Caps on the bytes extraction inflates: per entry and for a whole archive
// (both 1 GiB by default). An entry inflating to more than 1000 times its
// compressed size is refused too.
void Unzip_SetLimits(int64_t perEntry, int64_t perArchive);
void Unzip_ResetLimits();

// Writes every entry of the archive (save area first, then the game folder)
// to folder + "/" + name in the save area. Returns the archive's entry count
// (directory entries included), 0 when it cannot be opened; when a cap stops
// the extraction, the count of entries before the one that was stopped.
int32_t Command_Unzip(const char* archive, const char* folder);
// Starts the asynchronous form on the archive Command_Unzip would read; the
// archive load's request id (also the id of the final event), or -1 inside a
// buffer async group.
int32_t Command_UnzipAsync(const char* archive, const char* folder);

// Runs a job on a worker (or, with mainThread, the main-thread queue) of the
// job manager; at once when there is no queue to take it.
void Zip_RunJob(void (*entry)(void*), void* data, bool mainThread);
