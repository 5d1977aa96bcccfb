// The debugger's view of the game's code: the game description of command 2
// (code entries, object types and their events, scripts, names, room and
// instance creation code, timelines), the breakpoints of command 9 with their
// conditions, stepping over the interpreter's frames (command 6) with the
// source lines of code entries from the debug side file, and debugger code:
// watches (command 10) and conditions, run by the interpreter under a guard.
// A code position travels as one u64: the code block's handle in the high
// word and a byte offset in the low word; a breakpoint is taken only at an
// instruction of a block handed out on the connection.
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "animation/TimeLine.h"
#include "core/Code_Call.h"
#include "core/Code_Entry.h"
#include "core/Code_Events.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Script.h"
#include "core/VM_Break.h"
#include "core/VM_Buffer.h"
#include "core/VM_Call.h"
#include "core/VM_Data.h"
#include "core/VM_Exec.h"
#include "core/Variable_Names.h"
#include "data/DebugSideFile.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkCode.h"
#include "debug/Debug_LinkLines.h"
#include "debug/Debug_LinkState.h"
#include "debug/Debug_LinkWire.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "objects/Object_Class.h"
#include "platform/Console.h"
#include "platform/Profiler.h"
#include "platform/Timing.h"

namespace {

bool ReadCondition(DebugReader& in, std::vector<uint8_t>& condition);
bool EvaluateCondition(const uint8_t* bytes, int32_t size, double* value);
void StopCheck(VMState* st);

constexpr uint32_t kTagVersion = 0x5645525Fu;  // "VER_"
constexpr uint32_t kTagCode = 0x434F4445u;     // "CODE"
constexpr uint32_t kTagObjects = 0x4F424A5Fu;  // "OBJ_"
constexpr uint32_t kTagScripts = 0x53435254u;  // "SCRT"
constexpr uint32_t kTagNames = 0x46554E43u;    // "FUNC"
constexpr uint32_t kTagRoomCode = 0x43434F44u;  // "CCOD"
constexpr uint32_t kTagTimelines = 0x544D4C4Eu;  // "TMLN"
constexpr int32_t kEventTypes = 15;
constexpr int32_t kNamedVariableBase = 100000;

// The live code entry of a code index that has bytecode.
CCode* CodeOfIndex(int32_t codeIndex)
{
    for (CCode* c = g_pFirstCode; c != nullptr; c = c->m_next)
        if (c->m_index == codeIndex && c->m_vmBuffer != nullptr) return c;
    return nullptr;
}

// Whether the game's entry of that index runs data-file bytecode (it has no
// compiled row).
bool HasBytecode(int32_t codeIndex)
{
    VMEntryCode bytecode;
    return Code_LinkRow(codeIndex, nullptr) == nullptr && g_VMDataHooks.entryCode != nullptr &&
           g_VMDataHooks.entryCode(codeIndex, &bytecode) && bytecode.length > 0;
}

// The block handle of a code index handed out in the description. Entries
// are made when they first run: one that has not is made here (not run), so
// that a breakpoint can be set in it before then.
uint64_t CodeHandle(int32_t codeIndex)
{
    if (codeIndex >= 0 && CodeOfIndex(codeIndex) == nullptr && HasBytecode(codeIndex)) Code_EntryOfIndex(codeIndex);
    return Debug_CodeBlockHandle(codeIndex);
}

// A code entry of that index (with or without bytecode).
const CCode* AnyCodeOfIndex(int32_t codeIndex)
{
    for (const CCode* c = g_pFirstCode; c != nullptr; c = c->m_next)
        if (c->m_index == codeIndex) return c;
    return nullptr;
}

// The name of a code entry of the game that has not been made yet: its
// compiled row's or its data-file record's. False when the game has no entry
// of that index (no row and no bytecode).
bool UnmadeCodeName(int32_t codeIndex, const char** name)
{
    *name = nullptr;
    if (codeIndex < 0 || codeIndex >= Code_GameEntryCount()) return false;
    if (const CompiledFunctionEntry* row = Code_LinkRow(codeIndex, nullptr)) {
        *name = row->name;
        return true;
    }
    VMEntryCode bytecode;
    if (g_VMDataHooks.entryCode == nullptr || !g_VMDataHooks.entryCode(codeIndex, &bytecode)) return false;
    *name = bytecode.name;
    return true;
}

// The name of the game's code entry of that index, made or not.
const char* CodeName(int32_t codeIndex)
{
    if (const CCode* c = AnyCodeOfIndex(codeIndex)) return c->m_name;
    const char* name = nullptr;
    UnmadeCodeName(codeIndex, &name);
    return name;
}

void WriteCodeRef(DebugWriter& out, int32_t codeIndex)
{
    out.U32(static_cast<uint32_t>(codeIndex));
    out.U64(CodeHandle(codeIndex));
}

void WriteObjectTypes(DebugWriter& out)
{
    const size_t countAt = out.bytes.size();
    out.U32(0);
    uint32_t types = 0;
    Object_ForEach([&](CObjectType* t) {
        ++types;
        out.U32(static_cast<uint32_t>(t->m_index));
        out.U32(static_cast<uint32_t>(t->m_flags));
        out.U32(static_cast<uint32_t>(t->m_spriteIndex));
        out.U32(static_cast<uint32_t>(t->m_maskIndex));
        out.U32(static_cast<uint32_t>(t->m_depth));
        out.U32(static_cast<uint32_t>(t->m_parentIndex));
        out.String(t->m_name);
        for (int32_t type = 0; type < kEventTypes; ++type) {
            const size_t eventsAt = out.bytes.size();
            out.U32(0);
            uint32_t events = 0;
            if (t->m_events.HasStorage()) {
                for (int32_t i = 0; i < t->m_events.Capacity(); ++i) {
                    const auto& e = t->m_events.ElementAt(i);
                    if (e.hash == 0 || e.value == nullptr || Event_KeyType(e.key) != type) continue;
                    out.U32(static_cast<uint32_t>(Event_KeySub(e.key)));
                    WriteCodeRef(out, e.value->m_codeIndex);
                    // Named also when compiled (no bytecode, so no block to break in)
                    // or not run yet.
                    out.String(CodeName(e.value->m_codeIndex));
                    ++events;
                }
            }
            out.PatchU32(eventsAt, events);
        }
    });
    out.PatchU32(countAt, types);
}

void WriteScripts(DebugWriter& out)
{
    const int32_t n = Script_GetCount();
    out.U32(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const CScript* s = Script_Get(i);
        const CCode* code = s ? s->GetCode() : nullptr;
        const auto* buffer = code ? static_cast<const VMBuffer*>(code->m_vmBuffer) : nullptr;
        if (buffer == nullptr) {
            out.U32(0xFFFFFFFFu);
        } else {
            const uint64_t start = CodeHandle(code->m_index);
            out.U32(static_cast<uint32_t>(code->m_index) & 0x7FFFFFFFu);
            out.U64(start);
            out.U64(start + static_cast<uint64_t>(buffer->m_size));
        }
        out.String(s ? s->m_name : nullptr);
    }
}

void WriteNames(DebugWriter& out)
{
    out.U32(static_cast<uint32_t>(g_BuiltinFunctionCount));
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
        const char* name = nullptr;
        Function_GetInfo(i, &name, nullptr, nullptr);
        out.String(name);
    }
    const size_t countAt = out.bytes.size();
    out.U32(0);
    uint32_t named = 0;
    // Ids from the first one without a name on travel with their names: a
    // name made later may take that id.
    int32_t firstUnnamed = -1;
    int32_t id = kNamedVariableBase;
    for (; id < kNamedVariableBase + 1000000; ++id) {
        const char* name = Code_Variable_GetName(0, id);
        if (name != nullptr && strcmp(name, VARIABLE_UNKNOWN_NAME) == 0) break;
        if (name == nullptr) {
            if (firstUnnamed < 0) firstUnnamed = id;
            continue;
        }
        out.S32(id);
        out.String(name);
        ++named;
    }
    out.PatchU32(countAt, named);
    g_DebugLink.descriptionNames = firstUnnamed >= 0 ? firstUnnamed : id;
}

