#include "core/Variable_Global.h"

#include <cstring>
#include <vector>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/IBuffer.h"
#include "core/Struct.h"
#include "core/ValueText.h"
#include "core/Variable_Plain.h"
#include "core/ZBObjectBase.h"
#include "platform/MemoryManager.h"

namespace {

uint8_t* s_flags = nullptr;
int32_t s_flagCount = 0;

// The global object's own slot for id, created when missing.
RValue* GlobalSlot(int32_t id)
{
    return g_pGlobalObject->SlotById(id);
}

// Reads one s32 item; false when the buffer has no such item.
bool ReadS32(IBuffer* buffer, int32_t* out)
{
    RValue v;
    RValue_InitUndefined(&v);
    bool ok = buffer->Read(buffer_s32, &v) == 0;
    *out = ok ? RValue_ToInt32Wrapper(&v) : 0;
    RValue_Release(&v);
    return ok;
}

void WriteS32(IBuffer* buffer, int32_t n)
{
    RValue v;
    RValue_InitReal(&v, static_cast<double>(n));
    buffer->Write(buffer_s32, &v);
}

}  // namespace

ZBObjectBase* Variable_Global_CreateObject()
{
    if (g_pGlobalObject == nullptr) {
        uint32_t hint = static_cast<uint32_t>(g_VariableGlobalCount);
        if (hint < g_InstanceVariableCount) hint = g_InstanceVariableCount;
        if (hint == 0) hint = 1;
        g_pGlobalObject = ZBObjectBase_Alloc(hint, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        GC_AddRoot(g_pGlobalObject);
    }
    return g_pGlobalObject;
}

void Variable_Global_Init()
{
    MEM_FREE(s_flags);
    s_flags = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(GLOBAL_FLAG_COUNT));
    s_flagCount = GLOBAL_FLAG_COUNT;
}

void Variable_Global_FreeFlags()
{
    MEM_FREE(s_flags);
    s_flags = nullptr;
    s_flagCount = 0;
}

uint8_t Variable_Global_GetFlag(int32_t id)
{
    int64_t p = static_cast<int64_t>(id) - VARIABLE_ID_BASE;
    return (p >= 0 && p < s_flagCount) ? s_flags[p] : 0;
}

int32_t Variable_Global_FlagCount()
{
    return s_flagCount;
}

// Every global read but a plain value's: creation of the member, arrays,
// properties, the preparation of a write, a built-in function by name.
[[gnu::noinline]] static bool Variable_Global_GetValueGeneral(int32_t id, int32_t arrayIndex, RValue* out,
                                                              bool prepareWrite, bool grow)
{
    RValue* slot = GlobalSlot(id);
    if (prepareWrite && KindOf(slot) != VALUE_ARRAY) {
        RValue_Release(slot);
        RefArray* a = RValue_InitArray(slot);
        GC_WriteBarrier(g_pGlobalObject, reinterpret_cast<ZBObjectBase*>(a->thing));
    }
    g_pCurrentVariableOwner = g_pGlobalObject;
    bool ok = Array_GetElement(out, slot, reinterpret_cast<CInstance*>(g_pGlobalObject), arrayIndex, prepareWrite, grow);
    g_pCurrentVariableOwner = nullptr;
    if (KindOf(out) == VALUE_UNSET) {
        // An unset global named like a built-in function reads as that function.
        int32_t row = Function_FindBuiltin(Code_Variable_GetName(0, id));
        if (row >= 0 && Method_FromFunctionId(out, row)) return true;
    }
    return ok;
}

// A named global read without an index or the preparation of a write, whose
// record lies past its home entry or whose value is no bit copy: a plain
// value is copied out as the element path would copy it; an unset one (it
// may read as a built-in function), a missing one (created there, so the
// globals are reported in the order of their first use), an array and a
// property take the general path.
[[gnu::noinline]] static bool Variable_Global_GetNamedGeneral(int32_t id, RValue* out, bool grow)
{
    const RValue* slot = g_pGlobalObject->m_slotIndex.Find(id);
    if (slot && slot != out && KindOf(slot) != VALUE_UNSET && Variable_IsPlainValue(slot)) {
        Array_CopyOut(out, slot);
        g_pCurrentVariableOwner = nullptr;  // as the general path leaves it
        return true;
    }
    return Variable_Global_GetValueGeneral(id, NO_ARRAY_INDEX, out, false, grow);
}

