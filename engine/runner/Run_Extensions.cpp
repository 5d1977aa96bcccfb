/*
 * Builds the table of numbered entries through which native extension libraries call back into the
 * runner, and ties the extension subsystem into the module start-up, guarded initialise and
 * finalise runs, and shutdown. MakeInterface fills the slots once, with FillModuleEntries adding
 * those that reach into buffers, data structures and HTTP; the result is a constant whose address
 * the hook function hands to the extension code. Entries may be called from a library's own
 * thread, so several take the buffer or data-structure lock, and errors go to the console there
 * instead of being raised. HTTP requests hold the library's code in memory from start to clean-up.
 */
#include "runner/Run_Extensions.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/Module_Record.h"
#include "core/RValue.h"
#include "core/Script.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "data/Form.h"
#include "data/Header.h"
#include "library/Async_Queue.h"
#include "library/BufferBase64.h"
#include "library/Buffer_Manager.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"
#include "platform/Paths.h"
#include "platform/Thread_Id.h"
#include "platform/Timing.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_Options.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"
#include "services/Http_Requests.h"
#include "sprites/Sprite_EntryPoints.h"
#include "sprites/Sprite_Files.h"
#include "sys/os/OsServices.h"

namespace {

// The most 3-byte groups whose text fits a buffer an int32 size can give.
constexpr int64_t kExtBase64MostGroups = INT32_MAX / 4 - 1;

// Turns a lambda without captures into a table slot: the unary plus makes it a plain function
// pointer. A lambda that captures has no such conversion and does not compile. The slot is
// untyped, so the compiler cannot notice when a changed parameter list no longer fits what
// libraries call.
template <typename F>
void* Entry(F f)
{
    return reinterpret_cast<void*>(+f);
}

// The entries that print: formatted into at most 1,023 characters, then
// written by Out.
template <void (*Out)(const char* text)>
void ExtPrintShort(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    // Closed before Out runs, since Out may leave by an exception: ExtReportError raises a script
    // error on the main thread.
    va_end(args);
    Out(text);
}

// The text is already formatted; passed as the format itself, a percent sign in it would be read
// as a directive.
void ExtToErrorConsole(const char* text) { ErrorConsole_Output("%s", text); }

// An error the library reports: raised as the built-ins raise theirs; from a
// thread of the library's own, where no script can catch it (raised there,
// it ends the process), written to the error console.
void ExtReportError(const char* text)
{
    if (Thread_IsMainThread()) Error_ReportText(text);
    else ErrorConsole_Output("%s\n", text);
}

// Prints text of any length in two passes: the first measures, the second writes. Measuring uses
// up the argument list, so the second pass needs the copy taken beforehand. "abc" measures 3 and
// gets 4 bytes with its terminator; a formatting failure (n negative) gets a single zero byte and
// prints as empty.
void ExtReleasePrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> text(static_cast<size_t>(n > 0 ? n : 0) + 1);
    vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    ReleaseConsole_Output("%s", text.data());
}

// Adds an allowed-list entry unless the list already lets the path through.
void ExtAllow(LoadSaveAllowList* list, const char* path, bool prefix)
{
    if (!path) return;
    const bool covered = prefix ? LoadSave_IsCoveredByPrefix(list, path) : LoadSave_MatchAllowedList(list, path);
    if (!covered) LoadSave_AddAllowed(list, path, prefix);
}

// Null for a null pointer, for a value of another kind and for a struct value without an object.
// The member entries below treat all three alike and do nothing.
ZBObjectBase* ExtStruct(RValue* v) { return v && KindOf(v) == VALUE_STRUCT ? v->pObj : nullptr; }

// A member set from a copy taken first: the library may hand in the member's
// own value or text, which emptying its slot would free.
void ExtStructAdd(RValue* s, const char* name, const RValue& value)
{
    ZBObjectBase* o = ExtStruct(s);
    if (!o) return;
    RValue copy;
    RValue_CopyConstruct(&copy, &value);
    o->AddRValue(name, &copy, PROP_DEFAULT);
    RValue_Release(&copy);
}

