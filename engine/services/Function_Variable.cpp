// The variable and struct built-ins over the object model's member slots.
#include "services/Function_Variable.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Global.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"

namespace {

// Ids below this mark are the instance built-ins (x, sprite_index, ...).
int32_t Variable_FirstArgumentMark()
{
    const int32_t id = Variable_BuiltIn_Find("argument_relative");
    return id >= 0 ? id : BuiltinGlobalsStart;
}

int32_t Variable_IdForRead(const char* name)
{
    const int32_t id = Variable_BuiltIn_Find(name);
    return id >= 0 ? id : Code_Variable_Find(name);
}

int32_t Variable_IdForWrite(const char* name)
{
    const int32_t id = Variable_BuiltIn_Find(name);
    return id >= 0 ? id : Code_Variable_Lookup(name);
}

// A target number that no int32 holds (NaN, 2^32 + an id) names no instance:
// by its low word it would name object 0 or the instance of that word.
int32_t Variable_TargetNumber(RValue* args) { return ZBGetIdHeld(args, 0, TARGET_NOONE); }

// The first object a target names: a struct value is itself, anything else
// an instance target (id, object, self, other, all). Found again once later
// arguments are read: their valueOf or toString is game code and may have
// destroyed the instance found before (the number is read from a plain
// value, so nothing runs or is reported twice).
ZBObjectBase* Variable_Target(RValue* args, CInstance* self, CInstance* other)
{
    if (KindOf(&args[0]) == VALUE_STRUCT) return args[0].pObj;
    return Instance_FirstOfTarget(self, other, Variable_TargetNumber(args));
}

// Reads a member; false when it cannot be read or is unset.
bool Variable_Read(ZBObjectBase* object, int32_t id, RValue* out)
{
    RValue_InitUnset(out);
    if (!Variable_GetValue(object, id, NO_ARRAY_INDEX, out, false, false)) {
        RValue_Release(out);
        RValue_InitUndefined(out);
        return false;
    }
    if (KindOf(out) == VALUE_UNSET) {
        RValue_InitUndefined(out);
        return false;
    }
    return true;
}

// A direct slot array covers the ids below its capacity; every other id of
// the object, named members among them, lives in its member map.
bool Variable_HasOwnSlot(ZBObjectBase* o, int32_t id)
{
    if (o->m_directSlots && id >= 0 && static_cast<uint32_t>(id) < o->m_directCapacity)
        return KindOf(&o->m_directSlots[id]) != VALUE_UNSET;
    return o->m_slotMap && o->m_slotMap->Find(id) != nullptr;
}

// A member record of the unset kind reads as missing: the delete operator
// leaves one behind, and a compiled read of an absent member makes one.
bool Variable_IsSetMember(const RValue* record) { return KindOf(record) != VALUE_UNSET; }

bool Variable_HasSetOwnSlot(ZBObjectBase* o, int32_t id)
{
    if (o->m_directSlots && id >= 0 && static_cast<uint32_t>(id) < o->m_directCapacity)
        return Variable_IsSetMember(&o->m_directSlots[id]);
    const RValue* record = o->m_slotMap ? o->m_slotMap->Find(id) : nullptr;
    return record != nullptr && Variable_IsSetMember(record);
}

bool Variable_HasSlotOnChain(ZBObjectBase* o, int32_t id)
{
    for (; o != nullptr; o = o->m_prototype)
        if (Variable_HasSetOwnSlot(o, id)) return true;
    return false;
}

// True when the nearest object along o's prototypes that holds id, o itself
// not holding it, holds a native accessor there (an effect's "mix").
bool Variable_InheritsAccessor(ZBObjectBase* o, int32_t id)
{
    if (Variable_HasOwnSlot(o, id)) return false;
    for (ZBObjectBase* p = o->m_prototype; p != nullptr; p = p->m_prototype) {
        const RValue* r = p->m_slotMap ? p->m_slotMap->Find(id) : nullptr;
        if (r == nullptr) continue;
        return KindOf(r) == VALUE_STRUCT && r->pObj && r->pObj->m_kind == OBJECT_KIND_PROPERTY;
    }
    return false;
}

bool Variable_InstanceHas(ZBObjectBase* o, int32_t id)
{
    RValue value;
    const bool has = Variable_Read(o, id, &value);
    RValue_Release(&value);
    return has;
}

void F_VariableGlobalExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = Variable_IdForRead(ZBGetString(args, 0));
    RValue_InitBool(&result, id >= 0 && g_pGlobalObject && Variable_InstanceHas(g_pGlobalObject, id));
}