// Per room: its name, its creation code (or 0xFFFFFFFF), then the placed
// instances that have creation code, each named by the side file's instance
// list in the order they come across all rooms.
void WriteRoomCode(DebugWriter& out)
{
    const DebugLinkHooks& h = g_DebugLinkHooks;
    const int32_t rooms = h.roomCount ? h.roomCount() : 0;
    out.U32(static_cast<uint32_t>(rooms));
    const std::vector<std::string>& names = g_DebugSideFile.instanceNames;
    size_t named = 0;
    for (int32_t r = 0; r < rooms; ++r) {
        const CRoom* room = h.room ? h.room(r) : nullptr;
        out.String(h.roomName ? h.roomName(r) : nullptr);
        if (room != nullptr && room->m_creationCode != nullptr) WriteCodeRef(out, room->m_creationCode->m_index);
        else out.U32(0xFFFFFFFFu);
        const size_t countAt = out.bytes.size();
        out.U32(0);
        uint32_t written = 0;
        if (room != nullptr) {
            for (const RoomInstanceDef& d : room->m_definition) {
                // The definition keeps a position in the code-entry table, not a code index.
                const CCode* code = d.id >= 0 ? Code_GetEntry(d.creationCode) : nullptr;
                if (code == nullptr) continue;
                WriteCodeRef(out, code->m_index);
                out.String(named < names.size() ? names[named].c_str() : nullptr);
                ++named;
                out.U32(static_cast<uint32_t>(d.id));
                ++written;
            }
        }
        out.PatchU32(countAt, written);
    }
}

