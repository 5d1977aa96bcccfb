// What the fuzz targets of the file readers share: quiet consoles, the whole
// built-in table entered as start-up enters it, a temporary folder as the
// game's bundle and save area (removed at exit), files written there by the
// engine's own writer, and built-in calls by name that take a raised script
// error as one of the outcomes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/RValue.h"
#include "core/Variable_BuiltIn.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/Ds_Kinds.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Modules.h"
#include "services/Function_Gif.h"
#include "runner/Run_Startup.h"

struct FuzzQuietConsole : tagIConsole {
    void Output(const char*, ...) override {}
};

inline void Fuzz_QuietConsoles()
{
    static FuzzQuietConsole quiet;
    g_pErrorConsole = &quiet;
    g_pReleaseConsole = &quiet;
    g_pDebugConsole = &quiet;
}

// The temporary folder: "<folder>/save" is the save area, "<folder>/bundle"
// the game's folder.
inline const std::string& Fuzz_Folder()
{
    static std::string folder;
    if (!folder.empty()) return folder;
    std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) abort();
    folder = std::filesystem::canonical(pattern).string();
    std::filesystem::create_directories(folder + "/save");
    std::filesystem::create_directories(folder + "/bundle");
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    return folder;
}

// Once per process (after the game when a target runs one): the consoles quiet, the game code state in which reports
// raise the script exception, the collector's roots, the whole built-in
// table (functions and variables) and the two folders.
inline void Fuzz_StartEngine()
{
    static bool started = false;
    Fuzz_QuietConsoles();
    if (started) return;
    started = true;
    const std::string& folder = Fuzz_Folder();
    // Nothing the engine writes reaches the user's own data folder.
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
    if (g_pGCRootContainer == nullptr) GC_CreateGlobalRoots(0, false);
    // A game the runner started has entered the table already.
    if (Function_FindBuiltin("show_debug_message") < 0) {
        InitTXSFunctions();
        Variable_BuiltIn_Init();
    }
    LoadSave_SetBundleFolder((folder + "/bundle").c_str());
    LoadSave_SetSaveFolder((folder + "/save").c_str());
}

// The bytes as the file of that name in the save area.
inline void Fuzz_WriteSaveFile(const char* name, const uint8_t* data, size_t size)
{
    if (!LoadSave_WriteFile(name, data, static_cast<int64_t>(size))) abort();
}

// The whole file of that name in the save area ("" when there is none).
inline std::vector<uint8_t> Fuzz_ReadSaveFile(const char* name)
{
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(name, &size);
    std::vector<uint8_t> out;
    if (bytes) out.assign(bytes, bytes + size);
    if (bytes) MEM_FREE(bytes);
    return out;
}

// A value the call owns for its duration.
struct FuzzArg {
    RValue v;
    FuzzArg(double d) { RValue_InitReal(&v, d); }
    FuzzArg(int i) { RValue_InitReal(&v, i); }
    FuzzArg(const char* s) { RValue_InitString(&v, s); }
    FuzzArg(const std::string& s) { RValue_InitString(&v, s.c_str()); }
    FuzzArg(const RValue& r) { RValue_CopyConstruct(&v, &r); }
    FuzzArg(const FuzzArg& o) { RValue_CopyConstruct(&v, &o.v); }
    FuzzArg& operator=(const FuzzArg&) = delete;
    ~FuzzArg() { RValue_Release(&v); }
};

// Calls the built-in of that name through the table, as compiled code does;
// the result goes to *result (released by the caller) or is released. A
// script error the call raises is caught: false then. A name missing from
// the table is a fault of the target.
inline bool Fuzz_Call(const char* name, std::vector<FuzzArg> args, RValue* result = nullptr)
{
    // The table's own look-up walks every name: the rows are kept here.
    static std::unordered_map<std::string, int32_t> rows;
    auto row = rows.find(name);
    if (row == rows.end()) row = rows.emplace(name, Function_FindBuiltin(name)).first;
    const int32_t index = row->second;
    if (index < 0) abort();
    std::vector<RValue*> pointers;
    for (FuzzArg& a : args) pointers.push_back(&a.v);
    RValue out;
    RValue_InitUndefined(&out);
    bool ok = true;
    try {
        Builtin_Call(nullptr, nullptr, out, static_cast<int32_t>(args.size()), index, pointers.data());
    } catch (const ZBTXSException&) {
        ok = false;
    }
    if (result) *result = out;
    else RValue_Release(&out);
    return ok;
}

// The number a call gives (-1 for anything else, or a raised error).
inline double Fuzz_CallNumber(const char* name, std::vector<FuzzArg> args)
{
    RValue out;
    if (!Fuzz_Call(name, std::move(args), &out)) return -1;
    const double n = (out.kind & KIND_MASK) == VALUE_NUMBER || (out.kind & KIND_MASK) == VALUE_REF
                         ? RValue_AsReal(&out)
                         : -1;
    RValue_Release(&out);
    return n;
}

// The collector frees what the reader made and the script errors it raised.
inline void Fuzz_Collect() { GC_Collect(); }

// What every input of a target without a game ends with: a collection while
// the structures still hold what the reader put in them (so that a value
// they hold and the collector cannot reach is freed under them, and found
// when they go), then the structures, buffers, GIF encoders and asynchronous
// results it left go, and the collector runs again.
inline void Fuzz_EndInput()
{
    Async_ClearRequests();
    Fuzz_Collect();
    DS_FreeAll();
    Gif_Reset();
    Buffer_FreeAll();
    Fuzz_Collect();
}

// The bytes of a text.
inline std::vector<uint8_t> Fuzz_Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A seed: the selector bytes, then the file or text.
inline std::vector<uint8_t> Fuzz_Seed(std::vector<uint8_t> head, const std::vector<uint8_t>& body)
{
    head.insert(head.end(), body.begin(), body.end());
    return head;
}