void F_VariableGlobalGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ZBGetString(args, 0);
    int32_t id = Variable_BuiltIn_Find(name);
    if (id >= 0 && id < Variable_FirstArgumentMark()) return;
    if (id < 0) id = Code_Variable_Find(name);
    if (id < 0 || g_pGlobalObject == nullptr) return;
    RValue value;
    Variable_Read(g_pGlobalObject, id, &value);
    RValue_Release(&result);
    result = value;
}

void F_VariableGlobalSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ZBGetString(args, 0);
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin < 0) Variable_Global_SetElement(Code_Variable_Lookup(name), NO_ARRAY_INDEX, &args[1]);
    else if (builtin >= Variable_FirstArgumentMark() && g_pGlobalObject)
        Variable_SetValue(g_pGlobalObject, builtin, NO_ARRAY_INDEX, &args[1]);
}

void F_VariableExists(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    RValue_InitBool(&result, 0);
    if (KindOf(&args[0]) == VALUE_STRUCT) {
        RValue_SetBool(&result, Struct_HasMember(args[0].pObj, ZBGetString(args, 1)));
        return;
    }
    const int32_t target = Variable_TargetNumber(args);
    const std::string name = ZBGetString(args, 1);
    InstanceIterator it;
    it.Start(target, reinterpret_cast<ZBObjectBase*>(self), reinterpret_cast<ZBObjectBase*>(other), false);
    for (ZBObjectBase* o = it.Next(); o != nullptr; it.Advance(), o = it.Next()) {
        if (ZBObject_IsInstance(o) &&
            (reinterpret_cast<CInstance*>(o)->m_instanceFlags & INSTANCE_SKIP_MASK) != 0)
            continue;
        const int32_t id = Variable_IdForRead(name.c_str());
        if (id < 0) continue;
        const bool has = ZBObject_IsInstance(o) ? Variable_InstanceHas(o, id) : Variable_HasSlotOnChain(o, id);
        if (has) {
            RValue_SetBool(&result, 1);
            return;
        }
    }
}

void F_VariableGet(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    ZBObjectBase* object = Variable_Target(args, self, other);
    if (object == nullptr) return;
    const int32_t id = Variable_IdForRead(ZBGetString(args, 1));
    if (id < 0) return;
    object = Variable_Target(args, self, other);
    if (object == nullptr) return;
    RValue value;
    Variable_Read(object, id, &value);
    RValue_Release(&result);
    result = value;
}

// The name checks of the writers: reported, and the write still goes on when
// the report returns.
void Variable_CheckWriteName(const char* name, const char* emptyMessage)
{
    if (name[0] == '@' && name[1] == '@') Error_Report("illegal to use internal names (names that start with @@)");
    else if (name[0] == '\0') Error_ReportText(emptyMessage);
}

void F_VariableSet(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const std::string name = ZBGetString(args, 1);
    Variable_CheckWriteName(name.c_str(), "variable_struct_set: illegal to use empty names");
    ZBObjectBase* object = Variable_Target(args, self, other);
    if (object == nullptr) return;
    Variable_SetValue(object, Variable_IdForWrite(name.c_str()), NO_ARRAY_INDEX, &args[2]);
}

// The value a slot holds before a write, as the script reads it: a slot
// made just now is undefined, a native accessor answers through its getter.
void Variable_OldSlotValue(ZBObjectBase* object, int32_t id, const RValue* slot, RValue* result)
{
    if (KindOf(slot) == VALUE_UNSET) return;
    if (KindOf(slot) == VALUE_STRUCT && slot->pObj && slot->pObj->m_kind == OBJECT_KIND_PROPERTY) {
        RValue old;
        Variable_Read(object, id, &old);
        RValue_Release(result);
        *result = old;
        return;
    }
    RValue_Assign(result, slot);
}

