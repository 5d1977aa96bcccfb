// The file sandbox: every file name a script or loader gives is mapped into
// the game's bundle (the data file's folder) or its save area; names outside
// both are refused unless the user picked them in a file dialog or the game
// turned the sandbox off. A mapped path must also stay inside its folder once
// symbolic links are followed. Whole-file read and write sit on the mappings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sys/types.h>
#include <string>
#include <vector>

// Size of the buffers mapped paths are written into.
constexpr int LOADSAVE_PATH_MAX = 2048;

// Names and folders let through from outside the two areas: a whole-name
// entry allows exactly its name (letters compared without case), a prefix
// entry every name below it (compared exactly, and only up to a separator:
// "/a/b" allows "/a/b" and "/a/b/c", not "/a/bc"). The file dialogs add the
// names the user chose; native extensions may add entries from their own
// threads, so every use takes the lists' lock.
struct LoadSaveAllowEntry {
    std::string text;
    bool prefix;
};
struct LoadSaveAllowList {
    std::vector<LoadSaveAllowEntry> entries;
};
extern LoadSaveAllowList g_LoadSaveReadAllowList;
extern LoadSaveAllowList g_LoadSaveWriteAllowList;

void LoadSave_AddAllowed(LoadSaveAllowList* list, const char* text, bool prefix);
// Empties a list (a new run; the tests).
void LoadSave_ClearAllowed(LoadSaveAllowList* list);
// A copy of the entries, newest last.
std::vector<LoadSaveAllowEntry> LoadSave_AllowedEntries(const LoadSaveAllowList* list);
// True when a prefix entry covers the name (whole-name entries are not looked at).
bool LoadSave_IsCoveredByPrefix(const LoadSaveAllowList* list, const char* name);
// True when any entry allows the name.
bool LoadSave_MatchAllowedList(const LoadSaveAllowList* list, const char* name);

// Folders the mappings consult. Folders are stored with a trailing "/".
void LoadSave_SetBundleFolder(const char* folder);
void LoadSave_SetSaveFolder(const char* folder);
// The text of the built-in variable working_directory (null clears it).
// Setting it also takes the working folder of the game that started this one
// from PARENT_WORKING_DIR_VARIABLE (platform/SharedRunnerBlock.h): names
// inside that folder are written where they are. An empty or relative value
// names no folder; clearing the working folder clears it too.
void LoadSave_SetWorkingDirectory(const char* folder);
const char* LoadSave_GetWorkingDirectory();  // null until set
// The options chunk's switch that lets every path through.
void LoadSave_SetSandboxOff(bool off);
bool LoadSave_IsSandboxOff();

// name made absolute against the current folder, "." and ".." parts removed.
std::string LoadSave_AbsolutePath(const char* name);

// Map a name into the bundle / save area. 0 with the path in out, or -1 with
// out empty (null name; for the save area also an empty name; a path longer
// than the buffer). A refused name gives 0 with out empty. Refused: names
// outside both folders, relative names whose ".." parts climb above the file
// system's root, any name while the folder is unknown, and names that a
// symbolic link leads out of the folder.
int LoadSave_BundlePath(char* out, int outSize, const char* name);
int LoadSave_SavePath(char* out, int outSize, const char* name);
// True when the name, made absolute and with its links followed, lies in the
// save folder (false while there is none).
bool LoadSave_InSaveArea(const char* name);

// Opening a mapped path. A path inside the save area or the game's folder is
// opened from that folder with every link resolved beneath it (openat2 with
// RESOLVE_BENEATH): a link that leads out of the folder, or an absolute link,
// fails with EXDEV and a console line. Other paths (let through by an allowed
// list or the sandbox switch) open as they are. A path ending in "/" names a
// folder in both cases (a file there gives ENOTDIR). -1 with errno on failure.
int LoadSave_OpenContained(const char* path, int flags, int mode = 0666);
// The folder operations under the same rule; the last part of the path is
// never followed (a link is removed or renamed itself).
bool LoadSave_UnlinkContained(const char* path);
// Without replace, an existing file or folder at the new path is kept and
// the rename fails.
bool LoadSave_RenameContained(const char* oldPath, const char* newPath, bool replace = true);
// Creates the folder and its missing parents; true when it exists afterwards.
bool LoadSave_MakeFolderContained(const char* path);
// Removes the folder with everything below it (links removed, never followed).
bool LoadSave_DestroyFolderContained(const char* path);
bool LoadSave_DirectoryExists(const char* path);

// Reads a whole file into a new block (memory manager) with one zero byte
// after the data; *size receives the byte count. Null when it cannot be read
// or is 2 GiB or larger.
uint8_t* LoadSave_ReadFile(const char* path, int32_t* size);
// Writes count bytes to the name mapped into the save area, creating folders.
// A name ending in "/" names a folder: refused, here and below, before any folder is made.
bool LoadSave_WriteFile(const char* name, const void* bytes, int64_t count);
// The same, all or nothing: the bytes go to a new file beside the target,
// which is flushed to the disk and then renamed over the target. On any
// failure the temporary file is removed and the target is left as it was;
// a target that is there but no regular file (a FIFO, a device) or that may
// not be written (read-only) is refused.
bool LoadSave_WriteFileAtomic(const char* name, const void* bytes, int64_t count);
// The write call the atomic form uses (::write; a test puts a failing one in).
// Same-folder: ::write by default (LoadSave); a seam for tests/platform and tests/runner.
extern ssize_t (*g_pLoadSaveWriteCall)(int fd, const void* bytes, size_t count);
// The C library's open modes ("rb", "w", "a+" ...) over LoadSave_OpenContained.
// The open never waits: a FIFO is refused, and a read-only mode takes regular
// files only (a folder, socket or device is refused); null with a console
// line saying why (a missing file gives none).
FILE* LoadSave_OpenFile(const char* path, const char* mode);
bool LoadSave_FileExists(const char* path);
bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_SaveFileExists(const char* name);
uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size);
uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size);
// The save area's copy of the file when it has one, else the game's own.
uint8_t* LoadSave_ReadSaveOrBundleFile(const char* name, int32_t* size);
// Creates the folder tree of a file path (the part before its last "/").
void LoadSave_CreateDirectoryForFile(const char* path);
// Deletes the file the name maps to in the save area.
bool Support_DeleteSaveFile(const char* name);

// Reads a bundle file on a job worker and calls back there with the block
// (which the callback owns; null when unreadable), its size and value.
using LoadSaveReadCallback = void (*)(uint8_t* bytes, int32_t size, void* value);
bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* value);
