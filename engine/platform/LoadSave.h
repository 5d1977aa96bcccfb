// The file sandbox: every file name a script or loader gives is mapped into
// the game's bundle (the data file's folder) or its save area; names outside
// both are refused unless the user picked them in a file dialog or the game
// turned the sandbox off. A mapped path must also stay inside its folder once
// symbolic links are followed. Whole-file read and write sit on the mappings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Size of the buffers mapped paths are written into.
constexpr int LOADSAVE_PATH_MAX = 2048;

// Names and wildcard patterns ("*" any run, "?" one character) the user chose
// in the open and save dialogs.
struct LoadSaveAllowList {
    std::vector<std::string> entries;
};
extern LoadSaveAllowList g_LoadSaveReadAllowList;
extern LoadSaveAllowList g_LoadSaveWriteAllowList;

void LoadSave_AddAllowed(LoadSaveAllowList* list, const char* nameOrPattern);
void LoadSave_ClearAllowed(LoadSaveAllowList* list);
// True when the path equals an entry or matches one of its patterns.
bool LoadSave_MatchAllowedList(const LoadSaveAllowList* list, const char* path);
// The wildcard test on its own: "*" matches any run of bytes, "?" one UTF-8 character.
bool LoadSave_WildcardMatch(const char* pattern, const char* text);

// Folders the mappings consult. Folders are stored with a trailing "/".
void LoadSave_SetBundleFolder(const char* folder);
void LoadSave_SetSaveFolder(const char* folder);
// The text of the built-in variable working_directory (null clears it).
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

// Reads a whole file into a new block (memory manager) with one zero byte
// after the data; *size receives the byte count. Null when it cannot be read
// or is 2 GiB or larger.
uint8_t* LoadSave_ReadFile(const char* path, int32_t* size);
// Writes count bytes to the name mapped into the save area, creating folders.
bool LoadSave_WriteFile(const char* name, const void* bytes, int64_t count);
FILE* LoadSave_OpenFile(const char* path, const char* mode);
bool LoadSave_FileExists(const char* path);
bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_SaveFileExists(const char* name);
uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size);
uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size);
// Creates the folder tree of a file path (the part before its last "/").
void LoadSave_CreateDirectoryForFile(const char* path);
// Deletes the file the name maps to in the save area.
bool Support_DeleteSaveFile(const char* name);

// Reads a bundle file on a job worker and calls back there with the block
// (which the callback owns; null when unreadable), its size and value.
using LoadSaveReadCallback = void (*)(uint8_t* bytes, int32_t size, void* value);
bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* value);
