// The debugger's view of the game's code: the game description of command 2
// (code entries, object types and their events, scripts, names) and the
// breakpoints of command 9. A code position travels as one u64: the code
// block's handle in the high word and a byte offset in the low word; a
// breakpoint is taken only at an instruction of a block handed out on the
// connection.
#include <cstring>

#include "core/Code_Call.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/Script.h"
#include "core/VM_Break.h"
#include "core/VM_Buffer.h"
#include "core/Variable_Names.h"
#include "data/Header.h"
#include "debug/Debug_LinkState.h"
#include "debug/Debug_LinkWire.h"
#include "objects/Object_Class.h"
#include "platform/Console.h"
#include "platform/Profiler.h"

namespace {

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

uint64_t CodeHandle(int32_t codeIndex)
{
    if (codeIndex < 0 || CodeOfIndex(codeIndex) == nullptr) return 0;
    for (const DebugHandle& h : g_DebugLink.handles)
        if (h.kind == DEBUG_HANDLE_CODE && h.extra == static_cast<uint32_t>(codeIndex)) return h.id << 32;
    const uint64_t id = g_DebugLink.nextHandle++;
    g_DebugLink.handles.push_back(DebugHandle{id, DEBUG_HANDLE_CODE, nullptr, static_cast<uint32_t>(codeIndex)});
    return id << 32;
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
                    const CCode* code = CodeOfIndex(e.value->m_codeIndex);
                    out.String(code ? code->m_name : nullptr);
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
    for (int32_t id = kNamedVariableBase; id < kNamedVariableBase + 1000000; ++id) {
        const char* name = Code_Variable_GetName(0, id);
        if (name != nullptr && strcmp(name, "<unknown variable>") == 0) break;
        if (name == nullptr) continue;
        out.S32(id);
        out.String(name);
        ++named;
    }
    out.PatchU32(countAt, named);
    g_DebugLink.descriptionNames = kNamedVariableBase + static_cast<int32_t>(named);
}

}  // namespace

void Debug_WriteGameDescription(DebugWriter& out)
{
    out.U32(kTagVersion);
    out.U32(17);
    out.U32(0);
    out.U32(kTagCode);
    const size_t countAt = out.bytes.size();
    out.U32(0);
    uint32_t entries = 0;
    for (CCode* c = g_pFirstCode; c != nullptr; c = c->m_next) {
        out.U32(static_cast<uint32_t>(c->m_index));
        out.String(c->m_name);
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
    // Rooms and timelines live above this layer: none are described yet.
    out.U32(kTagRoomCode);
    out.U32(0);
    out.U32(kTagTimelines);
    out.U32(0);
}

// ---- breakpoints ----

namespace {

// The code word a position names, or null: refused (and logged) unless the
// block's handle was handed out here and the offset starts an instruction.
uint32_t* BreakpointWord(DebugReader& in, uint64_t position)
{
    const uint64_t handle = position >> 32;
    const auto offset = static_cast<uint32_t>(position);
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

void Debug_SetBreakpoints(DebugReader& in)
{
    const uint32_t n = in.U32();
    if (!in.Count(n, 12)) return;
    g_DebugLink.breakpointsReceived = true;
    for (uint32_t i = 0; i < n && in.Ok(); ++i) {
        const uint64_t position = in.U64();
        const uint32_t on = in.U32();
        if (g_GameHeader.version2) {
            // Conditions are read and checked but not kept: the interpreter's
            // evaluation of debugger byte code is not wired, and a condition
            // that cannot be evaluated stops the game, as every breakpoint
            // without one does.
            const uint32_t size = in.U32();
            if (size > in.Left()) {
                in.Fail(DEBUG_DROP_TRUNCATED);
                return;
            }
            in.cursor += size;
        }
        uint32_t* word = BreakpointWord(in, position);
        if (word == nullptr) continue;
        VM_ClearBreakpoints();  // the table's saved words must be the code's own
        if (on) VM_AddBreakpoint(word, 0, nullptr);
        else VM_RemoveBreakpoint(word);
    }
}

void Debug_RearmAfterRestart()
{
    if (g_DebugLink.server == nullptr || !g_DebugLink.breakpointsHeld) return;
    g_DebugLink.breakpointsHeld = false;
    VM_ArmBreakpoints();
}

void Debug_WireBreakHooks()
{
    g_VMBreakHooks.conditionsEnabled = [] { return false; };
    g_VMBreakHooks.evaluate = nullptr;
    g_VMBreakHooks.suspendProfiler = [] { Profiler::SetSuspended(true); };
    g_VMBreakHooks.waitWhilePaused = [] {
        if (g_DebugLink.server != nullptr) Debug_WaitWhilePaused();
    };
    g_VMBreakHooks.breakpointsOff = [] { return g_DebugLink.breakpointsHeld; };
}