// The reference error a built-in gives for a handle that names no live
// structure: the handle stands at its place among the entry's arguments. On
// a thread of the library's own no script can catch it (raised there, it
// ends the process): there it goes to the error console.
template <typename T>
bool ExtRefLive(const DsPool<T>& pool, int32_t index, int32_t position, uint32_t refType)
{
    if (!Thread_IsMainThread()) {
        if (pool.Get(index) != nullptr) return true;
        ErrorConsole_Output("Extension argument %d invalid reference to (%s)\n", position + 1, RefType_Name(refType));
        return false;
    }
    // Room for the handle at place 0, 1 or 2, so position must stay below 3. The other places are
    // set to undefined so that no uninitialised value is handed on.
    RValue args[3];
    for (RValue& a : args) RValue_InitUndefined(&a);
    RValue_InitReal(&args[position], index);
    const int32_t used = pool.used;
    ZBGetRef(args, position, refType, used, reinterpret_cast<void* const*>(pool.slots), false);
    // ZBGetRef's own result is dropped; the pool is asked again, so true means that the slot holds
    // a structure now.
    return pool.Get(index) != nullptr;
}

// An HTTP request a native library starts: its completion and clean-up take
// the library's context, so the clean-up frees what the library made (a
// sprite context with the sprite clean-up entry) and never the record.
struct ExtHttpCall {
    // May be null; ExtHttpComplete then answers 0 without calling the library.
    AsyncCompletion completion;
    // May be null. Run once for each call, by ExtHttpCleanup or, when no request was started, by
    // ExtHttpStart.
    void (*cleanup)(void* context);
    // Belongs to the library: passed back to both handlers and freed by nothing here except
    // through cleanup.
    void* context;
};

int32_t ExtHttpComplete(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad)
{
    const auto* call = static_cast<const ExtHttpCall*>(user);
    return call->completion ? call->completion(record, call->context, asyncLoad) : 0;
}

void ExtHttpCleanup(HTTP_REQ_CONTEXT* record)
{
    auto* call = static_cast<ExtHttpCall*>(record->m_userData);
    // Cleared before the call is freed, so a second clean-up of the same record finds null and
    // stops instead of freeing it twice.
    record->m_userData = nullptr;
    if (call == nullptr) return;
    if (call->cleanup) call->cleanup(call->context);
    delete call;
    // Last on purpose: cleanup is code inside the library, and letting go of the hold earlier
    // would allow the library to be unloaded while it still runs.
    DLL_ReleaseLibraryCode();
}

// Starts a request so that the library's context is cleaned up on each path: at once for a null
// url (no hold is taken yet), here when start fails, or later by ExtHttpCleanup. A start that
// returns false must not have run ExtHttpCleanup, since the call is freed here in that case.
template <typename Start>
void ExtHttpStart(const char* url, AsyncCompletion completion, void (*cleanup)(void*), void* context, Start start)
{
    if (url == nullptr) {
        if (cleanup) cleanup(context);
        return;
    }
    // The handlers are the library's code: a free of the library waits for them.
    DLL_HoldLibraryCode();
    // Owned by the request once start returns true. It may finish on its own schedule, so the call
    // is not touched after that.
    auto* call = new ExtHttpCall{completion, cleanup, context};
    if (!start(call)) {
        if (cleanup) cleanup(context);
        delete call;
        DLL_ReleaseLibraryCode();
    }
}

// Entry 83 hands back the stored copy of the path: kept here, where a later
// entry cannot move it (the allowed list's own copies move as it grows).
const char* ExtKeepPath(const char* path)
{
    // The library may ask from several threads, hence the lock. Nothing is erased and a set does
    // not move its strings when it grows, so a pointer given out stays good; the same path asked
    // for twice gives the same pointer.
    static std::mutex lock;
    static std::set<std::string> kept;
    std::lock_guard<std::mutex> guard(lock);
    return kept.insert(path).first->c_str();
}

// Handed out by address in entry 54, so it has to be a static that outlives the libraries using
// it.
bool s_reservedFlag = false;