// A rollback session checks the writes into its managed instances (read-only
// while it draws, no references to unmanaged ones): those writes take the
// path that holds the check.
bool Variable_SessionChecksWrite(ZBObjectBase* object)
{
    return g_RollbackGameRunning && ZBObject_IsInstance(object) && g_VariableInstanceHooks.isManaged &&
           g_VariableInstanceHooks.isManaged(object);
}

// set_pre answers the written value, set_post the value before the write.
void Variable_SetPrePost(RValue& result, CInstance* self, CInstance* other, RValue* args, bool post)
{
    const std::string name = ZBGetString(args, 1);
    Variable_CheckWriteName(name.c_str(),
                            post ? "variable_struct_set: illegal to use empty names" : "illegal to use empty names");
    ZBObjectBase* object = Variable_Target(args, self, other);
    if (object == nullptr) return;
    const int32_t id = Variable_IdForWrite(name.c_str());
    // An inherited accessor is written through, as the plain setters do: a
    // new own member would hide it, and the effect it stands for would keep
    // its value.
    if (object != g_pGlobalObject && id > Variable_FirstArgumentMark() && !Variable_InheritsAccessor(object, id) &&
        !Variable_SessionChecksWrite(object)) {
        // Popped also when a setter's report unwinds through the write.
        GCContainerScope container(object);
        RValue* slot = object->LookupOwnSlot(id);
        if (post) {
            Variable_OldSlotValue(object, id, slot, &result);
            // A property's getter is game code: it may have removed the
            // member, whose record then lies on the free list.
            slot = object->LookupOwnSlot(id);
        }
        Array_SetValue(slot, &args[2], reinterpret_cast<CInstance*>(object), NO_ARRAY_INDEX);
    } else {
        if (post) {
            RValue old;
            Variable_Read(object, id, &old);
            RValue_Release(&result);
            result = old;
        }
        Variable_SetValue(object, id, NO_ARRAY_INDEX, &args[2]);
    }
    if (!post) RValue_Assign(&result, &args[2]);
}

void F_VariableStructSetPre(RValue& r, CInstance* s, CInstance* o, int32_t, RValue* a) { Variable_SetPrePost(r, s, o, a, false); }
void F_VariableStructSetPost(RValue& r, CInstance* s, CInstance* o, int32_t, RValue* a) { Variable_SetPrePost(r, s, o, a, true); }

// A hash past the int32 range is held at its nearest end, which names no
// variable, instead of wrapping round onto one (2^32 is not the hash of x).
int32_t Variable_HashArgument(RValue* args, int32_t i) { return ZBGetInt32Held(args, i); }

void F_StructGetFromHash(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    ZBObjectBase* object = Variable_Target(args, self, other);
    const int32_t id = Variable_HashArgument(args, 1);
    if (object == nullptr || !Code_Variable_IsNamed(id)) return;
    object = Variable_Target(args, self, other);
    if (object == nullptr) return;
    RValue value;
    Variable_Read(object, id, &value);
    RValue_Release(&result);
    result = value;
}

void F_StructSetFromHash(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    ZBObjectBase* object = Variable_Target(args, self, other);
    const int32_t id = Variable_HashArgument(args, 1);
    if (object == nullptr) return;
    if (!Code_Variable_IsNamed(id)) {
        Error_Report("struct_set_from_hash :: %d is not a variable hash", id);
        return;
    }
    object = Variable_Target(args, self, other);
    if (object == nullptr) return;
    Variable_SetValue(object, id, NO_ARRAY_INDEX, &args[2]);
}


