#include "services/Extension_Native.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/Code_Function.h"
#include "core/RValue.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "platform/Paths.h"
#include "sys/os/OsFiles.h"
#include "sys/os/SysNative.h"

namespace {

struct NativeTable {
    std::vector<DLL_RFunction*> entries;
    bool callsOff = false;
    void (*reloadHook)(const char* path) = nullptr;
    std::string reportPath;  // the last failed path and its report
    std::string report;
    // Handlers of library code the engine holds, and the libraries freed
    // while any was held, closed when the last goes.
    std::mutex holdLock;
    int32_t codeHolds = 0;
    std::vector<void*> closeLater;
} s_native;

// A folder with its links followed and one "/" at its end (as given when it
// cannot be resolved), for comparing where folders lie.
std::string NativeRealFolder(const std::string& folder)
{
    char* real = realpath(folder.c_str(), nullptr);
    std::string result = real ? real : folder;
    free(real);
    if (result.empty() || result.back() != '/') result += '/';
    return result;
}

// Game folder only; never the save area, the temporary folder or a folder an
// allowed list lets through.
SysNativePlace NativePlace()
{
    SysNativePlace place;
    place.folder = LoadSave_AbsolutePath(GetGameDirectory());
    if (const char* save = GetSavePrePend(); save && *save) place.refused.push_back(save);
    // A game that itself lives in the temporary folder (a build tree there)
    // keeps its own folder; otherwise nothing loads from the temporary folder.
    if (const char* temp = Support_GetTempDirectory(); temp && *temp && strcmp(temp, "/") != 0) {
        std::string t = temp;
        while (t.size() > 1 && t.back() == '/') t.pop_back();
        if (!SysNative_IsBelow(place.folder + '/', t)) place.refused.push_back(temp);
    }
    // A folder opened for reading around the game (the home or download
    // folder it was unpacked in) puts no file into the game's folder: only
    // one inside it is refused. A folder the game may write is refused
    // wherever it lies.
    const std::string game = NativeRealFolder(place.folder);
    for (const LoadSaveAllowEntry& e : LoadSave_AllowedEntries(&g_LoadSaveReadAllowList))
        if (!e.text.empty() && !SysNative_IsBelow(game, NativeRealFolder(e.text))) place.refused.push_back(e.text);
    for (const LoadSaveAllowEntry& e : LoadSave_AllowedEntries(&g_LoadSaveWriteAllowList))
        if (!e.text.empty()) place.refused.push_back(e.text);
    return place;
}

void NativeResolve(const char* name, char* path, int32_t pathSize)
{
    path[0] = 0;
    if (LoadSave_BundleFileExists(name) && LoadSave_BundlePath(path, pathSize, name) == 0 && path[0]) return;
    snprintf(path, static_cast<size_t>(pathSize), "%s", name);
}

std::string NativeFailureReport(const char* path)
{
    if (s_native.reportPath != path) {
        s_native.reportPath = path;
        s_native.report = SysNative_FailureReport(path);
    }
    return s_native.report;
}

// The shared-object forms of a name: "<name>.so", then the prefixed and
// suffixed variants, each beside the resolved path; beside a relative one
// (a name the bundle does not hold) they are looked up in the bundle as the
// name itself was.
void* NativeOpenVariants(const std::string& resolved, const SysNativePlace& place, std::string& why)
{
    const size_t slash = resolved.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : resolved.substr(0, slash + 1);
    std::string bare = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
    const size_t dot = bare.find('.');
    if (dot == std::string::npos) return nullptr;
    bare.resize(dot);
    static const char* const kForms[] = {"%s.so",      "lib%s.so",      "%s_x64.so",      "lib%s_x64.so",
                                         "%s_arm.so",  "lib%s_arm.so",  "%s_arm64.so",    "lib%s_arm64.so"};
    for (const char* form : kForms) {
        char name[1024];
        snprintf(name, sizeof name, form, bare.c_str());
        const std::string candidate = folder + name;
        char path[1024];
        if (candidate[0] == '/') snprintf(path, sizeof path, "%s", candidate.c_str());
        else NativeResolve(candidate.c_str(), path, sizeof path);
        std::string ignored;
        if (void* module = SysNative_Open(path, place, ignored)) return module;
    }
    return nullptr;
}

// A freed library's handle: closed now, or once no handler of library code
// is held any more (which library gave a handler is not known).
void NativeCloseFreed(void* module)
{
    {
        std::lock_guard<std::mutex> guard(s_native.holdLock);
        if (s_native.codeHolds > 0) {
            s_native.closeLater.push_back(module);
            return;
        }
    }
    SysNative_Close(module);
}

// A free of the library waits to close it: it is still loaded as it was.
bool NativeCloseWaits(void* module)
{
    std::lock_guard<std::mutex> guard(s_native.holdLock);
    for (const void* m : s_native.closeLater)
        if (m == module) return true;
    return false;
}

// The index of the latest entry for the function of that library, or -1.
int32_t NativeFind(const char* path, const char* function)
{
    for (size_t i = s_native.entries.size(); i-- > 0;) {
        const DLL_RFunction* f = s_native.entries[i];
        if (strcmp(f->libraryPath, path) == 0 && strcmp(f->functionName, function) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

// Some entry names the library (holding it or freed).
bool NativeKnown(const char* path)
{
    for (const DLL_RFunction* f : s_native.entries)
        if (strcmp(f->libraryPath, path) == 0) return true;
    return false;
}

// Some entry of the library holds it open (DLL_Load then opened nothing).
bool NativeHeld(const char* path)
{
    for (const DLL_RFunction* f : s_native.entries)
        if (f->module && strcmp(f->libraryPath, path) == 0) return true;
    return false;
}

}  // namespace

void DLL_SetCallsOff(bool off) { s_native.callsOff = off; }

void DLL_SetReloadHook(void (*hook)(const char* path)) { s_native.reloadHook = hook; }

int32_t DLL_Count() { return static_cast<int32_t>(s_native.entries.size()); }

DLL_RFunction* DLL_GetFunction(int32_t index)
{
    if (index < 0 || index >= DLL_Count()) return nullptr;
    return s_native.entries[static_cast<size_t>(index)];
}

void* DLL_Load(const char* library, const char* function, bool reuse, char* path, int32_t pathSize)
{
    if (!library || !path || pathSize <= 0) return nullptr;
    NativeResolve(library, path, pathSize);
    // Any entry of the library still holding it (one freed earlier and not
    // defined again holds none): one handle per library, which one free closes.
    if (reuse)
        for (size_t i = s_native.entries.size(); i-- > 0;)
            if (s_native.entries[i]->module && strcmp(s_native.entries[i]->libraryPath, path) == 0)
                return s_native.entries[i]->module;
    const SysNativePlace place = NativePlace();
    std::string why;
    void* module = SysNative_Open(path, place, why);
    if (!module) module = NativeOpenVariants(path, place, why);
    if (module) return module;
    const std::string report = NativeFailureReport(path);
    ReleaseConsole_Output("dlopen(\"%s\") for function \"%s\" failed (\"%s\")%s%s\n", path, function ? function : "",
                          why.empty() ? "?" : why.c_str(), report.empty() ? "" : ". ", report.c_str());
    return nullptr;
}

void* DLL_FindProc(void* module, const char* path, const char* function, int32_t* callForm, int32_t argCount,
                   const bool* argIsString)
{
    if (void* entry = SysNative_Symbol(module, function)) {
        *callForm = 0;
        return entry;
    }
    // The built-in signature: a C++ function taking (RValue&, CInstance*,
    // CInstance*, int, RValue*), under its mangled name.
    char name[600];
    snprintf(name, sizeof name, "_Z%zu%sR6RValueP9CInstanceS2_iPS_", strlen(function), function);
    if (void* entry = SysNative_Symbol(module, name)) {
        *callForm = 2;
        return entry;
    }
    if (argIsString) {
        std::string flags;
        for (int32_t i = 0; i < argCount && i < 16; ++i) flags += (i ? ", " : "") + std::to_string(argIsString[i] ? 1 : 0);
        ReleaseConsole_Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", function, path,
                              flags.c_str());
    }
    return nullptr;
}

int32_t DLL_Define(const char* library, const char* function, int32_t, int32_t argCount, const bool* argIsString,
                   bool resultIsString)
{
    if (!library || !function) return -1;
    if (argCount >= 17) {
        ErrorConsole_Output("ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n",
                            function, argCount);
        return -1;
    }
    if (argCount < 0) argCount = 0;
    if (argCount > 4 && argIsString)
        for (int32_t i = 0; i < argCount; ++i)
            if (argIsString[i]) {
                ErrorConsole_Output("ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not "
                                    "all numbers\n",
                                    function);
                return -1;
            }
    char path[1024];
    void* module = DLL_Load(library, function, true, path, sizeof path);
    if (!module) return -1;
    const bool opened = !NativeHeld(path);
    // Entries of the library that no entry holds: a free unloaded it (unless
    // its close still waits for handlers, and it never went).
    const bool reloaded = opened && NativeKnown(path) && !NativeCloseWaits(module);
    int32_t index = NativeFind(path, function);
    DLL_RFunction* f = DLL_GetFunction(index);
    // An entry whose library was freed takes the library loaded again.
    if (!f || !f->module) {
        int32_t form = 0;
        void* entry = DLL_FindProc(module, path, function, &form, argCount, argIsString);
        if (!entry) {
            // Opened for this definition alone: closed again, or no free of
            // the library could unload it later.
            if (opened) SysNative_Close(module);
            return -1;
        }
        if (!f) {
            f = new DLL_RFunction;
            f->libraryPath = String_Duplicate(path);
            f->functionName = String_Duplicate(function);
            index = DLL_Count();
            s_native.entries.push_back(f);
        }
        f->module = module;
        f->entry = entry;
        f->callForm = form;
    }
    f->argCount = argCount;
    for (int32_t i = 0; i < 16; ++i) f->argTypes[i] = i < argCount && argIsString && argIsString[i] ? 1 : 0;
    f->resultIsString = resultIsString ? 1 : 0;
    if (strstr(function, "RegisterCallbacks") && f->entry) {
        using Register = void (*)(void*, void*, void*, void*);
        reinterpret_cast<Register>(f->entry)(reinterpret_cast<void*>(&Async_PostEvent),
                                             reinterpret_cast<void*>(&DsMap_CreateWithPairs),
                                             reinterpret_cast<void*>(&DsMap_AddRealLocked),
                                             reinterpret_cast<void*>(&DsMap_AddStringLocked));
    }
    if (reloaded && s_native.reloadHook) s_native.reloadHook(path);
    return index;
}

void DLL_Call(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args, RValue* result)
{
    RValue_SetReal(result, 0.0);
    DLL_RFunction* f = DLL_GetFunction(index);
    if (!f || !f->module || !f->entry) return;
    if (f->callForm == 2) {
        reinterpret_cast<TBuiltinFunction>(f->entry)(*result, self, other, argc, args);
        return;
    }
    if (argc != f->argCount) {
        // Nothing is called: the native code would read arguments it was not given.
        ErrorConsole_Output("Native function %s of %s takes %d arguments, called with %d: not called\n",
                            f->functionName, f->libraryPath, f->argCount, argc);
        return;
    }
    if (s_native.callsOff) return;
    double numbers[16] = {};
    const char* texts[16] = {};
    uint32_t mask = 0;
    for (int32_t i = 0; i < argc && i < 16; ++i) {
        RValue* a = &args[i];
        switch (KindOf(a)) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF: numbers[i] = ZBGetReal(args, i); break;
        case VALUE_PTR: texts[i] = static_cast<const char*>(a->ptr); break;
        case VALUE_STRING: texts[i] = RValue_GetText(a); break;
        default: break;
        }
        if (f->argTypes[i]) mask |= 1u << i;
    }
    const char* text = nullptr;
    const double value = SysNative_Call(f->entry, argc, mask, numbers, texts, f->resultIsString != 0, &text);
    if (f->resultIsString) RValue_SetString(result, text);
    else RValue_SetReal(result, value);
}

void DLL_Free(const char* path)
{
    if (!path) return;
    bool closed = false;
    for (DLL_RFunction* f : s_native.entries)
        if (f->module && strcmp(f->libraryPath, path) == 0) {
            if (!closed) NativeCloseFreed(f->module);
            closed = true;
            f->module = nullptr;
        }
}

void DLL_HoldLibraryCode()
{
    std::lock_guard<std::mutex> guard(s_native.holdLock);
    ++s_native.codeHolds;
}

void DLL_ReleaseLibraryCode()
{
    std::vector<void*> closing;
    {
        std::lock_guard<std::mutex> guard(s_native.holdLock);
        if (s_native.codeHolds > 0 && --s_native.codeHolds == 0) closing.swap(s_native.closeLater);
    }
    for (void* module : closing) SysNative_Close(module);
}

void DLL_PreGraphicsInitialise(const char* files, const char* entry, const char* argument)
{
    if (!files) return;
    const std::string list = files;
    size_t at = 0;
    while (at <= list.size()) {
        size_t bar = list.find('|', at);
        if (bar == std::string::npos) bar = list.size();
        const std::string piece = list.substr(at, bar - at);
        at = bar + 1;
        if (piece.empty() || !LoadSave_BundleFileExists(piece.c_str())) continue;
        char path[1024];
        void* module = DLL_Load(piece.c_str(), entry, false, path, sizeof path);
        if (!module) return;
        int32_t form = 0;
        const bool isString[1] = {true};
        void* fn = DLL_FindProc(module, path, entry, &form, 1, isString);
        if (fn) {
            const char* texts[1] = {argument ? argument : ""};
            const double numbers[1] = {0};
            SysNative_Call(fn, 1, 1u, numbers, texts, false, nullptr);
        }
        return;
    }
    ErrorConsole_Output("Failed to initialized extension, tried files: %s.\n", files);
}

void DLL_Reset()
{
    for (DLL_RFunction* f : s_native.entries) {
        MemoryManager::Free(f->libraryPath);
        MemoryManager::Free(f->functionName);
        delete f;
    }
    s_native.entries.clear();
    s_native.reportPath.clear();
    s_native.report.clear();
    s_native.callsOff = false;
}