// The entries over buffers, data structures, HTTP and the rest that reach
// into another module's tables.
void FillModuleEntries(void** e)
{
    e[2] = Entry([](const char* text) -> int32_t { return Common_ShowMessage(text); });
    e[23] = Entry([](RValue* array, const RValue* value, CInstance* self, int32_t index) -> int64_t {
        Array_SetValue(array, value, self, index);
        return 0;
    });
    e[24] = Entry([](RValue* out, RValue* array, CInstance* self, int32_t index, bool forWrite, bool grow) -> bool {
        return Array_GetElement(out, array, self, index, forWrite, grow);
    });
    using Cleanup = void (*)(void*);
    // The unnamed second parameter is ignored but keeps its place: without it, completion, cleanup
    // and context would each be read from the wrong argument.
    e[33] = Entry([](const char* url, const char*, AsyncCompletion completion, Cleanup cleanup, void* context) {
        // Capturing by reference is sound because ExtHttpStart calls the lambda before it returns
        // and does not keep it.
        ExtHttpStart(url, completion, cleanup, context,
                     [&](ExtHttpCall* call) { return HTTP_Get(url, ExtHttpComplete, ExtHttpCleanup, call); });
    });
    e[34] = Entry([](const char* url, const char* body, AsyncCompletion completion, Cleanup cleanup, void* context) {
        ExtHttpStart(url, completion, cleanup, context, [&](ExtHttpCall* call) {
            return HTTP_PostString(url, body ? body : "", ExtHttpComplete, ExtHttpCleanup, call);
        });
    });
    // The body's length comes last, after the context. With a null body it is replaced by 0,
    // whatever the library passed.
    e[35] = Entry([](const char* url, const char* method, const char* headers, const uint8_t* body,
                     AsyncCompletion completion, Cleanup cleanup, void* context, int32_t length) {
        ExtHttpStart(url, completion, cleanup, context, [&](ExtHttpCall* call) {
            return HTTP_Request(url, method, headers, body, body ? length : 0, ExtHttpComplete, ExtHttpCleanup, call,
                                false);
        });
    });
    e[51] = Entry([](int32_t index, void** data, int32_t* size) -> bool {
        // Held from the lookup to the end of the copy, so that the block cannot be resized or
        // freed by the frame in between.
        MutexGuard guard(Buffer_FrameMutex());
        IBuffer* buffer = Buffer_Get(index);
        if (buffer == nullptr) return false;
        const int32_t used = buffer->UsedSize();
        // Without a place for the copy only the size is asked for: a copy
        // made then could never be freed.
        if (data == nullptr) {
            if (size) *size = used > 0 ? used : 0;
            return true;
        }
        // The caller owns the copy and frees it through entry 6, which uses the same allocator. An
        // empty buffer and a failed allocation both give null data and size 0, still with true:
        // the result says that the buffer exists, not that bytes were copied.
        void* copy = used > 0 ? MemoryManager::Alloc(static_cast<uint64_t>(used), __FILE__, __LINE__, false) : nullptr;
        if (copy) memcpy(copy, buffer->Data(), static_cast<size_t>(used));
        *data = copy;
        if (size) *size = copy ? used : 0;
        return true;
    });
    // Gives -1 for a missing buffer or a refused growth. The growth test adds in 64 bits so that a
    // large offset plus a large count cannot wrap, and counts negatives as 0. With size 24, offset
    // 10 and count 20 the write ends at 30, so the holders are looked at; with count 14 it ends at
    // 24 and the copy goes ahead.
    e[52] = Entry([](int32_t index, int32_t offset, const uint8_t* source, int32_t count, bool grow,
                     bool wrap) -> int32_t {
        MutexGuard guard(Buffer_FrameMutex());
        IBuffer* buffer = Buffer_Get(index);
        if (buffer == nullptr) return -1;
        // A grow buffer that a sound or a zip worker reads in place keeps its
        // block (growing it would free the block under them). Told, not
        // raised: the library may call from a thread of its own.
        if (grow && buffer->m_type == buffer_grow && int64_t(std::max(offset, 0)) + std::max(count, 0) > buffer->m_size)
            if (const int32_t holders = Buffer_HoldersInPlace(buffer); holders > 0) {
                ErrorConsole_Output("Extension buffer copy: Cannot grow buffer %d, it's in use by %d others\n", index,
                                    holders);
                return -1;
            }
        return Buffer_CopyMemoryToBuffer(buffer, source, count, 0, count, offset, grow, wrap, false);
    });
    // Entries 54 and 55 are data, not functions: the address of the flag, and what Async_IdCounter
    // returned while the table was being built.
    e[54] = &s_reservedFlag;
    e[55] = Async_IdCounter();
    e[56] = Entry([]() -> int32_t { return DsList_CreateIndex(); });
    e[57] = Entry([](int32_t map, const char* key, int32_t list) {
        // One lock covers the checks and the add, so another thread cannot free either structure
        // in between. The list is reported at place 2 because the key stands between the handles;
        // a dead map stops the test before the list is looked at.
        DsLock lock;
        if (ExtRefLive(g_DsMapPool, map, 0, REFTYPE_DS_MAP) && ExtRefLive(g_DsListPool, list, 2, REFTYPE_DS_LIST))
            DsMap_AddMarkedListLocked(map, key, list);
    });
    e[58] = Entry([](int32_t list, int32_t map) {
        DsLock lock;
        if (ExtRefLive(g_DsListPool, list, 0, REFTYPE_DS_LIST)) DsList_AddMarkedMapLocked(list, map);
    });
    e[59] = Entry([](int32_t map) { DsMap_ClearLocked(map); });
    e[60] = Entry([](int32_t list) { DsList_ClearLocked(list); });
    e[66] = Entry([](int32_t list, int64_t number) {
        // Under the lock, as the other list adds: the game and the debugger
        // read lists the library's thread grows.
        DsLock lock;
        if (ExtRefLive(g_DsListPool, list, 0, REFTYPE_DS_LIST)) DsList_AddInt64(list, number);
    });
    e[72] = Entry([](int32_t map, const char* key, bool flag) { DsMap_AddBool(map, key, flag); });
    e[73] = Entry([](int32_t map, const char* key, const RValue* value) {
        DsLock lock;
        CDS_Map* m = DsMap_Get(map);
        // A missing map, key or value is passed over in silence here, unlike entry 57, which
        // reports a dead handle.
        if (key == nullptr || m == nullptr || value == nullptr) return;
        RValue k;
        RValue_InitString(&k, key);
        m->Add(&k, value);
        RValue_Release(&k);
    });
    e[74] = Entry([](int32_t map) {
        DsLock lock;
        DsMap_Free(map);
    });
    e[83] = Entry([](const char* path, bool prefix) -> const char* {
        if (path == nullptr || path[0] == 0) return nullptr;
        // Adds without first asking whether the path is covered, unlike entries 67 and 68, which
        // go through ExtAllow.
        LoadSave_AddAllowed(&g_LoadSaveReadAllowList, path, prefix);
        return ExtKeepPath(path);
    });
    // Hands out the buffer itself, not a copy. Entries 86 and 87 take this pointer back and answer
    // 0 or null when it is null.
    e[85] = Entry([](int32_t index) -> IBuffer* { return Buffer_Get(index); });
    e[86] = Entry([](const IBuffer* buffer) -> int32_t { return buffer ? buffer->Position() : 0; });
    e[87] = Entry([](const IBuffer* buffer) -> void* { return buffer ? buffer->Data() : nullptr; });
    // count goes in as the room in names and comes out as the number stored, while the result is
    // the total. A struct with 5 members and room for 3 stores 3 names, sets count to 3 and
    // returns 5, so a library can ask with no room first and then come back with a big enough
    // array.
    e[92] = Entry([](RValue* s, const char** names, int32_t* count) -> int32_t {
        ZBObjectBase* o = ExtStruct(s);
        const int32_t room = count ? *count : 0;
        int32_t stored = 0;
        if (o && o->m_slotMap) {
            o->m_slotMap->ForEach([&](int32_t id, RValue*) {
                if (stored < room && names) names[stored++] = Code_Variable_GetName(0, id);
            });
        }
        if (count) *count = stored;
        return o && o->m_slotMap ? o->m_slotMap->Count() : 0;
    });
    // The index is not checked against a count, so the caller must keep it within its arguments.
    // The message counts from 1: index 0 is reported as argument 1.
    e[93] = Entry([](RValue* args, int32_t i) -> RValue* {
        RValue* v = &args[i];
        if (KindOf(v) == VALUE_STRUCT && v->pObj) return v;
        Error_Report("%s argument %d incorrect type (%s) expecting a struct (object)",
                     g_CurrentBuiltin ? g_CurrentBuiltin->name : "<unknown>", i + 1, RValue_KindName(v));
        return nullptr;
    });
    e[95] = Entry([](const char* extension, const char* option) -> const char* {
        RValue value;
        RValue_InitUndefined(&value);
        Extension_GetOptionValue(Extension_GetIndex(extension), option, &value);
        // The text outlives the value as the getters' texts do: to the frame's end.
        const char* text = ZBGetString(&value, 0);
        // The copy is made before the value is released, because the text may be the value's own.
        // The extra byte is the terminator, and a failed allocation gives an empty string, not
        // null.
        const size_t n = strlen(text);
        char* copy = static_cast<char*>(Scratch_Alloc(static_cast<int32_t>(n + 1)));
        if (copy) memcpy(copy, text, n + 1);
        RValue_Release(&value);
        return copy ? copy : "";
    });
    e[97] = Entry([]() -> bool { return g_GameHeader.extensionFlag; });
}

