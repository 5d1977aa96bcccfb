// Fuzz target: any built-in of the table called as game code calls it, with
// arguments a game could pass by mistake, in a game the runner plays
// headless. The input is a list of calls, each: two bytes picking the row,
// a byte for the argument count (0 to 7), then one byte an argument picking
// it from a palette of numbers (extremes, NaN, ids of a few kinds), texts
// (empty, long, paths, JSON), undefined, booleans, an array, a struct, or
// the result of an earlier call of the input. A call ends with its result
// or a raised script error; a frame then runs. Rows that end or change the
// game, wait for a person, run commands, reach the network, load native code,
// move the window or remove files are replaced by a body that does nothing,
// so that calls through callbacks and methods reach them neither. With
// FUZZ_BUILTINS_TRACE set, each call's row and argument bytes go to stderr;
// with FUZZ_BUILTINS_CHECK set, the rooms' and the types' instance lists are
// checked after every call, so that a call that leaves them inconsistent
// stops the input there rather than crashing a later one; with
// FUZZ_BUILTINS_HISTORY naming a folder, the inputs that led to a broken list
// or to a sanitizer's report are kept there; with FUZZ_BUILTINS_COLLECT set, a
// full collection runs after every call (the input's results its only extra
// roots), so that a call that leaves a value the collector cannot reach is
// found at that call; set to "step", one step of the automatic collection
// with no time budget runs instead, so that calls change values between the
// steps of one collection (what the write barrier must follow).
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

// The sanitizers' hook for a report that ends the process.
#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_SANITIZED 1
#endif
#endif
#ifndef FUZZ_SANITIZED
#define FUZZ_SANITIZED 0
#endif
#if FUZZ_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

#include "FuzzGame.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_Room.h"

