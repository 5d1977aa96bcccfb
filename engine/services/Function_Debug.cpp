// The "Misc.." area's debug-output and collector built-ins.
#include "services/Function_Debug.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/VM_Exec.h"
#include "core/GC.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/ValueText.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "library/Buffer_Manager.h"
#include "library/DsGrid.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsQueue.h"
#include "library/Function_String.h"
#include "objects/MotionPlanning.h"
#include "objects/Path.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "sys/SysText.h"

// Prints script values as debug text, passes collector settings and statistics between scripts and
// the GC, and runs named debug commands that flip process-wide switches or report counts and
// memory use. Message built-ins turn their arguments into one text, filling placeholders where
// there are values for them, and hand it to DebugMessage_Print, which cuts it for the console and
// then echoes it whole. debug_event looks its command up in a word table and puts what it finds
// into the struct it returns. The built-ins can be called by scripts once Debug_RegisterBuiltins
// has attached the row table.
bool g_DebugBreakOnError = false;

namespace {

// The debugger echo of a text, verbatim, when the data asks for it.
void Misc_DebugEcho(const char* text)
{
    // The hook may be unset, so it is tested before the header flag and before the call.
    if (g_pDebugEchoHook && g_GameHeader.debuggerMessages) g_pDebugEchoHook(1, text);
}

// A debug text of at most this many bytes is one line; a longer one goes in
// pieces of at most kDebugPieceMost bytes and the rest with the line break.
constexpr size_t kDebugLineMost = 1024;
// The last piece is never empty: a cut takes at most 1,023 bytes and happens only while more than
// that remain. A plain ASCII text of 1,025 bytes goes out as 1,023 and then 2 with the line break,
// while one of 1,024 is still a single line.
constexpr size_t kDebugPieceMost = 1023;

// The text of any value as show_debug_message prints it.
std::string Misc_ValueText(const RValue* value)
{
    // A string is returned directly, not through RValue_Text and its 256 argument. A null text
    // becomes an empty one, because std::string cannot be built from a null pointer.
    if (KindOf(value) == VALUE_STRING) {
        const char* text = RValue_GetText(value);
        return text ? text : "";
    }
    return RValue_Text(value, 256);
}

// Fills {0} .. {n-1} of format with the texts of the values into text. A
// filled text no string can hold is reported, counted before it is made (a
// few placeholders of a long value would ask for more memory than there is).
bool Misc_FillPlaceholders(std::string& text, const char* format, RValue* values, int32_t count)
{
    // Each text is copied into its own string, so reading a later value cannot disturb an earlier
    // text.
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) texts.emplace_back(ZBGetString(values, i));
    // The pointers are taken only once all the strings are in place. A pointer taken while texts
    // could still grow might dangle, since moving a short std::string moves its characters too.
    std::vector<const char*> pointers;
    for (const std::string& t : texts) pointers.push_back(t.c_str());
    const uint64_t bytes = String_FormatLength(format, pointers.data(), count);
    // A text of exactly STRING_MOST_BYTES still passes. On failure the caller's text is left
    // untouched and the caller prints nothing.
    if (bytes > static_cast<uint64_t>(STRING_MOST_BYTES)) {
        Error_Report("%s :: a text of %llu bytes is more than a string can hold",
                     g_CurrentBuiltin ? g_CurrentBuiltin->name : "show_debug_message", (unsigned long long)bytes);
        return false;
    }
    text = String_FormatArgs(format, pointers.data(), count);
    return true;
}

// Only a string followed by more values is treated as a format. A lone "{0}" is printed with its
// braces, and a first argument that is not a string is printed by itself, the later ones being
// ignored.
void F_ShowDebugMessage(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        ErrorConsole_Output("show_debug_message :: no value given\n");
        return;
    }
    if (KindOf(&args[0]) == VALUE_STRING && argc > 1) {
        const char* format = RValue_GetText(&args[0]);
        std::string text;
        if (Misc_FillPlaceholders(text, format ? format : "", args + 1, argc - 1)) DebugMessage_Print(text.c_str());
        return;
    }
    DebugMessage_Print(Misc_ValueText(&args[0]).c_str());
}

