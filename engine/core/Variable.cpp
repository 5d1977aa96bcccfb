#include "core/Variable.h"

#include <cstring>

#include "core/Array.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/VM_State.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Names.h"
#include "core/Variable_Plain.h"
#include "core/ZBObjectBase.h"

VariableInstanceHooks g_VariableInstanceHooks;
uint8_t g_RollbackGameRunning = 0;
int32_t g_ManagedLockDepth = 0;
const char* g_ManagedLockReason = "No error";
bool g_VariableNotFound = false;

namespace {

inline CInstance* AsInstance(ZBObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

const char* TypeName(ZBObjectBase* instance)
{
    const char* n = g_VariableInstanceHooks.typeNameOf ? g_VariableInstanceHooks.typeNameOf(instance) : nullptr;
    return n ? n : "<unknown_object>";
}

const char* ObjectName(int32_t objectIndex)
{
    return g_VariableInstanceHooks.objectName ? g_VariableInstanceHooks.objectName(objectIndex) : nullptr;
}

bool HasRoom() { return g_VariableInstanceHooks.hasRoom && g_VariableInstanceHooks.hasRoom(); }

// The instance of an id when it is there and neither destroyed nor pending destroy.
ZBObjectBase* FindInstance(int32_t id, bool* exists)
{
    *exists = false;
    return g_VariableInstanceHooks.findById ? g_VariableInstanceHooks.findById(id, exists) : nullptr;
}

bool TakeFirst(ZBObjectBase* o, void* ctx)
{
    *static_cast<ZBObjectBase**>(ctx) = o;
    return false;
}

// The first non-excluded instance a target's lists hold, or null.
ZBObjectBase* FirstOf(int32_t target, uint32_t lists)
{
    if (g_VariableInstanceHooks.forEach == nullptr) return nullptr;
    ZBObjectBase* first = nullptr;
    g_VariableInstanceHooks.forEach(target, lists, TakeFirst, &first);
    return first;
}

constexpr uint32_t kAllLists = TARGET_LIST_OBJECT | TARGET_LIST_PENDING_CHANGE | TARGET_LIST_PENDING_ACTIVATION;

// The entry of the object's prototype that holds a named id, when the object
// does not hold it (its home entry, whose word as a home is asHome and which
// does not hold it, shows that no id was entered past it) and the
// prototype's home entry of the id does; else null. The prototype's home is
// found from the same product as the object's, beside it rather than after it.
inline const ZBSlotIndex::Entry* InheritedAtHome(const ZBObjectBase* o, int32_t id, uint32_t asHome)
{
    const ZBObjectBase* proto = o->m_prototype;
    if (ZBSlotIndex::MayLieFurther(asHome) || proto == nullptr) return nullptr;
    const ZBSlotIndex::Entry* e = proto->m_slotIndex.HomeEntry(id);
    return e->id == id ? e : nullptr;
}

// Managed-instance check of a write; true when the write is refused.
bool RefuseManagedWrite(ZBObjectBase* object, int32_t id, const RValue* value)
{
    if (!g_RollbackGameRunning || !ZBObject_IsInstance(object) || g_VariableInstanceHooks.isManaged == nullptr ||
        !g_VariableInstanceHooks.isManaged(object))
        return false;
    if (g_ManagedLockDepth > 0) {
        Error_Report("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                     Code_Variable_GetName(0, id), TypeName(object), g_ManagedLockReason);
        return true;
    }
    if (KindOf(value) == VALUE_REF) {
        bool exists = false;
        ZBObjectBase* other = FindInstance(static_cast<int32_t>(value->v64 & 0xFFFFFFFF), &exists);
        if (other && !g_VariableInstanceHooks.isManaged(other)) {
            Error_Report("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                         TypeName(other), Code_Variable_GetName(0, id), TypeName(object));
            return true;
        }
    }
    return false;
}

int32_t TargetToInt(const RValue* target)
{
    return RValue_ToInt32(target);
}

bool IsNumericTarget(const RValue* target)
{
    switch (KindOf(target)) {
    case VALUE_NUMBER:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// On an object

// The built-in row of an instance variable id.
[[gnu::noinline]] static bool Variable_GetBuiltIn(ZBObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out)
{
    if (id >= g_BuiltinVariableCount || g_BuiltinVariables[id].getter == nullptr) return false;
    return g_BuiltinVariables[id].getter(AsInstance(object), arrayIndex, out);
}

// Everything but a plain value: built-in rows, arrays, properties, creation.
[[gnu::noinline]] static bool Variable_GetValueSlow(ZBObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out,
                                                    bool prepareWrite, bool grow)
{
    RValue_Release(out);
    RValue_InitUnset(out);
    if (ZBObject_IsInstance(object) && id >= 0 && id < BuiltinGlobalsStart)
        return Variable_GetBuiltIn(object, id, arrayIndex, out);
    RValue* slot = object->OwnSlot(id);
    // The owner is put back however the read ends: a getter that reports
    // throws through here, and a later element write would otherwise take an
    // object that may since have been freed as its container.
    struct OwnerScope {
        ZBObjectBase* saved = g_pCurrentVariableOwner;
        ~OwnerScope() { g_pCurrentVariableOwner = saved; }
    } owner;
    g_pCurrentVariableOwner = object;
    if (slot == nullptr) {
        // An object without a prototype searches the statics of the code the
        // interpreter is running instead (and their chain). Only a read that
        // misses comes here, so a found member costs nothing for it.
        ZBObjectBase* first = object->m_prototype ? object->m_prototype : VM_RunningStatics();
        for (ZBObjectBase* p = first; p != nullptr && slot == nullptr; p = p->m_prototype) {
            slot = p->OwnSlot(id);
            if (slot) g_pCurrentVariableOwner = p;
        }
    }
    if (slot == nullptr) {
        if (!prepareWrite) return false;
        slot = object->SlotById(id);
        RefArray* a = RValue_InitArray(slot);
        GC_WriteBarrier(g_pCurrentVariableOwner, reinterpret_cast<ZBObjectBase*>(a->thing));
    }
    return Array_GetElement(out, slot, AsInstance(object), arrayIndex, prepareWrite, grow);
}

// Every read but a bit copy of a named member's record.
[[gnu::noinline]] static bool Variable_GetValueGeneral(ZBObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out,
                                                       bool prepareWrite, bool grow)
{
    // A plain value of the object's own or of its nearest prototype's (the
    // record the slow path finds) is copied out directly: the element path
    // would do the same, and the current variable owner it sets and restores
    // is only for what it calls.
    if (!(ZBObject_IsInstance(object) && id >= 0 && id < BuiltinGlobalsStart) && arrayIndex == NO_ARRAY_INDEX) {
        const RValue* slot = object->OwnSlot(id);
        for (ZBObjectBase* p = object->m_prototype; p != nullptr && slot == nullptr; p = p->m_prototype)
            slot = p->OwnSlot(id);
        if (slot && slot != out && Variable_IsPlainValue(slot)) [[likely]] {
            Array_CopyOut(out, slot);
            return true;
        }
    }
    return Variable_GetValueSlow(object, id, arrayIndex, out, prepareWrite, grow);
}

// The reads of a named id without an array index take the arguments of
// Variable_GetValue, so each hands over to the next by a jump with the
// arguments where they are, and the read compiled code makes most, of the
// object's own record, keeps to the registers that need no saving.

// A member neither the object nor its prototype holds: the record of the
// nearest prototype further up that has one when it copies bit for bit, else
// the general read (which walks the same chain).
[[gnu::noinline]] static bool Variable_GetFarInherited(ZBObjectBase* object, int32_t id, int32_t arrayIndex,
                                                       RValue* out, bool prepareWrite, bool grow)
{
    const RValue* slot = nullptr;
    for (const ZBObjectBase* p = object->m_prototype->m_prototype; slot == nullptr && p != nullptr; p = p->m_prototype)
        slot = p->m_slotIndex.Find(id);
    if (slot && Variable_TryCopyBits(out, slot)) [[likely]]
        return true;
    return Variable_GetValueGeneral(object, id, arrayIndex, out, prepareWrite, grow);
}

// A member the object does not hold, that the home entries did not lead to
// (the prototype holds it past its home entry, or an id was entered past the
// object's): its prototype's record when that copies bit for bit (a method
// or a static member of a constructed struct), whose place the object's home
// entry of it then keeps. (Variables are never read on two threads at once:
// the debugger's thread reads them only while a dialog holds the main
// thread.)
[[gnu::noinline]] static bool Variable_GetInherited(ZBObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out,
                                                    bool prepareWrite, bool grow)
{
    const ZBObjectBase* proto = object->m_prototype;
    if (proto == nullptr) return Variable_GetValueGeneral(object, id, arrayIndex, out, prepareWrite, grow);
    const ZBSlotIndex::Entry* e = proto->m_slotIndex.FindEntry(id);
    if (e == nullptr) return Variable_GetFarInherited(object, id, arrayIndex, out, prepareWrite, grow);
    object->m_slotIndex.SetHint(id, proto->m_slotIndex, e);
    if (Variable_TryCopyBits(out, e->record)) [[likely]]
        return true;
    return Variable_GetValueGeneral(object, id, arrayIndex, out, prepareWrite, grow);
}

// A named id the object's index holds past its home entry (which does not
// hold it), or does not hold.
[[gnu::noinline]] static bool Variable_GetOwnPastHome(ZBObjectBase* object, int32_t id, int32_t arrayIndex,
                                                      RValue* out, bool prepareWrite, bool grow)
{
    const ZBSlotIndex::Entry* home = object->m_slotIndex.HomeEntry(id);
    const RValue* slot = nullptr;
    if (ZBSlotIndex::MayLieFurther(home)) {
        slot = object->m_slotIndex.Find(id);
    } else if (const ZBObjectBase* proto = object->m_prototype) {
        // Not the object's: the prototype's where the home entry's hint
        // says, when it is there.
        const ZBSlotIndex::Entry* e = proto->m_slotIndex.AtHint(home);
        if (e->id == id) slot = e->record;
    }
    if (slot == nullptr) return Variable_GetInherited(object, id, arrayIndex, out, prepareWrite, grow);
    if (Variable_TryCopyBits(out, slot)) [[likely]]
        return true;
    return Variable_GetValueGeneral(object, id, arrayIndex, out, prepareWrite, grow);
}

// Starts a cache line: the reads compiled code makes most lie in one, wherever
// the rest of the file puts the function.
[[gnu::aligned(64)]] bool Variable_GetValue(ZBObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out,
                                            bool prepareWrite, bool grow)
{
    // The path compiled code takes most: a named id whose record the object
    // holds at its home entry, copied bit for bit into an out value that
    // holds nothing.
    if (id < VARIABLE_ID_BASE || arrayIndex != NO_ARRAY_INDEX) [[unlikely]]
        return Variable_GetValueGeneral(object, id, arrayIndex, out, prepareWrite, grow);
    const ZBSlotIndex::Entry* e = object->m_slotIndex.HomeEntry(id);
    // The id and the home word in one load: a read that misses the object
    // needs both.
    const uint64_t idAndHome = ZBSlotIndex::IdAndHome(e);
    if (static_cast<int32_t>(idAndHome) != id) {
        // Not the object's at its home entry: its prototype's at the
        // prototype's home entry, else the rest of the object's index, else
        // the prototypes.
        e = InheritedAtHome(object, id, static_cast<uint32_t>(idAndHome >> 32));
        if (e == nullptr) return Variable_GetOwnPastHome(object, id, arrayIndex, out, prepareWrite, grow);
    }
    // An entry whose id is a named id holds a record.
    if (Variable_TryCopyBits(out, e->record)) [[likely]]
        return true;
    return Variable_GetValueGeneral(object, id, arrayIndex, out, prepareWrite, grow);
}

bool Variable_SetValue(ZBObjectBase* object, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (RefuseManagedWrite(object, id, value)) return true;
    // The write compiled code makes most: a value holding no reference over
    // the object's own record of a named id that holds none either (so no
    // array, no property, nothing to release). The element path would copy
    // the bits the same way, and the container it pushes for the collector
    // is only for references taken.
    if (id >= VARIABLE_ID_BASE && arrayIndex == NO_ARRAY_INDEX && !RValue_NeedsRelease(value) &&
        (object->m_directSlots == nullptr || static_cast<uint32_t>(id) >= object->m_directCapacity)) [[likely]] {
        const ZBSlotIndex::Entry* e = object->m_slotIndex.HomeEntry(id);
        RValue* slot = e->record;
        if (e->id == id && slot != value && !RValue_NeedsRelease(slot)) [[likely]] {
            slot->bits = value->bits;
            slot->flags = value->flags & ~RVALUE_FLAG_OWNED;
            slot->kind = value->kind;
            return true;
        }
    }
    if (ZBObject_IsInstance(object) && id >= 0 && id < BuiltinGlobalsStart)
        return Variable_SetBuiltInRow(AsInstance(object), id, arrayIndex, value);
    GCContainerScope scope(object);
    RValue* slot = object->OwnSlot(id);
    if (slot == nullptr && object->m_prototype) {
        // A property accessor on the immediate prototype takes the write.
        RValue* inherited = object->m_prototype->OwnSlot(id);
        if (inherited && KindOf(inherited) == VALUE_STRUCT && inherited->pObj &&
            inherited->pObj->m_kind == OBJECT_KIND_PROPERTY)
            slot = inherited;
    }
    if (slot == nullptr) slot = object->SlotById(id);
    Array_SetValue(slot, value, AsInstance(object), arrayIndex);
    return true;
}

// ---------------------------------------------------------------------------
// Reads through a target

bool Variable_GetValueOnObject(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* out, bool prepareWrite,
                               bool grow)
{
    ZBObjectBase* first = FirstOf(objectIndex, kAllLists);
    if (first == nullptr) {
        g_VariableNotFound = true;
        return false;
    }
    return Variable_GetValue(first, id, arrayIndex, out, prepareWrite, grow);
}

bool Variable_GetValueOnId(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool prepareWrite, bool grow)
{
    g_VariableNotFound = false;
    if (target == TARGET_ALL) {
        ZBObjectBase* first = HasRoom() ? FirstOf(TARGET_ALL, 0) : nullptr;
        if (first == nullptr) {
            g_VariableNotFound = true;
            return false;
        }
        return Variable_GetValue(first, id, arrayIndex, out, prepareWrite, grow);
    }
    if (target >= 0 && target < VARIABLE_ID_BASE)
        return Variable_GetValueOnObject(target, id, arrayIndex, out, prepareWrite, grow);
    if (target >= VARIABLE_ID_BASE) {
        bool exists = false;
        ZBObjectBase* inst = FindInstance(target, &exists);
        if (inst == nullptr) {
            g_VariableNotFound = true;
            return false;
        }
        return Variable_GetValue(inst, id, arrayIndex, out, prepareWrite, grow);
    }
    g_VariableNotFound = true;
    return false;
}

// The three messages of a failed read, in their order of precedence.
static void ReportFailedRead(int32_t n, int32_t id, int32_t arrayIndex, bool thirdIsGet, const void* object)
{
    if (g_ArrayErrorState.set) {
        Error_Report("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayErrorState.index,
                     g_ArrayErrorState.length, n, id, id, arrayIndex);
    } else if (g_VariableNotFound) {
        const char* name = ObjectName(n);
        Error_Report("Unable to find any instance for object index '%d' name '%s'", n, name ? name : "(null)");
    } else if (thirdIsGet) {
        Error_Report("Variable Get %d (%d, %d)", n, id, arrayIndex);
    } else {
        Error_Report("Unable to get variable %s from object %p\n", Code_Variable_GetName(0, id), object);
    }
}

bool Variable_GetValueOnIdOrReport(int32_t target, int32_t id, int32_t arrayIndex, RValue* out)
{
    if (Variable_GetValueOnId(target, id, arrayIndex, out, false, false)) return true;
    ReportFailedRead(target, id, arrayIndex, true, nullptr);
    return false;
}

bool Variable_GetValueFromTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, CInstance* self,
                                 CInstance* other)
{
    if (IsNumericTarget(target)) {
        int32_t n = TargetToInt(target);
        ZBObjectBase* by = nullptr;
        if (n == TARGET_OTHER) by = reinterpret_cast<ZBObjectBase*>(other);
        else if (n == TARGET_SELF) by = reinterpret_cast<ZBObjectBase*>(self);
        if ((n == TARGET_OTHER || n == TARGET_SELF) && by && g_VariableInstanceHooks.idOf && ZBObject_IsInstance(by))
            n = g_VariableInstanceHooks.idOf(by);
        return Variable_GetValueOnIdOrReport(n, id, arrayIndex, out);
    }
    if (KindOf(target) == VALUE_STRUCT) {
        if (target->pObj == nullptr) return false;
        return Variable_GetValue(target->pObj, id, arrayIndex, out, false, false);
    }
    return false;
}

bool Variable_GetValueOnObjectChecked(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* out,
                                      bool prepareWrite, bool grow)
{
    ZBObjectBase* first = FirstOf(objectIndex, kAllLists);
    if (first == nullptr) {
        RValue_Release(out);
        RValue_InitUnset(out);
        return true;
    }
    return Variable_GetValue(first, id, arrayIndex, out, prepareWrite, grow);
}

bool Variable_GetValueOnIdChecked(int32_t n, int32_t id, int32_t arrayIndex, RValue* out, bool prepareWrite, bool grow)
{
    bool ok = false;
    bool thirdIsGet = true;  // else "Unable to get variable ..."
    if (n == TARGET_ALL) {
        if (!HasRoom()) {
            thirdIsGet = false;
        } else if (ZBObjectBase* first = FirstOf(TARGET_ALL, 0)) {
            ok = Variable_GetValue(first, id, arrayIndex, out, prepareWrite, grow);
            thirdIsGet = false;
        }
    } else if (n == TARGET_NOONE) {
        RValue_Release(out);
        RValue_InitUndefined(out);
        return true;
    } else if (n == TARGET_GLOBAL) {
        ok = g_pGlobalObject && Variable_GetValue(g_pGlobalObject, id, arrayIndex, out, prepareWrite, grow);
    } else if (n >= 0 && n < VARIABLE_ID_BASE) {
        ok = Variable_GetValueOnObjectChecked(n, id, arrayIndex, out, prepareWrite, grow);
    } else if (n >= VARIABLE_ID_BASE) {
        bool exists = false;
        ZBObjectBase* inst = FindInstance(n, &exists);
        if (inst == nullptr) {
            RValue_Release(out);
            RValue_InitUnset(out);
            return true;
        }
        ok = Variable_GetValue(inst, id, arrayIndex, out, prepareWrite, grow);
    }
    if (!ok) ReportFailedRead(n, id, arrayIndex, thirdIsGet, nullptr);
    return ok;
}

bool Variable_GetValueFromTargetChecked(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out,
                                        bool prepareWrite, bool grow)
{
    if (KindOf(target) == VALUE_STRUCT) {
        ZBObjectBase* o = target->pObj;
        if (o && Variable_GetValue(o, id, arrayIndex, out, prepareWrite, grow)) return true;
        int32_t n = -1;
        if (o && ZBObject_IsInstance(o) && g_VariableInstanceHooks.objectIndexOf) n = g_VariableInstanceHooks.objectIndexOf(o);
        ReportFailedRead(n, id, arrayIndex, false, o);
        return false;
    }
    return Variable_GetValueOnIdChecked(TargetToInt(target), id, arrayIndex, out, prepareWrite, grow);
}

// ---------------------------------------------------------------------------
// Writes through a target

namespace {

struct WriteContext {
    int32_t id;
    int32_t arrayIndex;
    RValue* value;
    bool result;
    bool direct;
};

void DirectStore(ZBObjectBase* o, const WriteContext& w)
{
    GCContainerScope scope(o);
    RValue* slot = o->SlotById(w.id);
    Array_SetValue(slot, w.value, AsInstance(o), w.arrayIndex);
}

bool VisitWrite(ZBObjectBase* o, void* ctx)
{
    auto* w = static_cast<WriteContext*>(ctx);
    if (w->direct) DirectStore(o, *w);
    else w->result = Variable_SetValue(o, w->id, w->arrayIndex, w->value);
    return true;
}

int32_t ForEach(int32_t target, uint32_t lists, WriteContext* w)
{
    if (g_VariableInstanceHooks.forEach == nullptr) return 0;
    return g_VariableInstanceHooks.forEach(target, lists, VisitWrite, w);
}

}  // namespace

bool Variable_SetValueOnId(int32_t n, int32_t id, int32_t arrayIndex, RValue* value)
{
    WriteContext w{id, arrayIndex, value, false, false};
    if (n == TARGET_ALL) {
        if (!HasRoom()) return false;
        if (ForEach(TARGET_ALL, 0, &w) == 0) {
            Error_Report("Unable to find any instance for object index '%d'", n);
            return false;
        }
        return w.result;
    }
    if (n >= 0 && n < VARIABLE_ID_BASE) {
        if (ForEach(n, kAllLists, &w) == 0) {
            const char* name = ObjectName(n);
            Error_Report("Unable to find any instance for object index '%d' name '%s'", n, name ? name : "(null)");
            return false;
        }
        return w.result;
    }
    if (n >= VARIABLE_ID_BASE) {
        bool exists = false;
        ZBObjectBase* inst = FindInstance(n, &exists);
        if (inst == nullptr) {
            if (!exists) Error_Report("Unable to find any instance for object index '%d'", n);
            return false;
        }
        return Variable_SetValue(inst, id, arrayIndex, value);
    }
    return false;
}

bool Variable_SetValueOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (IsNumericTarget(target)) return Variable_SetValueOnId(TargetToInt(target), id, arrayIndex, value);
    if (KindOf(target) == VALUE_STRUCT && target->pObj) return Variable_SetValue(target->pObj, id, arrayIndex, value);
    return false;
}

bool Variable_SetValueOnIdDirect(int32_t n, int32_t id, int32_t arrayIndex, RValue* value)
{
    WriteContext w{id, arrayIndex, value, true, true};
    if (n == TARGET_ALL) {
        if (HasRoom()) ForEach(TARGET_ALL, 0, &w);
        return true;
    }
    if (n >= VARIABLE_ID_BASE) {
        bool exists = false;
        if (ZBObjectBase* inst = FindInstance(n, &exists)) DirectStore(inst, w);
        return true;
    }
    if (n >= 0) {
        ForEach(n, TARGET_LIST_OBJECT | TARGET_LIST_PENDING_CHANGE, &w);
        return true;
    }
    return false;
}

bool Variable_SetValueOnTargetDirect(const RValue* target, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (KindOf(target) == VALUE_STRUCT) return target->pObj ? Variable_SetValue(target->pObj, id, arrayIndex, value) : false;
    return Variable_SetValueOnIdDirect(TargetToInt(target), id, arrayIndex, value);
}

// ---------------------------------------------------------------------------
// Names

ZBObjectBase* Instance_FirstOfTarget(CInstance* self, CInstance* other, int32_t target)
{
    switch (target) {
    case TARGET_SELF:
        return reinterpret_cast<ZBObjectBase*>(self);
    case TARGET_OTHER:
        return reinterpret_cast<ZBObjectBase*>(other);
    case TARGET_NOONE:
        return nullptr;
    case TARGET_GLOBAL:
        return g_pGlobalObject;
    case TARGET_ALL:
        return FirstOf(TARGET_ALL, 0);
    default:
        break;
    }
    if (target >= VARIABLE_ID_BASE) {
        bool exists = false;
        return FindInstance(target, &exists);
    }
    // As an iterator meets them: an instance changed into the object or
    // activated earlier in this step is not on the object's lists yet.
    return target >= 0 ? FirstOf(target, kAllLists) : nullptr;
}

const char* Variable_GetTargetName(CInstance* self, CInstance* other, int32_t target)
{
    ZBObjectBase* o = Instance_FirstOfTarget(self, other, target);
    const char* name = nullptr;
    if (o != nullptr) {
        if (ZBObject_IsInstance(o)) {
            name = TypeName(o);
        } else if (o->m_kind == OBJECT_KIND_ACCESSOR_PAIR) {
            name = "accessor";
        } else if (o->m_kind == OBJECT_KIND_METHOD) {
            name = "function";
        } else if (o->m_className) {
            name = o->m_className;
            if (strncmp(name, "___struct___", 12) == 0) name = "struct";
            else if (strncmp(name, "txs_Script_", 11) == 0) name += 11;
        }
    }
    if (name == nullptr || *name == 0) {
        g_VariableNotFound = true;
        return "<unknown_object>";
    }
    return name;
}