// A library finds an entry by its index, so an index must keep its meaning and signature. The
// table starts zeroed, which leaves a slot that is not assigned, such as 31, null. The order of
// assignment is free except for entry 89, which copies 78.
ZBRunnerInterface MakeInterface()
{
    ZBRunnerInterface r{};
    void** e = r.entries;
    e[0] = reinterpret_cast<void*>(&ExtPrintShort<ExtToErrorConsole>);
    e[1] = reinterpret_cast<void*>(&ExtReleasePrint);
    e[3] = reinterpret_cast<void*>(&ExtPrintShort<ExtReportError>);
    e[4] = Entry([](size_t size) -> void* { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); });
    e[5] = Entry([](void* p, size_t size) -> void* { return MemoryManager::ReAlloc(p, size, __FILE__, __LINE__); });
    // Takes blocks from entries 4 and 5 and the buffer copy from entry 51, all of which come from
    // MemoryManager.
    e[6] = Entry([](void* p) { MemoryManager::Free(p); });
    e[7] = Entry([](const char* text) -> char* { return String_Duplicate(text); });
    e[8] = Entry([](RValue* args, int32_t i) -> bool { return ZBGetBool(args, i); });
    e[9] = Entry([](RValue* args, int32_t i) -> float { return ZBGetFloat(args, i); });
    e[10] = Entry([](RValue* args, int32_t i) -> double { return ZBGetReal(args, i); });
    e[11] = Entry([](RValue* args, int32_t i) -> int32_t { return ZBGetInt32(args, i); });
    e[12] = Entry([](RValue* args, int32_t i) -> uint32_t { return ZBGetUint32(args, i); });
    e[13] = Entry([](RValue* args, int32_t i) -> int64_t { return ZBGetInt64(args, i); });
    e[14] = Entry([](RValue* args, int32_t i) -> void* { return ZBGetPtrOnly(args, i); });
    e[15] = Entry([](RValue* args, int32_t i) -> int64_t { return ZBGetPointer(args, i); });
    e[16] = Entry([](RValue* args, int32_t i) -> const char* { return ZBGetString(args, i); });
    e[17] = Entry([](const RValue* v) -> bool { return RValue_ToBool(v); });
    e[18] = Entry([](const RValue* v) -> double { return RValue_AsReal(v); });
    e[19] = Entry([](const RValue* v) -> int64_t { return RValue_ToPtr(v); });
    e[20] = Entry([](const RValue* v) -> int64_t { return RValue_ToInt64(v); });
    e[21] = Entry([](const RValue* v) -> int32_t { return RValue_ToInt32(v); });
    e[22] = Entry([](const RValue* v) -> uint32_t { return RValue_Hash(v); });
    e[25] = Entry([](RValue* to, const RValue* from) { RValue_Assign(to, from); });
    e[26] = Entry([](const RValue* v) -> int32_t { return static_cast<int32_t>(KindOf(v)); });
    // Set to undefined after the release, so the slot holds no pointer to freed data and can be
    // released or assigned again.
    e[27] = Entry([](RValue* v) -> int32_t {
        RValue_Release(v);
        RValue_InitUndefined(v);
        return 0;
    });
    e[28] = Entry([](RValue* v, const char* text) { RValue_SetString(v, text); });
    e[30] = Entry([](const char* name) -> int32_t { return Script_FindWithPrefix(name); });
    e[32] = Entry([](const char* name, int32_t* id) -> bool { return Function_Find(name, id); });
    // Entries 36 and 37 have the shapes of the completion and cleanup that entries 33 to 35 take,
    // so a library can pass them along for a sprite download. The context must then be a
    // SpriteAddRequest, since 37 casts it to one.
    e[36] = Entry([](HTTP_REQ_CONTEXT* request, void* context, int32_t* map) -> int32_t {
        return SpriteAdd_OnHttpImage(request, context, map);
    });
    e[37] = Entry([](void* context) { Sprite_FreeAddRequest(static_cast<SpriteAddRequest*>(context)); });
    e[38] = Entry([](int32_t* index, double x, double y, int32_t frames, int32_t flags) -> void* {
        return Sprite_AddFromData(index, x, y, frames, flags);
    });
    e[39] = Entry([]() -> int64_t { return Timing_Time(); });
    e[40] = Entry([](int64_t us, bool precise) { Timing_Sleep(us, precise); });
    e[45] = Entry([](int32_t map, int32_t subKind) { Async_PostEvent(map, subKind); });
    e[46] = Entry([](int32_t map, int32_t buffer, int32_t subKind) { Async_PostEventEx(map, buffer, subKind); });
    e[47] = reinterpret_cast<void*>(&DsMap_CreateWithPairs);
    e[48] = reinterpret_cast<void*>(&DsMap_AddRealLocked);
    e[49] = reinterpret_cast<void*>(&DsMap_AddStringLocked);
    e[50] = reinterpret_cast<void*>(&DsMap_AddInt64Locked);
    e[53] = Entry([](int32_t size, int32_t type, int32_t alignment) -> int32_t {
        // Waits for the frame boundary, as the copies do: a new buffer may
        // move the registry's slots, which the frame reads without a lock.
        MutexGuard guard(Buffer_FrameMutex());
        return Buffer_Create(size, type, alignment);
    });
    e[61] = Entry([](const char* name) -> bool { return LoadSave_BundleFileExists(name); });
    e[62] = Entry([](char* out, int32_t size, const char* name) -> bool {
        // The path call answers 0 for success. An empty path counts as failure too, so true means
        // that out holds something usable; entry 64 does the same for the save path.
        return LoadSave_BundlePath(out, size, name) == 0 && out[0] != 0;
    });
    e[63] = Entry([](const char* name) -> bool { return LoadSave_SaveFileExists(name); });
    e[64] = Entry([](char* out, int32_t size, const char* name) -> bool {
        return LoadSave_SavePath(out, size, name) == 0 && out[0] != 0;
    });
    e[71] = Entry([](const RValue* v) -> const char* { return RValue_KindName(v); });
    e[84] = Entry([](const char* path) -> bool { return LoadSave_DirectoryExists(path); });
    e[88] = Entry([]() -> const char* { return GetSavePrePend(); });
    e[29] = Entry([](RValue* v, int32_t count, const double* values) {
        // The old value is released first, so v must already hold a valid value: uninitialised
        // memory would be freed as if it were one. A count of 0 or less leaves an empty array.
        RValue_Release(v);
        RValue_InitArray(v);
        for (int32_t i = 0; i < count; ++i) {
            RValue item;
            RValue_InitReal(&item, values[i]);
            Array_SetValue(v, &item, nullptr, i);
        }
    });
    e[41] = Entry([](const char* name) -> void* { return Mutex::Init(nullptr, name); });
    // Accepts null, whereas entries 43 and 44 lock and unlock without a check and need a mutex
    // made by entry 41.
    e[42] = Entry([](void* m) {
        if (m) Mutex::Destroy(static_cast<Mutex*>(m));
    });
    e[43] = Entry([](void* m) { static_cast<Mutex*>(m)->Lock(); });
    e[44] = Entry([](void* m) { static_cast<Mutex*>(m)->Unlock(); });
    e[65] = Entry([](const uint8_t* source, int32_t length, char* out, int32_t size) -> bool {
        // Counted wide: a length near the top of int32 must not wrap into a
        // small group count and pass the room check.
        const int64_t groups = (int64_t{length} + 2) / 3;
        // The largest possible size, 2147483647, gives 2147483647 / 4 - 1 = 536870910 groups. More
        // than that can fit no buffer, so it is reported apart from a buffer that is merely too
        // small.
        if (groups > kExtBase64MostGroups) {
            ErrorConsole_Output("Base64Encode: %d bytes cannot be encoded into any buffer\n", length);
            return false;
        }
        // Each group makes 4 characters, and one group's worth is kept free for the terminator. A
        // length of 4 makes 2 groups: size 12 gives 12 / 4 - 1 = 2 and passes, size 11 gives 1 and
        // is refused.
        if (size < 4 || size / 4 - 1 < groups) return false;
        Base64_EncodeBytes(source, length, out, size);
        return true;
    });
    e[67] = Entry([](const char* path) { ExtAllow(&g_LoadSaveReadAllowList, path, true); });
    e[68] = Entry([](const char* path) { ExtAllow(&g_LoadSaveReadAllowList, path, false); });
    e[69] = Entry([](const char* path) { ExtAllow(&g_LoadSaveWriteAllowList, path, true); });
    e[70] = Entry([](const char* path) { ExtAllow(&g_LoadSaveWriteAllowList, path, false); });
    e[75] = Entry([](RValue* v) {
        // As in entry 29, v must hold a valid value on entry, since it is released before the new
        // struct replaces it.
        RValue_Release(v);
        RValue_SetNewStruct(v);
    });
    e[76] = Entry([](RValue* s, const char* name, bool value) {
        if (ZBObjectBase* o = ExtStruct(s)) o->AddBool(name, value, PROP_DEFAULT);
    });
    e[77] = Entry([](RValue* s, const char* name, double value) {
        if (ZBObjectBase* o = ExtStruct(s)) o->AddReal(name, value, PROP_DEFAULT);
    });
    e[78] = Entry([](RValue* s, const char* name, int32_t value) {
        // Stored as a real, which holds each 32-bit integer exactly. Entry 90 uses AddInt64
        // instead, because a double loses whole numbers beyond 53 bits.
        if (ZBObjectBase* o = ExtStruct(s)) o->AddReal(name, value, PROP_DEFAULT);
    });
    e[79] = Entry([](RValue* s, const char* name, const RValue* value) {
        if (value) ExtStructAdd(s, name, *value);
    });
    e[80] = Entry([](RValue* s, const char* name, const char* text) {
        RValue value;
        RValue_InitString(&value, text);
        ExtStructAdd(s, name, value);
        RValue_Release(&value);
    });
    e[81] = Entry([](const char* path) -> bool { return LoadSave_IsCoveredByPrefix(&g_LoadSaveReadAllowList, path); });
    e[82] = Entry([](const char* path) -> bool { return LoadSave_MatchAllowedList(&g_LoadSaveWriteAllowList, path); });
    // Must stay after the assignment of entry 78: placed before it, it would copy a null slot.
    e[89] = e[78];
    e[90] = Entry([](RValue* s, const char* name, int64_t value) {
        if (ZBObjectBase* o = ExtStruct(s)) o->AddInt64(name, value, PROP_DEFAULT);
    });
    e[91] = Entry([](RValue* s, const char* name) -> RValue* {
        ZBObjectBase* o = ExtStruct(s);
        // The pointer is passed on as FindOwnValue gives it, with no copy made and no reference
        // added here, so the library must not release it as its own.
        return o ? o->FindOwnValue(name) : nullptr;
    });
    e[96] = Entry([](const char* extension, const char* option) -> double {
        RValue value;
        RValue_InitUndefined(&value);
        Extension_GetOptionValue(Extension_GetIndex(extension), option, &value);
        const uint32_t kind = KindOf(&value);
        // Only number and bool kinds are read from val. Text is not parsed: an option holding the
        // string "5" gives 0.0, the same as one that was not found.
        const double number = kind == VALUE_NUMBER || kind == VALUE_BOOL ? value.val : 0.0;
        RValue_Release(&value);
        return number;
    });
    e[98] = Entry([](const RValue* v) -> int32_t {
        // -1 tells a value that is no array from an empty array, which gives 0.
        return KindOf(v) == VALUE_ARRAY && v->pRefArray ? v->pRefArray->length : -1;
    });
    e[94] = Entry([](RValue* out, const char* extension, const char* option) {
        Extension_GetOptionValue(Extension_GetIndex(extension), option, out);
    });
    FillModuleEntries(e);
    return r;
}

