// Native libraries of a game's extensions, shared objects through dlopen and
// dlsym in place of the desktop system's library loader: opened only from
// inside the game's own folder and only when nobody but the owner can change
// the file, looked up by symbol name, and called through fixed C signatures
// (up to four arguments each a double or a text, or up to sixteen doubles; a
// double or a text back).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a library may come from: below `folder` (after links are followed) and
// below none of `refused` (the save area, the temporary folder, ...).
struct SysNativePlace {
    std::string folder;
    std::vector<std::string> refused;
};

// Whether `path` lies below `folder`, by text: "a/b" is below "a" and below
// "a/"; "a/bc" is not below "a/b".
bool SysNative_IsBelow(const std::string& path, std::string folder);

// dlopen(RTLD_NOW | RTLD_LOCAL) of an absolute path checked against the place:
// no ".." part, the resolved file inside the folder and outside the refused
// ones, a regular file with one link, not writable by group or others. The
// checked descriptor is what is loaded (through /proc/self/fd); the same file
// while it is loaded so is given back under the name it was loaded by. The
// libraries it needs that its run path finds from its own folder ("$ORIGIN")
// are opened the same way first. Null with a reason in `why` when refused or
// when the loader fails.
void* SysNative_Open(const char* path, const SysNativePlace& place, std::string& why);
// A function the library defines itself (not one of the libraries it depends
// on, and no data object); null otherwise.
void* SysNative_Symbol(void* library, const char* name);
void SysNative_Close(void* library);

// One line on what is wrong with a file that did not load: empty when nothing
// is found wrong (the file is a library for this machine).
std::string SysNative_FailureReport(const char* path);
// Names of the ELF machine words and of the PE/COFF machine types.
const char* SysNative_ElfMachineName(uint32_t machine);
const char* SysNative_PeMachineName(uint32_t machine);

// Calls an entry point. `stringMask` bit i makes argument i a text (count up
// to 4); with more than 4 arguments every one is a double (up to 16). The
// result is a double, or a text when `textResult` (then in *text).
double SysNative_Call(void* entry, int32_t count, uint32_t stringMask, const double* numbers,
                      const char* const* texts, bool textResult, const char** text);