// Per timeline: its name and moments {step, code}; a moment added at run
// time (a callable, no code entry) has code index 0xFFFFFFFF.
void WriteTimelines(DebugWriter& out)
{
    const int32_t n = TimeLine_Count();
    out.U32(static_cast<uint32_t>(n > 0 ? n : 0));
    for (int32_t t = 0; t < n; ++t) {
        out.String(TimeLine_GetName(t));
        const CTimeLine* line = TimeLine_Get(t);
        const int32_t moments = line ? line->GetMomentCount() : 0;
        out.U32(static_cast<uint32_t>(moments));
        for (int32_t m = 0; m < moments; ++m) {
            out.U32(static_cast<uint32_t>(line->GetMomentTime(m)));
            const uintptr_t slot = line->GetMomentEvent(m);
            // An event pointer, or a callable id kept as id * 2 + 1.
            const auto* event = slot != 0 && (slot & 1) == 0 ? reinterpret_cast<const CEvent*>(slot) : nullptr;
            WriteCodeRef(out, event ? event->m_codeIndex : -1);
        }
    }
}

}  // namespace

uint64_t Debug_CodeBlockHandle(int32_t codeIndex)
{
    if (codeIndex < 0 || CodeOfIndex(codeIndex) == nullptr) return 0;
    const uint64_t key = Debug_HandleKey(DEBUG_HANDLE_CODE, static_cast<uint32_t>(codeIndex));
    const auto known = g_DebugLink.handleOf.find(key);
    if (known != g_DebugLink.handleOf.end()) return known->second << 32;
    const uint64_t id = g_DebugLink.nextHandle++;
    g_DebugLink.handles.emplace(id, DebugHandle{id, DEBUG_HANDLE_CODE, nullptr, static_cast<uint32_t>(codeIndex)});
    g_DebugLink.handleOf.emplace(key, id);
    return id << 32;
}

void Debug_WriteGameDescription(DebugWriter& out)
{
    out.U32(kTagVersion);
    out.U32(17);
    out.U32(0);
    out.U32(kTagCode);
    const size_t countAt = out.bytes.size();
    out.U32(0);
    uint32_t entries = 0;
    std::vector<bool> listed(static_cast<size_t>(Code_GameEntryCount()), false);
    for (CCode* c = g_pFirstCode; c != nullptr; c = c->m_next) {
        out.U32(static_cast<uint32_t>(c->m_index));
        out.String(c->m_name);
        ++entries;
        const auto at = static_cast<size_t>(c->m_index);
        if (c->m_index >= 0 && at < listed.size()) listed[at] = true;
    }
    // Then the game's entries that have not run yet, which are made only then.
    for (int32_t i = 0; i < static_cast<int32_t>(listed.size()); ++i) {
        const char* name = nullptr;
        if (listed[static_cast<size_t>(i)] || !UnmadeCodeName(i, &name)) continue;
        out.U32(static_cast<uint32_t>(i));
        out.String(name);
        ++entries;
    }
    out.PatchU32(countAt, entries);
    DebugConsole_Output("%d code buffers added (%d)\n", static_cast<int32_t>(entries),
                        static_cast<int32_t>(out.bytes.size()));
    out.U32(kTagObjects);
    WriteObjectTypes(out);
    out.U32(kTagScripts);
    WriteScripts(out);
    out.U32(kTagNames);
    WriteNames(out);
    out.U32(kTagRoomCode);
    WriteRoomCode(out);
    out.U32(kTagTimelines);
    WriteTimelines(out);
}

