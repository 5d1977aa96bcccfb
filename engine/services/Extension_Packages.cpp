#include "services/Extension_Packages.h"

#include <cstdlib>
#include <cstring>

#include "core/Array.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Script.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "data/Wad.h"
#include "library/BufferBase64.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "platform/Console.h"
#include "services/Extension_Native.h"

namespace {

struct ExtensionState {
    std::vector<ExtensionPackage> packages;
    int32_t maxFunctionId = 0;
    std::vector<int32_t> libraryIndex;  // per id: the native function table's index
    std::vector<int32_t> binding;       // per id: 0 once bound, -1 unbound
    const void* runnerInterface = nullptr;
    size_t runnerInterfaceSize = 0;
    // Files, in pass order, that the last start pass got past (ran their
    // start function or had none); the end pass reaches these alone.
    int32_t filesStarted = 0;
} s_ext;

constexpr const char* kBuiltinFolder = "ZabroWorks";

// Reads the records of "EXTN" over the whole file: every offset and count is
// checked and every text must end with a zero byte inside the file.
struct ExtnReader {
    const WadChunk& chunk;
    WadSpan file = Wad_FileSpan();
    // Every package, file, function and option slot has its own offset word
    // in a written file; lists that point at one record many times would
    // otherwise multiply into more objects than memory holds.
    uint64_t slotsLeft = file.size / 4;

    bool TakeSlots(uint32_t n, const char* what)
    {
        if (n <= slotsLeft) {
            slotsLeft -= n;
            return true;
        }
        return Wad_ChunkError(chunk, "more %s than the file has room for", what);
    }

    bool U32(uint32_t at, uint32_t& out) const
    {
        if (file.Read(at, out)) return true;
        return Wad_ChunkError(chunk, "record at %u runs past the end of the file", at);
    }
    bool Text(uint32_t at, std::string& out) const
    {
        uint32_t offset = 0;
        if (!U32(at, offset)) return false;
        out.clear();
        if (offset == 0) return true;
        if (offset >= file.size) return Wad_ChunkError(chunk, "text offset %u outside the file", offset);
        const void* end = memchr(file.data + offset, 0, file.size - offset);
        if (!end) return Wad_ChunkError(chunk, "text at %u is not terminated", offset);
        out.assign(reinterpret_cast<const char*>(file.data + offset), static_cast<const uint8_t*>(end) - (file.data + offset));
        return true;
    }
    // A count at `at` followed by that many u32 offsets.
    bool List(uint32_t at, uint32_t& count, const char* what) const
    {
        return Wad_ReadCount(chunk, file, at, 4, count, what);
    }

    bool Function(uint32_t at, ExtensionFunction& f) const
    {
        uint32_t id = 0, kind = 0, ret = 0, argc = 0;
        if (!Text(at, f.name) || !U32(at + 4, id) || !U32(at + 8, kind) || !U32(at + 12, ret) ||
            !Text(at + 16, f.externalName) || !Wad_ReadCount(chunk, file, at + 20, 4, argc, "argument types"))
            return false;
        if (static_cast<int32_t>(id) >= 0 && id > EXTENSION_MAX_FUNCTION_ID)
            return Wad_ChunkError(chunk, "function id %u is larger than %u", id, EXTENSION_MAX_FUNCTION_ID);
        f.id = static_cast<int32_t>(id);
        f.kind = static_cast<int32_t>(kind);
        f.returnType = static_cast<int32_t>(ret);
        f.argCount = static_cast<int32_t>(argc);
        for (uint32_t i = 0; i < argc && i < 16; ++i) {
            uint32_t type = 0;
            if (!U32(at + 24 + 4 * i, type)) return false;
            f.argTypes[i] = static_cast<int32_t>(type);
        }
        return true;
    }

    bool File(uint32_t at, ExtensionFile& f)
    {
        uint32_t kind = 0, n = 0;
        if (!Text(at, f.fileName) || !Text(at + 4, f.finalFunction) || !Text(at + 8, f.initFunction) ||
            !U32(at + 12, kind) || !List(at + 16, n, "functions") || !TakeSlots(n, "functions"))
            return false;
        f.kind = static_cast<int32_t>(kind);
        f.functions.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t offset = 0;
            if (!U32(at + 20 + 4 * i, offset)) return false;
            if (offset != 0 && !Function(offset, f.functions[i])) return false;
        }
        return true;
    }

