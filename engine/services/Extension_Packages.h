// Extension packages of the data file ("EXTN"): bundles of native libraries
// and script files with their functions and options. The functions of native
// files are bound to library entry points (services/Extension_Native.h) and
// each library may receive the runner's interface record; the files'
// initialisation and finalisation functions run at game start and end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RValue;
struct WadChunk;
class CInstance;

struct ExtensionFunction {
    std::string name;
    std::string externalName;
    int32_t kind = 0;
    int32_t id = 0;
    int32_t argCount = -1;
    int32_t argTypes[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};  // 1: a text
    int32_t returnType = 2;                                                 // 1: a text
};

struct ExtensionFile {
    std::string fileName;
    int32_t kind = 0;
    std::string initFunction;
    std::string finalFunction;
    std::vector<ExtensionFunction> functions;
};

struct ExtensionOption {
    std::string name;
    std::string value;  // base64
    int32_t kind = 0;   // 0 boolean, 1 number, 2 text
};

struct ExtensionPackage {
    bool present = false;  // a zero offset leaves the slot empty
    std::string name;
    std::string version;
    std::string folder;
    std::string className;
    std::vector<ExtensionFile> files;
    std::vector<ExtensionOption> options;
};

// Function ids above this are refused with the chunk.
constexpr uint32_t EXTENSION_MAX_FUNCTION_ID = 65535;

// First-pass reader of "EXTN"; binds at once. A chunk that cannot be read is
// reported and the game goes on without extensions.
bool Extension_LoadChunk(const WadChunk& chunk);
void Extension_DefineFunctions();
bool Extension_Initialize();
// Ends the files the last start got past, once.
bool Extension_CallFinalFunctions();
bool Extension_CallFunction(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result);
int32_t Extension_FindFunction(const char* name);
int32_t Extension_GetIndex(const char* packageName);
const std::vector<ExtensionPackage>& Extension_Packages();
int32_t Extension_MaxFunctionId();
void Extension_GetVersion(int32_t index, RValue* result);
void Extension_GetOptionCount(int32_t index, RValue* result);
void Extension_GetOptionNames(int32_t index, RValue* result);
void Extension_GetOptionValue(int32_t index, const char* option, RValue* result);
void Extension_GetOptions(int32_t index, RValue* result);
// Forgets the packages and the binding tables.
void Extension_Reset();

// The record handed to each native library's initialiser, filled by the
// runner (the one layer that sees every module); without one no initialiser
// is called.
void Extension_SetRunnerInterface(const void* record, size_t size);

// The extension_* built-ins, and the external_* ones unless store-client mode
// is on.
void Extension_RegisterBuiltins(bool withExternalCalls);