// ---- breakpoints ----

namespace {

// The code word a position names, or null: refused (and logged) unless the
// block's handle was handed out here and the offset starts an instruction.
uint32_t* BreakpointWord(DebugReader& in, uint64_t position)
{
    const uint64_t handle = position >> 32;
    const auto offset = static_cast<uint32_t>(position);
    // Block 0 is what the description gives code without bytecode (a
    // compiled event): there is no instruction to break at, as past a block.
    if (handle == 0) {
        DebugConsole_Output("Debugger: breakpoint refused at offset %u of code without bytecode\n", offset);
        return nullptr;
    }
    const DebugHandle* h = Debug_HandleLookup(handle, DEBUG_HANDLE_CODE);
    if (h == nullptr) {
        in.Fail(DEBUG_DROP_BAD_HANDLE);
        return nullptr;
    }
    CCode* code = CodeOfIndex(static_cast<int32_t>(h->extra));
    auto* buffer = code ? static_cast<VMBuffer*>(code->m_vmBuffer) : nullptr;
    if (buffer != nullptr && buffer->m_indexMap == nullptr) buffer->Prepare();
    const bool instruction = buffer != nullptr && buffer->m_indexMap != nullptr && (offset & 3) == 0 &&
                             offset < static_cast<uint32_t>(buffer->m_size) && buffer->m_indexMap[offset / 4] >= 0;
    if (!instruction) {
        DebugConsole_Output("Debugger: breakpoint refused at offset %u of code %u\n", offset, h->extra);
        return nullptr;
    }
    return reinterpret_cast<uint32_t*>(buffer->m_code + offset);
}

}  // namespace

namespace {

// Condition bytes of the breakpoints in the table, by code word; the table
// points into them until the breakpoint goes.
std::map<const uint32_t*, std::vector<uint8_t>> g_BreakConditions;

bool InTable(const uint32_t* word, bool* full)
{
    int32_t used = 0;
    for (int32_t i = 0; i < VM_BREAKPOINT_SLOTS; ++i) {
        if (g_VMBreakpoints[i].address == word) return true;
        used += g_VMBreakpoints[i].address != nullptr;
    }
    *full = used >= VM_BREAKPOINT_SLOTS;
    return false;
}

}  // namespace

void Debug_SetBreakpoints(DebugReader& in)
{
    const uint32_t n = in.U32();
    if (!in.Count(n, 12)) return;
    g_DebugLink.breakpointsReceived = true;
    for (uint32_t i = 0; i < n && in.Ok(); ++i) {
        const uint64_t position = in.U64();
        const uint32_t on = in.U32();
        std::vector<uint8_t> condition;
        if (g_GameHeader.version2 && !ReadCondition(in, condition)) return;
        uint32_t* word = BreakpointWord(in, position);
        if (word == nullptr) continue;
        VM_ClearBreakpoints();  // the table's saved words must be the code's own
        if (!on) {
            VM_RemoveBreakpoint(word);
            g_BreakConditions.erase(word);
            continue;
        }
        bool full = false;
        if (InTable(word, &full) || full) continue;  // the entry in the table stays as it is
        const uint8_t* bytes = nullptr;
        int32_t size = 0;
        if (!condition.empty()) {
            const std::vector<uint8_t>& kept = g_BreakConditions[word] = std::move(condition);
            bytes = kept.data();
            size = static_cast<int32_t>(kept.size());
        }
        VM_AddBreakpoint(word, size, bytes);
    }
}

void Debug_ForgetBreakConditions() { g_BreakConditions.clear(); }

namespace {

// The scratch instance, unless the collector's roots no longer hold it (they
// were cleared, and a collection may have freed it) or it was made under
// another game's names: null then, and it is not touched.
CInstance* HeldScratchInstance()
{
    CInstance* scratch = g_DebugLink.scratch;
    if (scratch == nullptr || g_DebugLink.scratchTable != Code_Variable_TableGeneration()) return nullptr;
    // Rooted before the root container existed, it moved into the container
    // when that was made.
    if (g_pGCRootContainer == nullptr) return g_DebugLink.scratchRoots == nullptr ? scratch : nullptr;
    return g_pGCRootContainer->Contains(scratch) ? scratch : nullptr;
}

}  // namespace