// Works as show_debug_message with a format does, but takes the values from an array; an empty
// array still goes through the placeholder step, with a count of 0.
void F_ShowDebugMessageExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (KindOf(&args[0]) != VALUE_STRING) {
        Error_Report("string_build_ext :: argument 0 is not a string");
        return;
    }
    if (KindOf(&args[1]) != VALUE_ARRAY) {
        Error_Report("string_build_ext :: argument 1 is not an array");
        return;
    }
    // The elements are copied first: a struct's toString, run to make its
    // text, may resize the array and move its items.
    RefArray* values = args[1].pRefArray;
    const int32_t n = Array_Length(values);
    std::vector<RValue> copies(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) RValue_CopyConstruct(&copies[static_cast<size_t>(i)], Array_ItemPtr(values, i));
    // Releases the copied values on every way out of the function. It is declared after the vector
    // it refers to, so it is destroyed first, while the elements still exist.
    struct Release {
        std::vector<RValue>& values;
        ~Release()
        {
            for (RValue& v : values) RValue_Release(&v);
        }
    } release{copies};
    const char* format = RValue_GetText(&args[0]);
    std::string text;
    if (Misc_FillPlaceholders(text, format ? format : "", copies.data(), n)) DebugMessage_Print(text.c_str());
}

void F_GcCollect(RValue&, CInstance*, CInstance*, int32_t, RValue*) { GC_RequestCollection(); }
void F_GcEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { GC_SetAutomatic(ZBGetBool(args, 0)); }
void F_GcIsEnabled(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, GC_IsAutomatic() ? 1 : 0);
}
void F_GcTargetFrameTime(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int64_t us = ZBGetInt64(args, 0);
    // A negative time is held at 0, so -5 sets 0.
    GC_SetTargetFrameTime(us < 0 ? 0 : us);
}
void F_GcGetTargetFrameTime(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitInt64(&result, GC_GetTargetFrameTime());
}

void F_GcGetStats(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    // Zeroed first, so a field GC_GetStats does not fill reads as 0.
    GCStats stats{};
    GC_GetStats(&stats);
    ZBObjectBase* s = RValue_SetNewStruct(&result);
    s->AddReal("objects_touched", stats.objectsTouched, PROP_DEFAULT);
    s->AddReal("objects_collected", stats.objectsCollected, PROP_DEFAULT);
    s->AddReal("traversal_time", static_cast<double>(stats.traversalTime), PROP_DEFAULT);
    s->AddReal("collection_time", static_cast<double>(stats.collectionTime), PROP_DEFAULT);
    s->AddReal("gc_frame", stats.gcFrame, PROP_DEFAULT);
    s->AddReal("generation_collected", stats.generationCollected, PROP_DEFAULT);
    s->AddReal("num_generations", GC_GENERATION_COUNT, PROP_DEFAULT);
    RValue counts;
    RValue_InitArray(&counts);
    // The array index is the generation number. Filling runs from the highest index down, so no
    // later write reaches past the first one.
    for (int32_t g = GC_GENERATION_COUNT - 1; g >= 0; --g) {
        RValue n;
        RValue_InitReal(&n, stats.objectsInGeneration[g]);
        Array_SetValueDirect(&counts, &n, nullptr, g);
    }
    s->AddRValue("num_objects_in_generation", &counts, PROP_DEFAULT);
    // The local array value is released by hand once the struct has been given it; without this
    // its reference would leak.
    RValue_Release(&counts);
}

// ---- debug_event ----

void Misc_DumpMember(void* user, const char* name, int64_t value)
{
    // The user pointer is the result struct that debug_event passes to DumpMemory, so each
    // reported member lands in what the script gets back.
    static_cast<ZBObjectBase*>(user)->AddInt64(name, value, PROP_DEFAULT);
}

// One pool's three members; returns the live count.
int32_t Misc_AddPoolCounts(ZBObjectBase* s, const char* prefix, ResourceCountFn count)
{
    // These stand when there is no counter: the members then read count 0, highest index -1 and
    // allocated size 0.
    int32_t last = -1, allocated = 0;
    const int32_t live = count ? count(&last, &allocated) : 0;
    if (!count) last = -1;
    // The prefix "list" gives listCount, listMaxIndex and listArrayAllocatedSize.
    std::string name(prefix);
    s->AddReal((name + "Count").c_str(), live, PROP_DEFAULT);
    s->AddReal((name + "MaxIndex").c_str(), last, PROP_DEFAULT);
    s->AddReal((name + "ArrayAllocatedSize").c_str(), allocated, PROP_DEFAULT);
    return live;
}