// Filled by a run-time initialiser, normally before main, so whatever MakeInterface calls
// directly, such as Async_IdCounter, must work that early. The lambdas run later, when a library
// calls them.
const ZBRunnerInterface s_interface = MakeInterface();

// Takes the place of the null first-pass reader that the data file code puts in for EXTN.
// Form_ResetChunkLoaders clears the tables and puts that null back, so this has to run again after
// a reset.
void ExtensionsModule_Readers() { Form_RegisterFirstPassLoader("EXTN", Extension_LoadChunk); }

// Reads the launch switches at the moment it is called, so they must be set before. Both are
// passed on as they stand then; a later change to them has no effect through here.
void ExtensionsModule_Functions()
{
    DLL_SetCallsOff(g_RunState.launch.extensionCallsOff);
    Extension_RegisterBuiltins(!g_RunState.launch.storeMode);
}

// The size goes along so that the receiver can tell how far the table reaches. The address stays
// valid because the table is a static constant.
void ExtensionsModule_Hooks() { Extension_SetRunnerInterface(&s_interface, sizeof s_interface); }

}  // namespace

const ZBRunnerInterface& Run_ExtensionInterface() { return s_interface; }

namespace {

// Keeps a script exception thrown in an extension's initialise or finalise function from leaving
// the runner's start-up or shutdown: it is handled as unhandled and its result becomes the exit
// code. False can therefore mean that the pass failed or that it threw; g_ExitCode is set here in
// the second case alone. Exceptions of other types pass through.
bool ExtRunGuarded(bool (*pass)())
{
    try {
        return pass();
    } catch (const ZBTXSException& e) {
        g_ExitCode = Exception_HandleUnhandled(&e.m_value);
        return false;
    }
}

}  // namespace