void F_VariableGetNames(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    RValue_Release(&result);
    RValue_InitArray(&result);
    ZBObjectBase* object = Variable_Target(args, self, other);
    if (object == nullptr || object->m_slotMap == nullptr) return;
    std::vector<int32_t> ids;
    object->m_slotMap->ForEach([&](int32_t id, RValue* record) {
        if (Variable_IsSetMember(record)) ids.push_back(id);
    });
    int32_t index = 0;
    for (int32_t id : ids) {
        const char* name = Code_Variable_GetName(0, id);
        if (name == nullptr || (name[0] == '<' && name[1] == 'u')) continue;
        RValue text;
        RValue_InitString(&text, name);
        Array_SetValueDirect(&result, &text, nullptr, index++);
        RValue_Release(&text);
    }
}

void F_VariableNamesCount(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    ZBObjectBase* object = Variable_Target(args, self, other);
    int32_t count = 0;
    if (object && object->m_slotMap)
        object->m_slotMap->ForEach([&](int32_t, RValue* record) { count += Variable_IsSetMember(record) ? 1 : 0; });
    RValue_InitReal(&result, object == nullptr ? -1 : count);
}

void Struct_RemoveMember(ZBObjectBase* object, const char* name)
{
    if (object == nullptr || object->m_slotMap == nullptr) return;
    int32_t id = Variable_IdForRead(name);
    RValue* record = id >= 0 ? object->m_slotMap->Find(id) : nullptr;
    if (record == nullptr) {
        id = Code_Variable_Find(name);
        record = id >= 0 ? object->m_slotMap->Find(id) : nullptr;
    }
    if (record == nullptr) return;
    object->m_slotMap->Remove(id);
    RValue_Release(record);
    RValue_InitUndefined(record);
    ValueSlot_Free(record);
}

void F_VariableStructRemove(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    ZBObjectBase* object = Variable_Target(args, self, other);
    const std::string name = ZBGetString(args, 1);
    if (object != nullptr) object = Variable_Target(args, self, other);
    Struct_RemoveMember(object, name.c_str());
}

void F_StructForeach(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    if (KindOf(&args[0]) != VALUE_STRUCT || args[0].pObj == nullptr) {
        Error_Report("struct_foreach :: argument 0 should be of type struct");
        return;
    }
    ZBObjectBase* object = args[0].pObj;
    RValue* method = ZBGetMethod(args, 1, self, other);
    if (method == nullptr || KindOf(method) != VALUE_STRUCT || method->pObj == nullptr ||
        method->pObj->m_kind != OBJECT_KIND_METHOD)
        return;
    ZBObjectBase* callable = method->pObj;
    // The map is read again at every step, so members the callback adds or
    // removes are seen in their slots; each value is held while it is called.
    for (int32_t i = 0; object->m_slotMap && i < object->m_slotMap->Capacity(); ++i) {
        int32_t id = -1;
        RValue* record = nullptr;
        if (!object->m_slotMap->EntryAt(i, &id, &record) || !Variable_IsSetMember(record)) continue;
        // Released on every way out, a script exception from the callback too.
        struct CallValues {
            RValue call[2];
            RValue out;
            ~CallValues()
            {
                RValue_Release(&out);
                RValue_Release(&call[0]);
                RValue_Release(&call[1]);
            }
        } values;
        RValue_InitUndefined(&values.out);
        RValue_InitUndefined(&values.call[1]);
        RValue_InitString(&values.call[0], Code_Variable_GetName(0, id) ? Code_Variable_GetName(0, id) : "");
        RValue_CopyConstruct(&values.call[1], record);
        JS_CallMethod(reinterpret_cast<ZBObjectBase*>(self), reinterpret_cast<ZBObjectBase*>(other), &values.out,
                      callable, 2, values.call);
    }
}

// ---- variable_clone ----

// Source container -> its clone, for shared parts and cycles.
std::unordered_map<const void*, RValue>* s_cloneVisited = nullptr;

// Installs a visited map for one clone and empties it afterwards, also when a
// report unwinds through the clone. A clone that game code makes while another
// runs (an accessor's setter called by a member write) has a map of its own and
// gives the outer clone's back.
struct CloneVisitedScope {
    std::unordered_map<const void*, RValue> visited;
    std::unordered_map<const void*, RValue>* outer = s_cloneVisited;
    explicit CloneVisitedScope(size_t reserve)
    {
        visited.reserve(reserve);
        s_cloneVisited = &visited;
    }
    ~CloneVisitedScope()
    {
        for (auto& entry : visited) RValue_Release(&entry.second);
        s_cloneVisited = outer;
    }
    CloneVisitedScope(const CloneVisitedScope&) = delete;
    CloneVisitedScope& operator=(const CloneVisitedScope&) = delete;
};

