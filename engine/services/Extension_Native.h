// Native functions that scripts and extension packages call: one table of
// defined functions (library, entry point, argument and result kinds), script
// values converted into C doubles and texts and back. Libraries load only from
// the game's own folder (sys/os/SysNative.h).
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

struct DLL_RFunction {
    char* libraryPath = nullptr;
    void* module = nullptr;  // null once the library is freed
    char* functionName = nullptr;
    void* entry = nullptr;
    int32_t callForm = 0;  // 0 plain C name, 2 the built-in signature (C++ name)
    int32_t argCount = 0;
    int32_t argTypes[16] = {};
    int32_t resultIsString = 0;
};

// -1 on failure (with its console line). The call type is accepted, not used.
int32_t DLL_Define(const char* library, const char* function, int32_t callType, int32_t argCount,
                   const bool* argIsString, bool resultIsString);
// Resolves the name into path (a bundle file's path, else the name as given)
// and loads it; null with the failure line on the release console.
void* DLL_Load(const char* library, const char* function, bool reuse, char* path, int32_t pathSize);
void* DLL_FindProc(void* module, const char* path, const char* function, int32_t* callForm, int32_t argCount,
                   const bool* argIsString);
// The result is always set (the real 0 when nothing could be called).
void DLL_Call(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args, RValue* result);
// Its entries forget the library at once (their calls give 0); the library
// is closed then, or, while handlers of library code are held (below), once
// the last is let go.
void DLL_Free(const char* path);
// Library code the engine keeps to call later (an HTTP request's completion
// and clean-up that a library handed in): a library freed meanwhile stays
// loaded until every such hold is let go. Any thread.
void DLL_HoldLibraryCode();
void DLL_ReleaseLibraryCode();
DLL_RFunction* DLL_GetFunction(int32_t index);
int32_t DLL_Count();
// "PreGraphicsInitFile": the first of the "|"-separated names that is a file of
// the game's folder is loaded and its entry called with the argument text.
void DLL_PreGraphicsInitialise(const char* files, const char* entry, const char* argument);
// "-ext": calls of forms 0 and 1 do nothing.
void DLL_SetCallsOff(bool off);
// Called with the resolved path when a definition loads a library again that
// a free unloaded (the extension packages hand it their record again).
void DLL_SetReloadHook(void (*hook)(const char* path));
// Forgets every entry (tests; a restart of the process state). The libraries
// stay loaded: only DLL_Free closes one, and their code may still be running.
void DLL_Reset();