void Debug_DropScratchInstance()
{
    CInstance* scratch = HeldScratchInstance();
    g_DebugLink.scratch = nullptr;
    Instance_Release(scratch);
}

void Debug_RearmAfterRestart()
{
    if (g_DebugLink.server == nullptr || !g_DebugLink.breakpointsHeld) return;
    g_DebugLink.breakpointsHeld = false;
    VM_ArmBreakpoints();
}

void Debug_WireBreakHooks()
{
    g_VMBreakHooks.conditionsEnabled = [] { return g_GameHeader.version2; };
    g_VMBreakHooks.evaluate = EvaluateCondition;
    g_VMBreakHooks.suspendProfiler = [] { Profiler::SetSuspended(true); };
    g_VMBreakHooks.waitWhilePaused = [] {
        if (g_DebugLink.server == nullptr) return;
        g_DebugLink.stepMode = -1;  // a stop ends any step
        Debug_WaitWhilePaused();
    };
    g_VMBreakHooks.breakpointsOff = [] { return g_DebugLink.breakpointsHeld; };
    g_VMBreakHooks.passed = StopCheck;
}

// ---- stepping and debugger code ----

namespace {

// Instructions one evaluation may run before it is ended as failed, so that
// a watch with an endless loop cannot hold the game; and the time it may
// take (an instruction can cost much: one that raises an error builds the
// error's value each time), looked at every kEvaluationTimeCheck of them.
constexpr int64_t kEvaluationBudget = 1000000;
constexpr int64_t kEvaluationMicroseconds = 1000000;
constexpr int64_t kEvaluationTimeCheck = 64;
// All watches of one request together (a request may hold thousands, each
// an endless loop): once this is spent the rest read as failed unrun.
constexpr int64_t kRequestEvaluationBudget = 4 * kEvaluationBudget;
constexpr int64_t kRequestEvaluationMicroseconds = 2 * kEvaluationMicroseconds;
constexpr uint32_t kBreakWord = 0xFFFF0000u;
// A long run pumps the link every this many instructions once this long has
// passed since the last pump.
constexpr uint32_t kTickInstructions = 20000;
constexpr int64_t kTickIntervalUs = 500000;

int32_t LineAt(const DebugCodeLines* lines, int32_t pc)
{
    const DebugLineEntry* e =
        Debug_FindLineEntry(lines->table.data(), static_cast<int32_t>(lines->table.size()), pc);
    return Debug_GetSourceLine(e, lines->text.c_str());
}

// The sum over the run chain of each run's nested calls plus one.
int32_t CallDepth(const VMState* st)
{
    int32_t depth = 0;
    for (; st != nullptr; st = st->outer) depth += st->callDepth + 1;
    return depth;
}

// Stops the running code before its current instruction, as a breakpoint
// on it would, and waits for the debugger.
void StopHere()
{
    g_DebugLink.stepMode = -1;
    Profiler::SetSuspended(true);
    VM_ClearBreakpoints();
    Debug_WaitWhilePaused();
    if (!g_DebugLink.breakpointsHeld) VM_ArmBreakpoints();
}

// Before each instruction of the checking loop while a debugger is
// connected: the evaluation budget, the link kept alive through long runs,
// a pause asked for meanwhile, and the stop that ends a step.
void StepHook(VMState* st, uint32_t word)
{
    if (g_DebugLink.evaluating) {
        const int64_t left = --g_DebugLink.evaluationBudget;
        if (left < 0 || (left % kEvaluationTimeCheck == 0 && Timing_Time() > g_DebugLink.evaluationDeadline)) {
            RValue reason;
            RValue_InitString(&reason, "evaluation ran too long");
            ZBTXSException stop(&reason);
            RValue_Release(&reason);
            throw stop;
        }
        return;
    }
    if (++g_DebugLink.instructions % kTickInstructions == 0 && g_DebugLink.server != nullptr &&
        Timing_Time() - g_DebugLink.lastTick > kTickIntervalUs)
        Debug_NetworkTick();
    // An armed breakpoint stops by itself, or makes these checks when it
    // does not (StopCheck).
    if (word == kBreakWord) return;
    StopCheck(st);
}

// Before an instruction: a pause asked for meanwhile, and the stop that ends
// a step.
void StopCheck(VMState* st)
{
    if (g_DebugLink.evaluating) return;
    if (g_DebugLink.paused && g_DebugLink.server != nullptr) {
        StopHere();
        return;
    }
    if (g_DebugLink.stepMode < 0) return;
    const DebugCodeLines* lines = Debug_CodeLinesOf(st->frame->codeEntry);
    if (lines == nullptr || lines->text.empty()) return;
    const char* code = lines->text.c_str();
    const int32_t line = LineAt(lines, st->currentPc);
    if (code == g_DebugLink.stepStartCode && line == g_DebugLink.stepStartLine) return;
    const int32_t mode = g_DebugLink.stepMode;
    if (mode != 0 &&
        !(g_DebugLink.stepStartDepth >= CallDepth(st) && (mode != 2 || code != g_DebugLink.stepStartCode)))
        return;
    StopHere();
}

// ---- debugger code ----

struct DebugCode {
    std::string name;
    std::vector<uint8_t> code;
    std::vector<std::string> strings;
};

const std::vector<std::string>* g_EvaluationStrings = nullptr;

}  // namespace