// A native accessor: a member whose value is a property object.
bool Variable_IsNativeAccessor(const RValue* value)
{
    return KindOf(value) == VALUE_STRUCT && value->pObj && value->pObj->m_kind == OBJECT_KIND_PROPERTY;
}

// The ids of the native accessors along a prototype chain (the members of a
// native class: audio effects and buses, sequence objects).
std::vector<int32_t> Variable_ChainAccessorIds(ZBObjectBase* chain)
{
    std::vector<int32_t> ids;
    for (ZBObjectBase* p = chain; p != nullptr; p = p->m_prototype) {
        if (p->m_slotMap == nullptr) continue;
        p->m_slotMap->ForEach([&](int32_t id, RValue* value) {
            if (Variable_IsNativeAccessor(value)) ids.push_back(id);
        });
    }
    return ids;
}

// An object of a native class (an effect, a weak reference, ...): its
// accessors were made for it. A plain or static struct is never read through
// them here, even one linked to a native prototype.
bool Variable_IsNativeObject(const ZBObjectBase* o)
{
    return o->m_kind != OBJECT_KIND_STRUCT && o->m_kind != OBJECT_KIND_PROTOTYPE;
}

// The source's own members, and for an object of a native class the values
// its accessors (own and inherited) read.
void Variable_HoldCloneMembers(ZBObjectBase* from, const std::vector<int32_t>& accessorIds, HeldMembers* held)
{
    const bool native = Variable_IsNativeObject(from);
    std::vector<int32_t> readIds;
    if (from->m_slotMap) {
        from->m_slotMap->ForEach([&](int32_t id, RValue* value) {
            if (!Variable_IsSetMember(value)) return;
            if (native && Variable_IsNativeAccessor(value)) readIds.push_back(id);
            else held->Add(id, value);
        });
    }
    if (!native) return;
    // An inherited accessor the object shadows with a member of its own, or
    // one found twice along the chain, is read once.
    const auto has = [](const std::vector<int32_t>& ids, int32_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    for (int32_t id : accessorIds)
        if (!has(held->ids, id) && !has(readIds, id)) readIds.push_back(id);
    for (int32_t id : readIds) {
        RValue value;
        if (Variable_Read(from, id, &value)) held->Add(id, &value);
        RValue_Release(&value);
    }
}

void Variable_CloneStruct(RValue* out, const RValue* source, int32_t depth)
{
    ZBObjectBase* from = source->pObj;
    if (from->m_kind == OBJECT_KIND_PROTOTYPE) Error_Report("Unable to clone a static structure");
    if (depth <= 0) {
        RValue_CopyConstruct(out, source);
        return;
    }
    RValue_InitUndefined(out);
    ZBObjectBase* clone = RValue_SetNewStruct(out);
    clone->m_className = from->m_className;
    // A native class's accessors read and write the object they were made
    // for: on the plain clone they would read past it. Such a clone keeps the
    // plain prototype and takes the values they read as its own members.
    const std::vector<int32_t> accessorIds =
        Variable_IsNativeObject(from) ? Variable_ChainAccessorIds(from->m_prototype) : std::vector<int32_t>();
    if (accessorIds.empty()) {
        clone->m_prototype = from->m_prototype;
        if (from->m_prototype) GC_WriteBarrier(clone, from->m_prototype);
    }
    RValue_CopyConstruct(&(*s_cloneVisited)[from], out);
    // The members' values are held for the walk: a member write may run an
    // accessor's setter (game code) that removes members of the source, whose
    // records then go to other members.
    HeldMembers held;
    Variable_HoldCloneMembers(from, accessorIds, &held);
    for (size_t k = 0; k < held.ids.size(); ++k) {
        const int32_t id = held.ids[k];
        RValue* value = &held.values.values[k];
        if (KindOf(value) == VALUE_STRUCT && value->pObj && value->pObj->m_kind == OBJECT_KIND_METHOD) {
            auto* method = static_cast<CScriptRef*>(value->pObj);
            if (KindOf(&method->m_boundSelf) == VALUE_STRUCT && method->m_boundSelf.pObj == from) {
                RValue rebound;
                RValue_InitUndefined(&rebound);
                CScriptRef* copy = Method_NewEmpty(&rebound);
                copy->m_script = method->m_script;
                copy->m_builtin = method->m_builtin;
                copy->m_compiled = method->m_compiled;
                RValue_CopyConstruct(&copy->m_kept, &method->m_kept);
                copy->m_boundSelf.pObj = clone;
                copy->m_boundSelf.flags = 0;
                copy->m_boundSelf.kind = VALUE_STRUCT;
                copy->m_staticStruct = method->m_staticStruct;
                copy->m_hasInstance = method->m_hasInstance;
                copy->m_construct = method->m_construct;
                copy->m_name = method->m_name;
                // A built-in's count, and the "length" game code reads.
                copy->m_builtinLength = method->m_builtinLength;
                if (const RValue* length = method->FindOwnValue("length")) copy->AddRValue("length", length, 0);
                // Only the value's own flags: the collector's marks are the
                // copy's (one copied "queued" was never marked and freed it).
                constexpr uint32_t kOwn = OBJECT_FLAG_EXTENSIBLE | OBJECT_FLAG_CONSTRUCTOR;
                copy->m_flags = (copy->m_flags & ~kOwn) | (method->m_flags & kOwn);
                GC_WriteBarrier(copy, clone);
                Variable_SetValue(clone, id, NO_ARRAY_INDEX, &rebound);
                RValue_Release(&rebound);
            } else {
                Variable_SetValue(clone, id, NO_ARRAY_INDEX, value);
            }
            continue;
        }
        RValue member;
        Variable_CloneValue(&member, value, depth - 1);
        Variable_SetValue(clone, id, NO_ARRAY_INDEX, &member);
        RValue_Release(&member);
    }
}

void Variable_CloneArray(RValue* out, const RValue* source, int32_t depth)
{
    if (depth <= 0 || source->pRefArray == nullptr) {
        RValue_CopyConstruct(out, source);
        return;
    }
    RefArray* from = source->pRefArray;
    RValue_InitArray(out);
    RValue_CopyConstruct(&(*s_cloneVisited)[from], out);
    for (int32_t i = from->length - 1; i >= 0; --i) {
        // Cloning an element may run game code (an accessor's setter) that
        // shrinks the array: what is no longer there is not read.
        if (i >= from->length) continue;
        RValue element;
        Variable_CloneValue(&element, Array_ItemPtr(from, i), depth - 1);
        Array_SetValueDirect(out, &element, nullptr, i);
        RValue_Release(&element);
    }
}

void F_VariableClone(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    double asked = argc >= 2 ? ZBGetReal(args, 1) : 128;
    if (!(asked > 0)) asked = 0;
    if (asked > VARIABLE_CLONE_MAX_DEPTH) asked = VARIABLE_CLONE_MAX_DEPTH;
    RValue clone;
    {
        CloneVisitedScope scope(static_cast<size_t>(asked));
        Variable_CloneValue(&clone, &args[0], static_cast<int32_t>(asked));
    }
    RValue_Release(&result);
    result = clone;
}

void F_VariableGetHash(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ZBGetString(args, 0);
    RValue_InitReal(&result, strcmp(name, "@@Dispose@@") == 0 ? -1 : Code_Variable_Lookup(name));
}

void F_StaticGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ZBObjectBase* found = nullptr;
    if (KindOf(&args[0]) == VALUE_STRUCT && args[0].pObj && args[0].pObj->m_kind != OBJECT_KIND_INSTANCE)
        found = args[0].pObj->m_prototype;
    else
        found = Function_GetStaticStruct(ZBGetInt32Held(args, 0));  // past the range: no function
    if (found == nullptr) return;
    RValue_Release(&result);
    result.pObj = found;
    result.flags = 0;
    result.kind = VALUE_STRUCT;
}