namespace {

constexpr int32_t kMaxCalls = 24, kMaxArgs = 7, kResults = 4;

// Rows no input may run: they end or restart the process or the game, wait
// for a person or a dialog, run programs or native code, open the network or
// files outside the game's folders, or stop in a debugger.
constexpr const char* kRefusedPrefixes[] = {
    "game_end",      "game_restart",   "execute_shell", "url_open",        "show_message",  "show_question",
    "show_error",    "get_string",     "get_integer",   "get_open_filename", "get_save_filename", "get_login",
    "network_",      "http_",          "external_",     "extension_",      "debug_break",   "exception_unhandled",
    "environment_set", "clickable_",   "window_",       "display_set",     "os_request",    "directory_destroy",
    "file_delete",   "file_rename",    "file_copy",     "game_save",       "game_load",     "shop_",
    "iap_",          "achievement_",   "steam_",        "gif_save",        "screen_save",   "rollback_",
    "game_change",
};

void Nothing(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitUndefined(&result); }

// part_type_step naming the type itself as its spawn is accepted, and the
// type's first update then raises a run-time error, which outside any script
// ends the game as the particle system gives it: that one call does nothing.
TBuiltinFunction s_partTypeStep = nullptr;

bool PlainNumber(const RValue* v)
{
    const uint32_t k = KindOf(v);
    return k == VALUE_NUMBER || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_REF;
}

void PartTypeStepNotItself(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (argc >= 3 && PlainNumber(&args[0]) && PlainNumber(&args[2]) &&
        RValue_AsReal(&args[0]) == RValue_AsReal(&args[2])) {
        RValue_InitUndefined(&result);
        return;
    }
    s_partTypeStep(result, self, other, argc, args);
}

// A time source's callback runs in a later frame, outside the call: a
// built-in named there (by its number or through a method) raises for the
// arguments it was not given, which outside any script ends the game. Any
// callable callback is swapped for a refused row (whose body does nothing),
// so the source still runs.
struct DeferredCallback {
    const char* name;
    int32_t callbackArg;
    TBuiltinFunction fn;
};
DeferredCallback s_deferred[] = {
    {"call_later", 2, nullptr}, {"time_source_create", 3, nullptr}, {"time_source_reconfigure", 3, nullptr}};
int32_t s_quietRow = -1;

template <int K>
void QuietCallback(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    const DeferredCallback& d = s_deferred[K];
    RValue* callback = d.callbackArg < argc ? &args[d.callbackArg] : nullptr;
    if (callback && RValue_IsCallable(callback)) {
        RValue_Release(callback);
        RValue_InitReal(callback, s_quietRow);
    }
    d.fn(result, self, other, argc, args);
}
constexpr TBuiltinFunction kQuietCallbacks[] = {QuietCallback<0>, QuietCallback<1>, QuietCallback<2>};
static_assert(sizeof kQuietCallbacks / sizeof kQuietCallbacks[0] == sizeof s_deferred / sizeof s_deferred[0]);

bool Refused(const char* name)
{
    for (const char* p : kRefusedPrefixes)
        if (strncmp(name, p, strlen(p)) == 0) return true;
    return false;
}

// The palette: numbers, texts and the other kinds.
const double kNumbers[] = {0,
                           1,
                           -1,
                           2,
                           3,
                           0.5,
                           -0.5,
                           255,
                           65536,
                           1e9,
                           -1e9,
                           2147483648.0,
                           -2147483649.0,
                           9007199254740993.0,
                           1e300,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           100000,
                           100001,
                           500000,
                           kFuzzGameFirstId,
                           kFuzzGameFirstId + 1,
                           kFuzzGameFirstId + 2,
                           kFuzzGameFirstId + 3,
                           16,
                           64,
                           1000,
                           4,
                           5,
                           6,
                           7};
constexpr int32_t kNumberCount = sizeof kNumbers / sizeof kNumbers[0];
// Palette bytes of the extremes the seeds pass.
constexpr uint8_t kHuge = 14, kNaN = 15, kInf = 16, kMinusInf = 17;

const char* const kTexts[] = {"",
                              "a",
                              "x.txt",
                              "sub/x.txt",
                              "../x.txt",
                              "obj_ship",
                              "room_first",
                              "{\"a\":[1,2,{\"b\":null}]}",
                              "[1,2,3]",
                              "%s%s%n%d",
                              "\xff\xfe\xc3",
                              "1e400",
                              "hp",
                              "x",
                              "#ff00ff",
                              "a,b;c\n\"d\""};
constexpr int32_t kTextCount = sizeof kTexts / sizeof kTexts[0];

// The argument a byte picks; results holds the input's earlier results.
void MakeArg(uint8_t pick, const RValue* results, RValue* out)
{
    RValue_InitUndefined(out);
    if (pick < kNumberCount) {
        RValue_InitReal(out, kNumbers[pick]);
        return;
    }
    pick = static_cast<uint8_t>(pick - kNumberCount);
    if (pick < kTextCount) {
        RValue_InitString(out, kTexts[pick]);
        return;
    }
    pick = static_cast<uint8_t>(pick - kTextCount);
    switch (pick % 10) {
    case 0: break;  // undefined
    case 1: RValue_InitBool(out, true); break;
    case 2: RValue_InitInt64(out, INT64_MIN); break;
    case 3: {
        RValue_InitArray(out);
        for (int32_t k = 0; k < 3; ++k) {
            RValue v;
            RValue_InitReal(&v, k);
            Array_SetValue(out, &v, nullptr, k);
        }
        break;
    }
    case 4: RValue_SetNewStruct(out)->AddReal("a", 1, PROP_DEFAULT); break;
    case 5: RValue_InitString(out, std::string(300, 'w').c_str()); break;
    case 6: RValue_InitArray(out); break;
    default: RValue_CopyConstruct(out, &results[pick % kResults]); break;
    }
}

// The inputs this process ran, kept with FUZZ_BUILTINS_HISTORY set: the
// game lives on from one input to the next, so that a fault often needs the
// earlier ones to show again (run them in order in one process).
std::vector<std::vector<uint8_t>> s_history;

void WriteFile(const std::string& path, const void* bytes, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    fwrite(bytes, 1, size, f);
    fclose(f);
}

// With FUZZ_BUILTINS_HISTORY naming a folder, the process's inputs (numbered
// in order) and the reason go into a folder of it named by the process id.
void KeepHistory(const char* why)
{
    const char* folder = getenv("FUZZ_BUILTINS_HISTORY");
    if (folder == nullptr) return;
    const std::string d = std::string(folder) + "/" + std::to_string(getpid());
    std::error_code ec;
    std::filesystem::create_directories(d, ec);
    for (size_t k = 0; k < s_history.size(); ++k) {
        char name[32];
        snprintf(name, sizeof name, "/%08zu", k);
        WriteFile(d + name, s_history[k].data(), s_history[k].size());
    }
    WriteFile(d + "/why", why, strlen(why));
}

// A sanitizer's report ends the process too: the inputs that led to it are
// kept the same way (its log says what it found).
void KeepHistoryOnReport() { KeepHistory("a sanitizer's report: see its log\n"); }

void Start()
{
#if FUZZ_SANITIZED
    static const bool watched = [] {
        if (getenv("FUZZ_BUILTINS_HISTORY")) __sanitizer_set_death_callback(KeepHistoryOnReport);
        return true;
    }();
    (void)watched;
#endif
    FuzzGame_Start();
    static bool replaced = false;
    if (replaced) return;
    replaced = true;
    for (int32_t row = 0; row < g_BuiltinFunctionCount; ++row) {
        if (Refused(g_BuiltinFunctions[row].name)) {
            g_BuiltinFunctions[row].fn = Nothing;
            if (s_quietRow < 0) s_quietRow = row;
        }
        for (size_t k = 0; k < sizeof s_deferred / sizeof s_deferred[0]; ++k)
            if (strcmp(g_BuiltinFunctions[row].name, s_deferred[k].name) == 0) {
                s_deferred[k].fn = g_BuiltinFunctions[row].fn;
                g_BuiltinFunctions[row].fn = kQuietCallbacks[k];
            }
        if (strcmp(g_BuiltinFunctions[row].name, "part_type_step") == 0) {
            s_partTypeStep = g_BuiltinFunctions[row].fn;
            g_BuiltinFunctions[row].fn = PartTypeStepNotItself;
        }
    }
}

// Says what is wrong and stops.
[[noreturn]] void Inconsistent(const char* after, const char* what, const CInstance* i)
{
    char line[256];
    snprintf(line, sizeof line, "after %s: %s (instance %p id %d)\n", after, what, static_cast<const void*>(i),
             i ? i->m_id : -1);
    KeepHistory(line);
    fputs(line, stderr);
    abort();
}

// Every instance a room lists is listed once in all the rooms; the running
// room's are the ones the id map finds (so no two share an id), with the list
// flag matching the list; a type lists only active instances of the running
// room, each once, and lists every one of them that is of that type and
// neither going nor changing type; the running room's layers and the batch
// lists name listed instances.
void CheckLists(const char* after)
{
    std::unordered_set<const CInstance*> active, all;
    std::vector<CRoom*> rooms = Run_RoomSlots();
    if (std::find(rooms.begin(), rooms.end(), g_RunRoom) == rooms.end()) rooms.push_back(g_RunRoom);
    for (CRoom* room : rooms) {
        if (room == nullptr) continue;
        const bool running = room == g_RunRoom;
        for (int32_t side = 0; side < 2; ++side) {
            const RoomInstanceList& list = side == 0 ? room->m_active : room->m_inactive;
            int32_t count = 0;
            for (const CInstance* i = list.first; i; i = i->m_roomNext) {
                if (!all.insert(i).second) Inconsistent(after, "listed twice by the rooms", i);
                if (++count > list.count) Inconsistent(after, "a room list longer than its count", i);
                const bool flagged = (i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) != 0;
                if (flagged != (side == 1)) Inconsistent(after, "list flag differs from the list", i);
                const bool found = Instance_FindById(i->m_id) == i;
                if (running && !found) Inconsistent(after, "running room's instance not found by id", i);
                if (!running && found) Inconsistent(after, "left room's instance found by id", i);
                if (running && side == 0) active.insert(i);
            }
            if (count != list.count) Inconsistent(after, "a room list shorter than its count", nullptr);
        }
    }
    for (int32_t t = 0; t < g_ObjectCount; ++t) {
        const CObjectType* type = Object_FindByIndex(t);
        if (type == nullptr) continue;
        for (const SLinkedList<CInstance*>* list : {&type->m_instances, &type->m_instancesRecursive}) {
            std::unordered_set<const CInstance*> seen;
            for (auto* n = list->First(); n; n = n->next) {
                if (!active.count(n->item)) Inconsistent(after, "a type lists an instance not active", n->item);
                if (!seen.insert(n->item).second) Inconsistent(after, "a type lists an instance twice", n->item);
            }
        }
    }
    for (const CInstance* i : active) {
        constexpr uint32_t kOffTypeLists = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_PENDING |
                                           INSTANCE_OBJECT_CHANGED;
        if (i->m_pObject == nullptr || (i->m_instanceFlags & kOffTypeLists)) continue;
        if (!i->m_pObject->m_instances.Contains(const_cast<CInstance*>(i)))
            Inconsistent(after, "an active instance its type does not list", i);
    }
    if (g_RunRoom)
        for (const CLayer* l = g_RunRoom->m_layers.first; l; l = l->m_next)
            for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
                if (e->m_type != eLayerElementType_Instance) continue;
                const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->m_instance;
                if (i && !all.count(i)) Inconsistent(after, "a layer holds an instance no room lists", i);
            }
    for (const List<CInstance*>* batch : {&g_ActivationChangeList, &g_ObjectChangeList})
        for (CInstance* i : *batch)
            if (!all.count(i)) Inconsistent(after, "a batch list names an instance no room lists", i);
}