thread_local bool t_DebugEvaluating = false;

namespace {

const char* EvaluationString(int32_t index)
{
    if (g_EvaluationStrings == nullptr || index < 0 || static_cast<size_t>(index) >= g_EvaluationStrings->size())
        return nullptr;
    return (*g_EvaluationStrings)[static_cast<size_t>(index)].c_str();
}

// Reads one code payload: name, code, variable and function fixups, string
// table, string pushes. A field running past the request fails the reader;
// a fixup outside the code leaves the request readable but the code
// unusable (false).
bool ReadDebugCode(DebugReader& in, bool watch, DebugCode& out)
{
    out.name = in.String();
    const uint32_t size = in.U32();
    if (!in.Ok()) return false;
    if (size > in.Left()) {
        in.Fail(DEBUG_DROP_TRUNCATED);
        return false;
    }
    out.code.assign(in.cursor, in.cursor + size);
    in.cursor += size;
    bool usable = size % 4 == 0 && size > 0;
    auto patch = [&](uint64_t at, uint32_t value, uint32_t keep) {
        if (at % 4 != 0 || at + 4 > size) {
            usable = false;
            return;
        }
        uint32_t word;
        memcpy(&word, out.code.data() + at, 4);
        word = (word & keep) | (value & ~keep);
        memcpy(out.code.data() + at, &word, 4);
    };
    const uint32_t variables = in.U32();
    if (!in.Count(variables, 8)) return false;
    for (uint32_t v = 0; v < variables && in.Ok(); ++v) {
        const std::string name = in.String();
        const uint32_t n = in.U32();
        if (!in.Count(n, 8)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t kind = in.S32();
            const uint32_t offset = in.U32();
            const int32_t id = Code_Variable_FindByKind(name.c_str(), kind);
            // A name the game has no variable of would become id 0x7FFFFFF,
            // one hidden variable shared by every such name: a write to one
            // would be read back through another.
            if (id < 0) {
                DebugConsole_Output("Debugger: no variable \"%s\" of kind %d to evaluate\n", name.c_str(), kind);
                usable = false;
                continue;
            }
            patch(static_cast<uint64_t>(offset) + 4, static_cast<uint32_t>(id) & 0x7FFFFFFu, 0xF8000000u);
        }
    }
    const uint32_t functions = in.U32();
    if (!in.Count(functions, 8)) return false;
    for (uint32_t f = 0; f < functions && in.Ok(); ++f) {
        const std::string name = in.String();
        int32_t id = -1;
        if (!Function_Find(name.c_str(), &id)) id = -1;
        const uint32_t n = in.U32();
        if (!in.Count(n, 4)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t offset = in.U32();
            patch(watch ? offset : offset + 4, static_cast<uint32_t>(id), 0);
        }
    }
    const uint32_t strings = in.U32();
    if (!in.Count(strings, 4)) return false;
    for (uint32_t i = 0; i < strings && in.Ok(); ++i) out.strings.push_back(in.String());
    const uint32_t pushes = in.U32();
    if (!in.Count(pushes, 4)) return false;
    for (uint32_t i = 0; i < pushes; ++i) {
        const uint64_t offset = in.U32();
        if (offset < 4 || offset + 4 > size) usable = false;
        else patch(offset - 4, 0xC0070000u, 0);
    }
    return in.Ok() && usable;
}

// The one scratch instance, made on first use (again once the one made
// before is no longer held).
CInstance* ScratchInstance()
{
    CInstance*& scratch = g_DebugLink.scratch;
    scratch = HeldScratchInstance();
    if (scratch == nullptr) {
        scratch = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
        g_DebugLink.scratchTable = Code_Variable_TableGeneration();
        g_DebugLink.scratchRoots = g_pGCRootContainer;
        // Only this pointer refers to it: unrooted, the first collection
        // after the game runs on would take it.
        GC_AddRoot(scratch);
    }
    return scratch;
}

// Runs the code for the paused frame's self and other (the scratch instance
// without one), in its locals, for at most budget instructions until the
// deadline. False when the code was refused, raised an error or ran out of
// budget; result then holds nothing. *used: the instructions it ran.
bool EvaluateCode(DebugCode& c, RValue* result, int64_t budget, int64_t deadline, int64_t* used)
{
    *used = 0;
    RValue_InitUndefined(result);
    // Not nested, and not beside the main thread (held in a modal dialog).
    if (g_DebugLink.evaluating || Debug_OnModalThread()) return false;
    // The code is verified before anything of it runs; refused code is not run.
    VMBuffer buffer(c.code.data(), static_cast<int32_t>(c.code.size()), false);
    if (!buffer.Prepare() || !VMBuffer_CheckEntry(&buffer)) return false;
    VMState* paused = g_pVMCurrent;
    CInstance* scratch = paused ? nullptr : ScratchInstance();
    CInstance* self = paused ? paused->frame->self : scratch;
    CInstance* other = paused ? paused->frame->other : scratch;
    // The code runs in the paused frame's locals themselves (made now when it
    // has none yet, for that frame to free), so that what it writes to a
    // local is what the paused code reads on.
    ZBObjectBase* locals = paused ? VM_Locals(paused) : nullptr;

    const int32_t stepMode = g_DebugLink.stepMode;
    const bool connected = g_DebugLink.connected;
    const bool suppress = g_ErrorSuppress, checking = g_VMCheckingLoop;
    auto* const traceHook = g_VMTraceHook;
    auto* const stringHook = g_VMDebugStringHook;
    const std::vector<std::string>* const strings = g_EvaluationStrings;
    g_DebugLink.evaluating = true;
    t_DebugEvaluating = true;
    g_DebugLink.evaluationBudget = budget;
    g_DebugLink.evaluationDeadline = deadline;
    g_DebugLink.stepMode = -1;
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    g_VMCheckingLoop = true;
    g_VMTraceHook = StepHook;
    g_EvaluationStrings = &c.strings;
    g_VMDebugStringHook = EvaluationString;
    VM_ClearBreakpoints();  // debugger code never stops at a breakpoint

    RValue out;
    RValue_InitUndefined(&out);
    bool ran = false;
    try {
        ran = VM_ExecuteBufferIn(&buffer, c.name.empty() ? "watch" : c.name.c_str(), self, other, &out, locals);
    } catch (const ZBTXSException&) {
        ran = false;
    }
    const bool failed = !ran || g_ErrorFlag;
    *used = budget - std::max<int64_t>(g_DebugLink.evaluationBudget, 0);

    g_DebugLink.evaluating = false;
    t_DebugEvaluating = false;
    // A step the debugger asked for meanwhile (served on the keep-alive
    // thread while a dialog the code opened was up) stands.
    if (g_DebugLink.stepMode < 0) g_DebugLink.stepMode = stepMode;
    g_ErrorSuppress = suppress;
    g_ErrorFlag = false;
    g_VMCheckingLoop = checking;
    g_VMTraceHook = traceHook;
    g_VMDebugStringHook = stringHook;
    g_EvaluationStrings = strings;
    // A debugger that left meanwhile (a dialog the code opened had the link
    // served on the keep-alive thread) took its step and the interpreter's
    // watch with it: put back, the step would stop the game for no one.
    if (connected && !g_DebugLink.connected) Debug_SetInterpreterWatch(false);
    // A run that failed gives no value; one that ran to its end with a report
    // may have left one, which goes.
    if (failed) {
        RValue_Release(&out);
        return false;
    }
    *result = out;
    return true;
}

// A condition's evaluation at a break: the stored payload read again.
bool EvaluateCondition(const uint8_t* bytes, int32_t size, double* value)
{
    if (bytes == nullptr || size <= 0) return false;
    DebugReader in{bytes, bytes + size};
    DebugCode c;
    if (!ReadDebugCode(in, false, c)) return false;
    RValue r;
    int64_t used = 0;
    if (!EvaluateCode(c, &r, kEvaluationBudget, Timing_Time() + kEvaluationMicroseconds, &used)) return false;
    switch (KindOf(&r)) {
        case VALUE_NUMBER:
        case VALUE_BOOL: *value = r.val; break;
        case VALUE_INT32: *value = r.v32; break;
        case VALUE_INT64: *value = static_cast<double>(r.v64); break;
        default: *value = 0; break;
    }
    RValue_Release(&r);
    return true;
}

}  // namespace

