// Shared libraries that only some games need (HTTP's libcurl, ...), opened
// with dlopen the first time they are used instead of by the program loader
// at start. A library that is not installed is reported once on the error
// console ("<name> not found: <what is lost>") and its users fail their own
// documented way; nothing is linked against it at build time.
#pragma once

#include <cstddef>

struct SysLibrary {
    const char* name;         // the shared object's name, e.g. "libcurl.so.4"
    const char* unavailable;  // what the game loses without it, for the console line
    void* handle = nullptr;
    bool tried = false;
};

// Opens the library on first call (later calls answer from the first); false,
// with the console line, when it or one of the symbols is missing.
// names[i] is looked up into slots[i] for every i below count.
bool SysLibrary_Load(SysLibrary& library, const char* const* names, void** slots, size_t count);

// Loaded shared objects of the process (the program itself not counted).
int SysLibrary_CountLoaded();