    bool Package(uint32_t at, ExtensionPackage& p)
    {
        uint32_t fileList = 0, optionList = 0;
        if (!Text(at, p.folder) || !Text(at + 4, p.name) || !Text(at + 8, p.version) || !Text(at + 12, p.className) ||
            !U32(at + 16, fileList) || !U32(at + 20, optionList))
            return false;
        p.present = true;
        uint32_t n = 0;
        if (fileList != 0) {
            if (!List(fileList, n, "files") || !TakeSlots(n, "files")) return false;
            p.files.resize(n);
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t offset = 0;
                if (!U32(fileList + 4 + 4 * i, offset)) return false;
                if (offset != 0 && !File(offset, p.files[i])) return false;
            }
        }
        if (optionList != 0) {
            if (!List(optionList, n, "options") || !TakeSlots(n, "options")) return false;
            p.options.resize(n);
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t offset = 0, kind = 0;
                if (!U32(optionList + 4 + 4 * i, offset)) return false;
                if (offset == 0) continue;
                ExtensionOption& o = p.options[i];
                if (!Text(offset, o.name) || !Text(offset + 4, o.value) || !U32(offset + 8, kind)) return false;
                o.kind = static_cast<int32_t>(kind);
            }
        }
        return true;
    }
};

bool ExtIsScriptFile(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    return dot != std::string::npos && fileName.compare(dot + 1, 3, "zaz") == 0;
}

bool ExtIsBound(const ExtensionPackage& p) { return p.present && p.folder != kBuiltinFolder; }

// The names the initialiser is exported under, tried in order: the C name,
// then the C++ function (const ZBRunnerInterface*, 64-bit size) as the
// interface declares it (its result type, void, bool or double, is no part
// of the name).
constexpr const char* kInitialiserNames[] = {"ZBExtensionInitialise",
                                             "_Z21ZBExtensionInitialisePK17ZBRunnerInterfacem"};

// The initialiser defined at that index gets the record and its size; its
// result is ignored.
void ExtHandRecord(int32_t index)
{
    const DLL_RFunction* f = DLL_GetFunction(index);
    if (f && f->entry && s_ext.runnerInterface) {
        using Initialise = void (*)(const void*, uint64_t);
        reinterpret_cast<Initialise>(f->entry)(s_ext.runnerInterface, s_ext.runnerInterfaceSize);
    }
}

// The library's initialiser, under the first name it exports.
void ExtCallInitialiser(const ExtensionFile& file)
{
    int32_t index = -1;
    for (const char* name : kInitialiserNames)
        if ((index = DLL_Define(file.fileName.c_str(), name, 0, 0, nullptr, false)) >= 0) break;
    ExtHandRecord(index);
}

// A library that got the record when its package was bound, unloaded by a
// free and loaded again by a definition, starts again without it: its
// initialiser gets it again, once.
void ExtHandRecordAgain(const char* path)
{
    for (const char* name : kInitialiserNames)
        for (int32_t i = 0; i < DLL_Count(); ++i) {
            const DLL_RFunction* known = DLL_GetFunction(i);
            if (strcmp(known->libraryPath, path) != 0 || strcmp(known->functionName, name) != 0) continue;
            ExtHandRecord(DLL_Define(path, name, 0, 0, nullptr, false));
            return;
        }
}

const ExtensionFunction* ExtFindInPackage(const ExtensionPackage& p, const std::string& name)
{
    for (const ExtensionFile& file : p.files)
        for (const ExtensionFunction& f : file.functions)
            if (f.name == name) return &f;
    return nullptr;
}