// The input's results (the last call's among them) while a collection runs
// after a call: game code would hold them on its stack.
const RValue* s_heldResults = nullptr;
int32_t s_heldCount = 0;
void (*s_nextStepRoots)() = nullptr;

void RootHeld(const RValue& v)
{
    if (KindOf(&v) == VALUE_STRUCT && v.pObj) GC_AddStepRoot(v.pObj);
    if (KindOf(&v) == VALUE_ARRAY && v.pRefArray && v.pRefArray->thing)
        GC_AddStepRoot(v.pRefArray->thing);
}

void RootHeldResults()
{
    if (s_nextStepRoots) s_nextStepRoots();
    for (int32_t k = 0; k < s_heldCount; ++k) RootHeld(s_heldResults[k]);
}

void CollectAfterCall(const RValue* results, int32_t count)
{
    static const bool installed = [] {
        s_nextStepRoots = g_GCStepRootsHook;
        g_GCStepRootsHook = RootHeldResults;
        return true;
    }();
    (void)installed;
    static const bool step = strcmp(getenv("FUZZ_BUILTINS_COLLECT"), "step") == 0;
    s_heldResults = results;
    s_heldCount = count;
    const int64_t budget = GC_GetTargetFrameTime();
    // A script error a dispose method raises comes out of the collection, and
    // ends there as a call's does.
    try {
        if (step) {
            GC_SetTargetFrameTime(0);
            GC_CollectGenerations(-1);
        } else {
            GC_Collect();
        }
    } catch (const ZBTXSException&) {
    }
    GC_SetTargetFrameTime(budget);
    s_heldResults = nullptr;
    s_heldCount = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Start();
    static const bool keep = getenv("FUZZ_BUILTINS_HISTORY") != nullptr;
    static const bool check = getenv("FUZZ_BUILTINS_CHECK") != nullptr;
    static const bool collect = getenv("FUZZ_BUILTINS_COLLECT") != nullptr;
    if (keep) s_history.emplace_back(data, data + size);
    RValue results[kResults];
    for (RValue& r : results) RValue_InitUndefined(&r);
    size_t at = 0;
    for (int32_t call = 0; call < kMaxCalls && at + 3 <= size; ++call) {
        const int32_t row = (data[at] | data[at + 1] << 8) % g_BuiltinFunctionCount;
        const int32_t argc = data[at + 2] % (kMaxArgs + 1);
        at += 3;
        RValue args[kMaxArgs];
        RValue* pointers[kMaxArgs];
        uint8_t picks[kMaxArgs];
        for (int32_t k = 0; k < argc; ++k) {
            picks[k] = at < size ? data[at] : 0;
            MakeArg(picks[k], results, &args[k]);
            pointers[k] = &args[k];
            ++at;
        }
        // FUZZ_BUILTINS_TRACE set: each call's row and argument bytes on stderr.
        static const bool trace = getenv("FUZZ_BUILTINS_TRACE") != nullptr;
        if (trace) {
            fprintf(stderr, "call %s", g_BuiltinFunctions[row].name);
            for (int32_t k = 0; k < argc; ++k) fprintf(stderr, " %u", static_cast<unsigned>(picks[k]));
            fprintf(stderr, "\n");
        }
        CInstance* self = Instance_FindById(kFuzzGameFirstId);
        RValue out;
        RValue_InitUndefined(&out);
        try {
            Builtin_Call(self, self, out, argc, row, pointers);
        } catch (const ZBTXSException&) {
        }
        if (check) CheckLists(g_BuiltinFunctions[row].name);
        for (int32_t k = 0; k < argc; ++k) RValue_Release(&args[k]);
        RValue_Release(&results[call % kResults]);
        results[call % kResults] = out;
        if (collect) CollectAfterCall(results, kResults);
    }
    for (RValue& r : results) RValue_Release(&r);
    FuzzGame_Step();
    if (check) CheckLists("the frame");
    Fuzz_EndInput();
    return 0;
}

// One seed a row: the row with no argument, then with a number, a text and
// undefined, then with two numbers and a text.
std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    Start();
    std::vector<std::vector<uint8_t>> seeds;
    for (int32_t row = 0; row < g_BuiltinFunctionCount; ++row) {
        const uint8_t lo = static_cast<uint8_t>(row), hi = static_cast<uint8_t>(row >> 8);
        seeds.push_back({lo, hi, 0, lo, hi, 1, 2, lo, hi, 1, kNumberCount + 2, lo, hi, 1, kNumberCount + kTextCount,
                         lo, hi, 3, 1, 3, kNumberCount, lo, hi, 4, kNaN, kNaN, kNaN, kNaN, lo, hi, 4, kHuge, kInf,
                         kMinusInf, kHuge});
    }
    return seeds;
}