bool Variable_Global_GetValue(int32_t id, int32_t arrayIndex, RValue* out, bool prepareWrite, bool grow)
{
    ZBObjectBase* global = g_pGlobalObject;
    if (global == nullptr || global->m_slotHint == 0) return false;
    if (id < VARIABLE_ID_BASE || arrayIndex != NO_ARRAY_INDEX || prepareWrite) [[unlikely]]
        return Variable_Global_GetValueGeneral(id, arrayIndex, out, prepareWrite, grow);
    // The read the interpreter makes most: a plain value at its home entry
    // (an entry whose id is a named id holds a record), copied bit for bit
    // (an unset global is no bit copy).
    const ZBSlotIndex::Entry* e = global->m_slotIndex.HomeEntry(id);
    if (e->id != id || !Variable_TryCopyBits(out, e->record)) [[unlikely]]
        return Variable_Global_GetNamedGeneral(id, out, grow);
    // The owner as the general path leaves it (stored only when it changes:
    // it is nearly always null already).
    if (g_pCurrentVariableOwner != nullptr) [[unlikely]]
        g_pCurrentVariableOwner = nullptr;
    return true;
}

void Variable_Global_SetElement(int32_t id, int32_t arrayIndex, RValue* value)
{
    if (g_pGlobalObject == nullptr || g_pGlobalObject->m_slotHint == 0) return;
    GCContainerScope scope(g_pGlobalObject);
    RValue* slot = GlobalSlot(id);
    const bool wasUnset = KindOf(slot) == VALUE_UNSET;
    const uint32_t flags = slot->flags;
    Array_SetValue(slot, value, reinterpret_cast<CInstance*>(g_pGlobalObject), arrayIndex);
    slot->flags = wasUnset ? PROP_DEFAULT : flags;
}

// The globals are the ids 100000 + p for the game's N globals (they are the
// first names the link numbers).
void Variable_Global_Serialise(IBuffer* buffer)
{
    const int32_t n = g_VariableGlobalCount;
    WriteS32(buffer, n);
    Variable_Global_CreateObject();
    for (int32_t p = 0; p < n; ++p) RValue_WriteToBuffer(GlobalSlot(VARIABLE_ID_BASE + p), buffer);
    WriteS32(buffer, s_flagCount);
    for (int32_t i = 0; i < s_flagCount; ++i) WriteS32(buffer, s_flags[i]);
}

bool Variable_Global_Deserialise(IBuffer* buffer)
{
    const int32_t n = g_VariableGlobalCount;
    int32_t declared = 0;
    if (!ReadS32(buffer, &declared) || declared != n) {
        Error_Report("Save game format has changed");
        return false;
    }
    // Everything is read into temporaries first: a truncated or damaged block
    // changes nothing.
    std::vector<RValue> values(static_cast<size_t>(n));
    std::vector<uint8_t> flags;
    bool ok = true;
    int32_t read = 0;
    for (; read < n && ok; ++read) {
        RValue_InitUndefined(&values[static_cast<size_t>(read)]);
        ok = RValue_ReadFromBuffer(&values[static_cast<size_t>(read)], buffer);
    }
    int32_t flagCount = 0;
    if (ok) ok = ReadS32(buffer, &flagCount);
    // Each flag is a 4-byte item: a count the remaining bytes cannot hold is damage.
    if (ok) ok = flagCount >= 0 && static_cast<int64_t>(flagCount) * 4 <= buffer->Size() - buffer->Position();
    if (ok) {
        flags.resize(static_cast<size_t>(flagCount));
        for (int32_t i = 0; i < flagCount && ok; ++i) {
            RValue v;
            RValue_InitUndefined(&v);
            ok = buffer->Read(buffer_s32, &v) == 0;
            flags[static_cast<size_t>(i)] = RValue_AsReal(&v) > 0.5 ? 1 : 0;
            RValue_Release(&v);
        }
    }
    if (!ok) {
        for (int32_t i = 0; i < read; ++i) RValue_Release(&values[static_cast<size_t>(i)]);
        Error_Report("Save game format has changed");
        return false;
    }

    Variable_Global_CreateObject();
    {
        GCContainerScope scope(g_pGlobalObject);
        for (int32_t p = 0; p < n; ++p) {
            RValue* slot = GlobalSlot(VARIABLE_ID_BASE + p);
            uint32_t attrs = KindOf(slot) == VALUE_UNSET ? PROP_DEFAULT : slot->flags;
            // Copied in with the global object as container: the arrays and
            // structs the read made are young, the global object old, and
            // without the write barrier a young collection would free them.
            RValue_Release(slot);
            RValue_CopyConstruct(slot, &values[static_cast<size_t>(p)]);
            RValue_Release(&values[static_cast<size_t>(p)]);
            slot->flags = attrs;
        }
    }
    MEM_FREE(s_flags);
    s_flags = nullptr;
    s_flagCount = flagCount;
    if (flagCount > 0) {
        s_flags = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(flagCount)));
        memcpy(s_flags, flags.data(), flags.size());
    }
    return true;
}