void Debug_StartStep(uint32_t mode)
{
    if (mode > 2) {
        DebugConsole_Output("Debugger: unknown step mode %u\n", mode);
        return;
    }
    int32_t line = -1;
    const void* code = nullptr;
    // Outside all code (the game stands between frames) there is no call to
    // step over or out of: each step ends at the first line that runs.
    int32_t depth = INT32_MAX;
    if (const VMState* st = g_pVMCurrent) {
        if (const DebugCodeLines* lines = Debug_CodeLinesOf(st->frame->codeEntry); lines != nullptr && !lines->text.empty()) {
            line = LineAt(lines, st->currentPc);
            code = lines->text.c_str();
        }
        depth = CallDepth(st);
    }
    // Running on without the resume's side effects: the profiler stays
    // suspended and the window stays where it is. Handles go as on a resume.
    if (g_DebugLink.paused) Debug_ExpireHandles();
    g_DebugLink.paused = false;
    if (g_DebugLinkHooks.setGamePaused) g_DebugLinkHooks.setGamePaused(false);
    g_DebugLink.stepStartLine = line;
    g_DebugLink.stepStartCode = code;
    g_DebugLink.stepStartDepth = depth;
    g_DebugLink.stepMode = static_cast<int32_t>(mode);
}

void Debug_SetInterpreterWatch(bool on)
{
    // Patched break words and the step check need the dispatch by slot.
    g_VMCheckingLoop = on;
    g_VMTraceHook = on ? StepHook : nullptr;
    if (!on) g_DebugLink.stepMode = -1;
}

