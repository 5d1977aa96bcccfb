// What one engine folder brings to the runner, as data: the per-pass reset,
// what it starts before the data file is read, its chunk readers, the bodies
// of its built-in functions and variables, and the hooks it fills in lower
// modules. The runner walks one constant list of these records
// (runner/Run_Modules.cpp); a record names only what it has. A folder's frame
// work is no part of its record: the frame (runner/Run_Frame.cpp) calls it
// directly at its place.
#pragma once

struct ModuleRecord {
    const char* name;  // the folder
    // Once per pass, at pre-initialisation.
    void (*reset)() = nullptr;
    // Before the data file is read: the module's tables made ready.
    void (*start)() = nullptr;
    // Enters the module's readers of the data file's second pass.
    void (*chunkReaders)() = nullptr;
    // Attaches the bodies of the module's built-in functions by name.
    void (*attachFunctions)() = nullptr;
    // Attaches the accessors of the module's built-in variables by name.
    void (*attachVariables)() = nullptr;
    // Fills the hooks that lower modules keep for this one.
    void (*wireHooks)() = nullptr;
};