// Adds one member under the full name given; a counter that is not set reads as 0.
int32_t Misc_AddSingleCount(ZBObjectBase* s, const char* name, int32_t (*count)())
{
    const int32_t n = count ? count() : 0;
    s->AddReal(name, n, PROP_DEFAULT);
    return n;
}

// Gives the path count the argument-free int32_t signature Misc_AddSingleCount takes.
int32_t Misc_CountPaths() { return Path_CountUsed(); }

// The struct members are added whether quiet or not; quiet only holds back the console lines.
void Misc_ResourceCounts(ZBObjectBase* s, bool quiet)
{
    const ResourceCountHooks& h = g_ResourceCountHooks;
    // Slot i is printed with kLines[i], so a new count needs the same place in both arrays, and
    // both sizes and the loop bound must grow with it.
    int32_t n[19];
    n[0] = Misc_AddPoolCounts(s, "list", DsList_CountInUse);
    n[1] = Misc_AddPoolCounts(s, "map", DsMap_CountInUse);
    n[2] = Misc_AddPoolCounts(s, "queue", DsQueue_CountInUse);
    n[3] = Misc_AddPoolCounts(s, "grid", DsGrid_CountInUse);
    n[4] = Misc_AddPoolCounts(s, "priority", DsPriority_CountInUse);
    n[5] = Misc_AddPoolCounts(s, "stack", DsStack_CountInUse);
    n[6] = Misc_AddPoolCounts(s, "mpGrid", MotionGrid_Count);
    n[7] = Misc_AddPoolCounts(s, "buffer", Buffer_CountInUse);
    n[8] = Misc_AddSingleCount(s, "surfaceCount", h.surfaces);
    n[9] = Misc_AddPoolCounts(s, "audioEmitter", h.audioEmitters);
    n[10] = Misc_AddPoolCounts(s, "partSystem", h.particleSystems);
    n[11] = Misc_AddSingleCount(s, "partEmitterCount", h.particleEmitters);
    n[12] = Misc_AddPoolCounts(s, "partType", h.particleTypes);
    n[13] = Misc_AddSingleCount(s, "timeSourceCount", h.timeSources);
    n[14] = Misc_AddSingleCount(s, "spriteCount", h.sprites);
    n[15] = Misc_AddSingleCount(s, "pathCount", Misc_CountPaths);
    n[16] = Misc_AddSingleCount(s, "fontCount", h.fonts);
    n[17] = Misc_AddSingleCount(s, "roomCount", h.rooms);
    n[18] = Misc_AddSingleCount(s, "timelineCount", h.timelines);
    if (!quiet) {
        static const char* const kLines[19] = {
            "DS Lists: %d\n",          "DS Maps: %d\n",           "DS Queues: %d\n",      "DS Grids: %d\n",
            "DS Priority: %d\n",       "DS Stacks: %d\n",         "MP Grids: %d\n",       "Buffers: %d\n",
            "Surfaces: %d\n",          "Audio Emitters: %d\n",    "Particle Systems: %d\n",
            "Particle Emitters: %d\n", "Particle Types: %d\n",    "Time Sources: %d\n",   "Sprites: %d\n",
            "Paths: %d\n",             "Fonts: %d\n",             "Rooms: %d\n",          "Timelines: %d\n"};
        ErrorConsole_Output("Resource Counts\n");
        for (int32_t i = 0; i < 19; ++i) g_pErrorConsole->Output(kLines[i], n[i]);
    }
    // With no running room the struct has no instanceCount member at all, rather than a 0.
    if (g_RunRoom) {
        s->AddReal("instanceCount", g_RunRoom->m_active.count, PROP_DEFAULT);
        if (!quiet) ErrorConsole_Output("Instances: %d\n", g_RunRoom->m_active.count);
    }
}