namespace {

// A breakpoint's condition bytes (u32 length, the bytes), kept as read; they
// are checked when the condition runs.
bool ReadCondition(DebugReader& in, std::vector<uint8_t>& condition)
{
    const uint32_t size = in.U32();
    if (!in.Ok()) return false;
    if (size > in.Left()) {
        in.Fail(DEBUG_DROP_TRUNCATED);
        return false;
    }
    condition.assign(in.cursor, in.cursor + size);
    in.cursor += size;
    return true;
}

}  // namespace

void Debug_BeginRequestEvaluations()
{
    g_DebugLink.requestBudget = kRequestEvaluationBudget;
    g_DebugLink.requestDeadline = Timing_Time() + kRequestEvaluationMicroseconds;
}

void Debug_WriteWatches(DebugReader& in, DebugWriter& out)
{
    const uint32_t n = in.U32();
    if (!in.Count(n, 8)) return;
    out.U32(n);
    for (uint32_t i = 0; i < n && in.Ok(); ++i) {
        if (i > 0 && !Debug_ReplyHasRoom(in, out)) return;
        out.U32(in.U32());
        DebugCode c;
        const bool usable = ReadDebugCode(in, true, c);
        if (!in.Ok()) return;
        RValue value;
        // Each watch within what the request has left.
        const int64_t budget = std::min(kEvaluationBudget, g_DebugLink.requestBudget);
        const int64_t deadline = std::min(Timing_Time() + kEvaluationMicroseconds, g_DebugLink.requestDeadline);
        int64_t used = 0;
        const bool ran = usable && budget > 0 && Timing_Time() < deadline &&
                         EvaluateCode(c, &value, budget, deadline, &used);
        g_DebugLink.requestBudget -= used;
        if (ran) {
            Debug_WriteValue(out, &value);
            RValue_Release(&value);
        } else {
            RValue text;
            RValue_InitString(&text, "Unable to evaluate");
            Debug_WriteValue(out, &text);
            RValue_Release(&text);
        }
    }
}