void F_StaticSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    ZBObjectBase* target = ZBGetStruct(args, 0);
    ZBObjectBase* prototype = ZBGetStruct(args, 1);
    if (target == nullptr) return;
    if (Struct_ChainHolds(prototype, target)) {
        Error_Report("static_set :: argument 2 would make the struct its own static struct");
        return;
    }
    target->m_prototype = prototype;
    if (prototype) GC_WriteBarrier(target, prototype);
}

const BuiltinFunctionRow kVariableRows[] = {
    {"variable_global_exists", F_VariableGlobalExists, 1},
    {"variable_global_get", F_VariableGlobalGet, 1},
    {"variable_global_set", F_VariableGlobalSet, 2},
    {"variable_instance_exists", F_VariableExists, 2},
    {"variable_instance_get", F_VariableGet, 2},
    {"variable_instance_set", F_VariableSet, 3},
    {"variable_instance_get_names", F_VariableGetNames, 1},
    {"variable_instance_names_count", F_VariableNamesCount, 1},
    {"variable_struct_exists", F_VariableExists, 2},
    {"variable_struct_get", F_VariableGet, 2},
    {"variable_struct_set", F_VariableSet, 3},
    {"variable_struct_set_pre", F_VariableStructSetPre, 3},
    {"variable_struct_set_post", F_VariableStructSetPost, 3},
    {"variable_struct_get_names", F_VariableGetNames, 1},
    {"variable_struct_names_count", F_VariableNamesCount, 1},
    {"variable_struct_remove", F_VariableStructRemove, 2},
    {"variable_clone", F_VariableClone, -1},
    {"variable_get_hash", F_VariableGetHash, 1},
    {"struct_exists", F_VariableExists, 2},
    {"struct_get", F_VariableGet, 2},
    {"struct_get_from_hash", F_StructGetFromHash, 2},
    {"struct_set", F_VariableSet, 3},
    {"struct_set_from_hash", F_StructSetFromHash, 3},
    {"struct_get_names", F_VariableGetNames, 1},
    {"struct_names_count", F_VariableNamesCount, 1},
    {"struct_remove", F_VariableStructRemove, 2},
    {"struct_foreach", F_StructForeach, 2},
    {"static_get", F_StaticGet, 1},
    {"static_set", F_StaticSet, 2},
};

}  // namespace