// Private (unshared, written) bytes of the process from /proc/self/smaps_rollup.
int64_t Misc_ProcessPrivateBytes()
{
    FILE* f = fopen("/proc/self/smaps_rollup", "r");
    if (!f) return -1;
    char line[256];
    int64_t total = 0;
    bool found = false;
    while (fgets(line, sizeof line, f)) {
        long long kb = 0;
        // Lines with another label match neither pattern and are skipped. The two kinds are added
        // up: 12 kB clean and 300 kB dirty give 312 * 1024 = 319,488 bytes.
        if (sscanf(line, "Private_Clean: %lld kB", &kb) == 1 || sscanf(line, "Private_Dirty: %lld kB", &kb) == 1) {
            total += kb * 1024;
            found = true;
        }
    }
    fclose(f);
    // Tells a true total of 0 from a file that held neither line, which gives -1 like a file that
    // cannot be opened.
    return found ? total : -1;
}

enum MiscDebugCommand {
    DEBUG_CMD_DUMP_MEMORY,
    DEBUG_CMD_CRASH_NOW,
    DEBUG_CMD_GG_CALLBACK,
    DEBUG_CMD_VM_TRACE_ON,
    DEBUG_CMD_VM_TRACE_OFF,
    DEBUG_CMD_BAD_REFS_IGNORE,
    DEBUG_CMD_BAD_REFS_CRASH,
    DEBUG_CMD_MT_GC_ON,
    DEBUG_CMD_MT_GC_OFF,
    DEBUG_CMD_OUTPUT_DEBUG_ON,
    DEBUG_CMD_OUTPUT_DEBUG_OFF,
    DEBUG_CMD_BREAK_ON_ERROR,
    DEBUG_CMD_RESOURCE_COUNTS,
    DEBUG_CMD_GET_USED_MEM,
};

struct MiscCommandWord {
    const char* word;
    size_t length;  // a command matches when it begins with this many characters of the word
    MiscDebugCommand command;
};

// No entry's compared characters begin another's, so at most one entry matches and the order is
// free. A new word must keep this: MultithreadGCOn and MultithreadGCOff first differ at character
// 15, so a shorter length would confuse them.
const MiscCommandWord kMiscCommandWords[] = {
    {"DumpMemory", 6, DEBUG_CMD_DUMP_MEMORY},          {"CrashNow", 8, DEBUG_CMD_CRASH_NOW},
    {"gg_callback", 11, DEBUG_CMD_GG_CALLBACK},        {"VMTraceOn", 9, DEBUG_CMD_VM_TRACE_ON},
    {"VMTraceOff", 10, DEBUG_CMD_VM_TRACE_OFF},        {"VMBadRefsIgnore", 15, DEBUG_CMD_BAD_REFS_IGNORE},
    {"VMBadRefsCrash", 14, DEBUG_CMD_BAD_REFS_CRASH},  {"MultithreadGCOn", 15, DEBUG_CMD_MT_GC_ON},
    {"MultithreadGCOff", 15, DEBUG_CMD_MT_GC_OFF},     {"OutputDebugOn", 13, DEBUG_CMD_OUTPUT_DEBUG_ON},
    {"OutputDebugOff", 14, DEBUG_CMD_OUTPUT_DEBUG_OFF}, {"BreakOnError", 12, DEBUG_CMD_BREAK_ON_ERROR},
    {"ResourceCounts", 14, DEBUG_CMD_RESOURCE_COUNTS}, {"GetUsedMem", 10, DEBUG_CMD_GET_USED_MEM},
};