bool Run_ExtensionsInitialise() { return ExtRunGuarded(Extension_Initialize); }

bool Run_ExtensionsFinalise() { return ExtRunGuarded(Extension_CallFinalFunctions); }

// The extension tables are reset while the libraries are still there, and the libraries after
// them. The module's reset field covers the first step alone.
void Run_ExtensionsShutdown()
{
    Extension_Reset();
    DLL_Reset();
}

// Runs the ini file's entries in list order and does not look at any result. The strings belong to
// the options and are lent for the length of the call.
void Run_ExtensionsPreGraphics()
{
    for (const IniStartupOptions::PreGraphicsInit& p : Options_IniStartup().preGraphicsInit)
        DLL_PreGraphicsInitialise(p.files.c_str(), "PreGraphicsInitialisation", p.argument.c_str());
}

// A const at namespace scope is private to its source file by default; this declaration first
// gives it external linkage, so that other code can name the record.
extern const ModuleRecord g_ExtensionsModule;
// constinit makes the compiler refuse a run-time initialiser, so the record is complete before any
// dynamic initialisation and can be read at that stage whatever the order. It holds plain function
// pointers, which fits that rule.
constinit const ModuleRecord g_ExtensionsModule = {
    .name = "extensions",
    .reset = Extension_Reset,
    .chunkReaders = ExtensionsModule_Readers,
    .attachFunctions = ExtensionsModule_Functions,
    .wireHooks = ExtensionsModule_Hooks,
};