// One file's start (end) function; false when it could not be found or run.
bool ExtRunFile(const ExtensionPackage& p, const ExtensionFile& file, bool initialise)
{
    const std::string& name = initialise ? file.initFunction : file.finalFunction;
    if (name.empty()) return true;
    // The function may keep a value that refers to its self (a method bound
    // to it): the scratch is released, not deleted, after it.
    struct ScratchOwner {
        CInstance* instance;
        ~ScratchOwner() { Instance_Release(instance); }
    } const owner{g_InternalObjectIndex >= 0 ? new CInstance(0, 0, 0, g_InternalObjectIndex, false) : nullptr};
    CInstance* scratch = owner.instance;
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t script = Script_Find(("txs_Script_" + name).c_str());
    if (script >= 0) {
        const bool ran = Script_Run(script, scratch, scratch, 0, &result, nullptr);
        RValue_Release(&result);
        if (ran) return true;
        Error_Report(initialise ? "Could not run initialization function %s" : "Could not run finalization function %s",
                     name.c_str());
        return false;
    }
    const ExtensionFunction* f = ExtFindInPackage(p, name);
    if (!f) {
        Error_Report(initialise ? "Could not locate initialization function %s"
                                : "Could not locate finalization function %s",
                     name.c_str());
        return false;
    }
    Extension_CallFunction(scratch, scratch, f->id, 0, nullptr, &result);
    RValue_Release(&result);
    return true;
}

// The end pass ends only the files the start pass got past: a library
// whose start never ran (a game that failed to load, a start that stopped
// at an earlier file) is not ended, and one start is ended once.
bool ExtRunPass(bool initialise)
{
    const int32_t reach = initialise ? INT32_MAX : s_ext.filesStarted;
    s_ext.filesStarted = 0;
    int32_t passed = 0;
    for (const ExtensionPackage& p : s_ext.packages) {
        if (!p.present) continue;
        for (const ExtensionFile& file : p.files) {
            if (passed >= reach) return true;
            if (!ExtRunFile(p, file, initialise)) return false;
            ++passed;
            if (initialise) s_ext.filesStarted = passed;
        }
    }
    return true;
}

// The option's text decoded from base64 into its kind's value.
void ExtDecodeOption(const ExtensionOption& o, RValue* result)
{
    const int32_t size = static_cast<int32_t>(o.value.size() * 3 / 4 + 4);
    std::vector<uint8_t> decoded(static_cast<size_t>(size), 0);
    Base64_DecodeBytes(o.value.c_str(), size, decoded.data(), true);
    const char* text = reinterpret_cast<const char*>(decoded.data());
    switch (o.kind) {
    case 0: RValue_SetBool(result, strcmp(text, "True") == 0); break;
    case 1: RValue_SetReal(result, static_cast<double>(strtof(text, nullptr))); break;
    case 2: RValue_SetString(result, text); break;
    default: RValue_Release(result); RValue_InitUndefined(result); break;
    }
}

const ExtensionPackage* ExtPackage(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_ext.packages.size())) return nullptr;
    const ExtensionPackage& p = s_ext.packages[static_cast<size_t>(index)];
    return p.present ? &p : nullptr;
}

}  // namespace

bool Extension_LoadChunk(const WadChunk& chunk)
{
    Extension_Reset();
    ExtnReader reader{chunk};
    const WadSpan body = Wad_BodySpan(chunk);
    uint32_t count = 0;
    bool ok = Wad_ReadCount(chunk, body, 0, 4, count, "packages") && reader.TakeSlots(count, "packages");
    std::vector<ExtensionPackage> packages(ok ? count : 0);
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint32_t offset = 0;
        body.Read(4 + 4 * i, offset);
        if (offset != 0) ok = reader.Package(offset, packages[i]);
    }
    if (ok) s_ext.packages = std::move(packages);
    else ErrorConsole_Output("The game starts without its extensions.\n");
    Extension_DefineFunctions();
    return true;
}

void Extension_DefineFunctions()
{
    // The binding hands each file's library the record itself.
    DLL_SetReloadHook(nullptr);
    s_ext.maxFunctionId = 0;
    for (const ExtensionPackage& p : s_ext.packages)
        if (ExtIsBound(p))
            for (const ExtensionFile& file : p.files)
                for (const ExtensionFunction& f : file.functions) s_ext.maxFunctionId = std::max(s_ext.maxFunctionId, f.id);
    s_ext.libraryIndex.assign(static_cast<size_t>(s_ext.maxFunctionId) + 1, -1);
    s_ext.binding.assign(static_cast<size_t>(s_ext.maxFunctionId) + 1, -1);
    for (const ExtensionPackage& p : s_ext.packages) {
        if (!ExtIsBound(p)) continue;
        for (const ExtensionFile& file : p.files) {
            if (ExtIsScriptFile(file.fileName)) continue;
            for (const ExtensionFunction& f : file.functions) {
                bool isString[17] = {};
                for (int32_t l = 0; l < 16; ++l) isString[l] = f.argTypes[l] == 1;
                const int32_t index = DLL_Define(file.fileName.c_str(), f.externalName.c_str(), f.kind != 12 ? 1 : 0,
                                                 f.argCount, isString, f.returnType == 1);
                if (f.id < 0) continue;
                s_ext.libraryIndex[static_cast<size_t>(f.id)] = index;
                s_ext.binding[static_cast<size_t>(f.id)] = 0;
            }
            ExtCallInitialiser(file);
        }
    }
    DLL_SetReloadHook(ExtHandRecordAgain);
}