// The struct is made before anything else, so the script gets one, possibly empty, even for a
// missing or unknown command.
void F_DebugEvent(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ZBObjectBase* s = RValue_SetNewStruct(&result);
    if (argc < 1) {
        ErrorConsole_Output("debug_event :: no command given\n");
        return;
    }
    const std::string command = ZBGetString(args, 0);
    MemoryManager::TraceEvent("EVNT %s", command.c_str());
    // The second argument counts only when there are exactly two; with three, quiet stays false.
    const bool quiet = argc == 2 && ZBGetBool(args, 1);
    for (const MiscCommandWord& w : kMiscCommandWords) {
        // The comparison is case-sensitive and ignores what follows the compared length: "DumpMe"
        // and "DumpMemoryNow" both match DumpMemory, "DumpM" does not.
        if (strncmp(command.c_str(), w.word, w.length) != 0) continue;
        switch (w.command) {
        case DEBUG_CMD_DUMP_MEMORY: MemoryManager::DumpMemory(Misc_DumpMember, s, quiet); break;
        case DEBUG_CMD_CRASH_NOW:  // recognised; a script cannot end the process abnormally
        case DEBUG_CMD_GG_CALLBACK: break;
        case DEBUG_CMD_VM_TRACE_ON: g_DebugVMTrace = true; break;
        case DEBUG_CMD_VM_TRACE_OFF: g_DebugVMTrace = false; break;
        case DEBUG_CMD_BAD_REFS_IGNORE: g_DebugIgnoreBadRefs = true; break;
        case DEBUG_CMD_BAD_REFS_CRASH: g_DebugIgnoreBadRefs = false; break;
        case DEBUG_CMD_MT_GC_ON: GC_SetThreadFreeRequested(true); break;
        case DEBUG_CMD_MT_GC_OFF: GC_SetThreadFreeRequested(false); break;
        case DEBUG_CMD_OUTPUT_DEBUG_ON: g_ConsoleSettings.outputDebugString = true; break;
        case DEBUG_CMD_OUTPUT_DEBUG_OFF: g_ConsoleSettings.outputDebugString = false; break;
        case DEBUG_CMD_BREAK_ON_ERROR: g_DebugBreakOnError = true; break;
        case DEBUG_CMD_RESOURCE_COUNTS: Misc_ResourceCounts(s, quiet); break;
        case DEBUG_CMD_GET_USED_MEM: {
            const int64_t bytes = Misc_ProcessPrivateBytes();
            if (bytes < 0) {
                // Failure is stored as the real -1, while a measured size is stored as a 64-bit
                // integer.
                RValue minusOne;
                RValue_InitReal(&minusOne, -1);
                s->AddRValue("usedMem", &minusOne, PROP_DEFAULT);
            } else {
                s->AddInt64("usedMem", bytes, PROP_DEFAULT);
            }
            break;
        }
        }
        // Leaves the word loop; the breaks inside the cases only leave the switch.
        break;
    }
    // Reached for unknown commands too, so they are echoed as well.
    Misc_DebugEcho(command.c_str());
}

// The number is the argument count. Rows with -1 take a varying count, and their bodies test argc
// themselves; the others index args without a test, so a body must not read past its row's count.
const BuiltinFunctionRow kDebugRows[] = {
    {"show_debug_message", F_ShowDebugMessage, -1},
    {"show_debug_message_ext", F_ShowDebugMessageExt, 2},
    {"debug_event", F_DebugEvent, -1},
    {"gc_collect", F_GcCollect, 0},
    {"gc_enable", F_GcEnable, 1},
    {"gc_is_enabled", F_GcIsEnabled, 0},
    {"gc_get_stats", F_GcGetStats, 0},
    {"gc_target_frame_time", F_GcTargetFrameTime, 1},
    // Entered with one argument, called with none: the count is not enforced.
    {"gc_get_target_frame_time", F_GcGetTargetFrameTime, 1, true},
};

}  // namespace

void DebugMessage_Print(const char* text)
{
    // A null text prints as an empty line.
    if (text == nullptr) text = "";
    size_t rest = strlen(text);
    if (rest <= kDebugLineMost) {
        ReleaseConsole_Output("%s\n", text);
    } else {
        const char* piece = text;
        while (rest > kDebugPieceMost) {
            // Cut before a character: a receiver may keep one piece and not the next.
            const size_t bytes = SysText_CutBeforeCharacter(piece, rest, kDebugPieceMost);
            // The piece is not zero-terminated at the cut, so the precision limits it. The text is
            // passed as an argument, never as the format, so percent signs in it print as they
            // are.
            ReleaseConsole_Output("%.*s", static_cast<int>(bytes), piece);
            piece += bytes;
            rest -= bytes;
        }
        ReleaseConsole_Output("%s\n", piece);
    }
    // The echo receives the whole text in one call, however many pieces the console got.
    Misc_DebugEcho(text);
}

void Debug_RegisterBuiltins() { Function_Attach(kDebugRows); }