bool Struct_HasMember(ZBObjectBase* object, const char* name)
{
    const int32_t id = Variable_IdForRead(name);
    if (id < 0 || object == nullptr) return false;
    if (ZBObject_IsInstance(object)) return Variable_InstanceHas(object, id);
    return Variable_HasSlotOnChain(object, id);
}

void Variable_CloneValue(RValue* out, const RValue* source, int32_t depth)
{
    if (s_cloneVisited == nullptr) {
        CloneVisitedScope scope(16);
        Variable_CloneValue(out, source, depth);
        return;
    }
    const uint32_t kind = KindOf(source);
    if ((kind == VALUE_ARRAY || kind == VALUE_STRUCT)) {
        auto found = s_cloneVisited->find(kind == VALUE_ARRAY ? static_cast<const void*>(source->pRefArray)
                                                              : static_cast<const void*>(source->pObj));
        if (found != s_cloneVisited->end()) {
            RValue_CopyConstruct(out, &found->second);
            return;
        }
    }
    switch (kind) {
    case VALUE_ARRAY: Variable_CloneArray(out, source, depth); return;
    case VALUE_STRUCT:
        if (source->pObj == nullptr) break;
        Variable_CloneStruct(out, source, depth);
        return;
    case VALUE_UNSET:
        RValue_InitUndefined(out);
        Error_Report("STRING argument is unset");
        return;
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_NULL:
    case VALUE_ITERATOR: RValue_InitUndefined(out); return;
    default: break;
    }
    RValue_CopyConstruct(out, source);
}

void VariableStruct_RegisterBuiltins() { Function_Attach(kVariableRows); }