bool Extension_Initialize() { return ExtRunPass(true); }

bool Extension_CallFinalFunctions() { return ExtRunPass(false); }

bool Extension_CallFunction(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result)
{
    if (id < 0 || static_cast<size_t>(id) >= s_ext.binding.size() || s_ext.binding[static_cast<size_t>(id)] < 0)
        return false;
    DLL_Call(self, other, s_ext.libraryIndex[static_cast<size_t>(id)], argc, args, result);
    return true;
}

int32_t Extension_FindFunction(const char* name)
{
    if (!name) return -1;
    for (const ExtensionPackage& p : s_ext.packages)
        for (const ExtensionFile& file : p.files)
            for (const ExtensionFunction& f : file.functions)
                if (f.id >= 0 && f.name == name) return f.id;
    return -1;
}

int32_t Extension_GetIndex(const char* packageName)
{
    for (size_t i = 0; packageName && i < s_ext.packages.size(); ++i)
        if (s_ext.packages[i].present && s_ext.packages[i].name == packageName) return static_cast<int32_t>(i);
    return -1;
}

const std::vector<ExtensionPackage>& Extension_Packages() { return s_ext.packages; }

int32_t Extension_MaxFunctionId() { return s_ext.maxFunctionId; }

void Extension_GetVersion(int32_t index, RValue* result)
{
    if (const ExtensionPackage* p = ExtPackage(index)) RValue_SetString(result, p->version.c_str());
}

void Extension_GetOptionCount(int32_t index, RValue* result)
{
    if (const ExtensionPackage* p = ExtPackage(index)) RValue_SetReal(result, static_cast<double>(p->options.size()));
}

void Extension_GetOptionNames(int32_t index, RValue* result)
{
    const ExtensionPackage* p = ExtPackage(index);
    if (!p) return;
    RValue_Release(result);
    RValue_InitArray(result);
    for (size_t i = 0; i < p->options.size(); ++i) {
        RValue name;
        RValue_InitString(&name, p->options[i].name.c_str());
        Array_SetValue(result, &name, nullptr, static_cast<int32_t>(i));
        RValue_Release(&name);
    }
}

void Extension_GetOptionValue(int32_t index, const char* option, RValue* result)
{
    // Native code hands in a value of its own: a missing option leaves it
    // undefined, not holding what it held before.
    RValue_Release(result);
    RValue_InitUndefined(result);
    const ExtensionPackage* p = ExtPackage(index);
    if (!p || !option) return;
    for (const ExtensionOption& o : p->options)
        if (o.name == option) {
            ExtDecodeOption(o, result);
            return;
        }
}

void Extension_GetOptions(int32_t index, RValue* result)
{
    const ExtensionPackage* p = ExtPackage(index);
    if (!p) return;
    RValue_Release(result);
    ZBObjectBase* object = RValue_SetNewStruct(result);
    for (const ExtensionOption& o : p->options) {
        const ExtensionOption* first = &o;
        for (const ExtensionOption& e : p->options)
            if (e.name == o.name) {
                first = &e;
                break;
            }
        RValue value;
        RValue_InitUndefined(&value);
        ExtDecodeOption(*first, &value);
        object->AddRValue(o.name.c_str(), &value, PROP_DEFAULT);
        RValue_Release(&value);
    }
}

void Extension_Reset()
{
    s_ext.packages.clear();
    s_ext.maxFunctionId = 0;
    s_ext.filesStarted = 0;
    s_ext.libraryIndex.assign(1, -1);
    s_ext.binding.assign(1, -1);
}

void Extension_SetRunnerInterface(const void* record, size_t size)
{
    s_ext.runnerInterface = record;
    s_ext.runnerInterfaceSize = size;
}
