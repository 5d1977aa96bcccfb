#include "debug/Debug_Refs.h"

#include <vector>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "objects/Instance_Iterator.h"

namespace {

std::vector<DebugRef*> s_DebugRefs;  // never freed: handles stay valid for the whole run

int32_t Ref_Register(DebugRef* ref)
{
    s_DebugRefs.push_back(ref);
    return static_cast<int32_t>(s_DebugRefs.size()) - 1;
}

CWeakRef* Ref_MakeWeak(ZBObjectBase* object)
{
    auto* weak = new CWeakRef();
    weak->SetTarget(object);
    object->AddWeakRef(weak);
    GC_AddRoot(weak);
    return weak;
}

// The index a reference reads at: its key's current value, else the fixed one.
bool Ref_Index(const DebugRef& r, int32_t* index)
{
    *index = r.index;
    if (!r.key) return true;
    RValue k;
    RValue_InitUndefined(&k);
    const bool ok = r.key->Get(&k);
    if (ok) *index = ZBGetInt32(&k, 0);
    RValue_Release(&k);
    return ok;
}

// The parent's array value (a new reference the caller releases); false when
// the parent cannot be read or holds no array.
bool Ref_ParentArray(const DebugRef& r, RValue* array)
{
    RValue_InitUndefined(array);
    return r.parent->Get(array) && KindOf(array) == VALUE_ARRAY;
}

void F_RefCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue_InitUndefined(&result);
    if (argc < 1) return;
    int32_t handle = -1;
    const bool firstIsRef = KindOf(&args[0]) == VALUE_REF;
    const auto firstType = static_cast<uint32_t>(args[0].bits >> 32);
    if (firstIsRef && firstType == REFTYPE_DBGREF) {
        const auto parent = static_cast<int32_t>(args[0].bits & 0xffffffffu);
        if (argc < 2) {
            handle = Ref_CreateFromRefIndex(parent, DEBUG_REF_NO_INDEX);
        } else if (KindOf(&args[1]) == VALUE_REF) {
            const auto type = static_cast<uint32_t>(args[1].bits >> 32);
            if (type != REFTYPE_DBGREF) {
                Error_Report("argument 1 invalid handle, expecting dbgref got %s", RefType_Name(type));
                return;
            }
            handle = Ref_CreateFromRefKey(parent, static_cast<int32_t>(args[1].bits & 0xffffffffu));
        } else {
            handle = Ref_CreateFromRefIndex(parent, ZBGetInt32(args, 1));
        }
    } else if (firstIsRef && firstType != REFTYPE_INSTANCE && firstType != REFTYPE_OBJECT) {
        Error_Report("argument 0 invalid handle, expecting dbgref got %s", RefType_Name(firstType));
        return;
    } else {
        ZBObjectBase* object = nullptr;
        if (KindOf(&args[0]) == VALUE_STRUCT) {
            object = args[0].pObj;
        } else {
            InstanceIterator it;
            it.Start(ZBGetInt32(args, 0), reinterpret_cast<ZBObjectBase*>(self), reinterpret_cast<ZBObjectBase*>(other),
                     false);
            object = it.Next();
        }
        if (!object || argc < 2) {
            Error_Report("Unable to create a ref");
            return;
        }
        int32_t id = -1;
        std::string name;
        if (KindOf(&args[1]) == VALUE_STRING) {
            name = ZBGetString(args, 1);
            id = Code_Variable_FindOrAdd(name.c_str());
        } else {
            id = ZBGetInt32(args, 1);
            const char* known = Code_Variable_GetName(0, id);
            name = known ? known : "";
        }
        if (argc >= 3 && KindOf(&args[2]) == VALUE_REF && static_cast<uint32_t>(args[2].bits >> 32) == REFTYPE_DBGREF)
            handle = Ref_CreateFromObjectRefKey(name.c_str(), object, id, static_cast<int32_t>(args[2].bits & 0xffffffffu));
        else
            handle = Ref_CreateFromObject(name.c_str(), object, id, argc >= 3 ? ZBGetInt32(args, 2) : DEBUG_REF_NO_INDEX);
    }
    if (handle < 0) {
        Error_Report("Unable to create a ref");
        return;
    }
    RValue_InitRef(&result, REFTYPE_DBGREF, handle);
}

const BuiltinFunctionRow kRefRows[] = {{"ref_create", F_RefCreate, -1}};

}  // namespace

bool DebugRef::Get(RValue* out) const
{
    int32_t i = 0;
    if (!Ref_Index(*this, &i)) return false;
    if (parent) {
        RValue array;
        bool ok = Ref_ParentArray(*this, &array);
        if (ok) {
            RValue_Release(out);
            ok = Array_GetElement(out, &array, nullptr, i, false, false);
        }
        RValue_Release(&array);
        return ok;
    }
    ZBObjectBase* object = target ? target->m_target : nullptr;
    if (!object) return false;
    RValue_Release(out);
    return Variable_GetValue(object, variableId, i, out, false, false);
}

bool DebugRef::Set(RValue* value) const
{
    int32_t i = 0;
    if (!Ref_Index(*this, &i)) return false;
    if (parent) {
        RValue array;
        bool ok = Ref_ParentArray(*this, &array);
        if (ok) {
            RValue* slot = Array_GetElementForWrite(&array, i);
            ok = slot != nullptr;
            if (ok) {
                RValue_Release(slot);
                RValue_CopyConstruct(slot, value);
            }
        }
        RValue_Release(&array);
        return ok;
    }
    ZBObjectBase* object = target ? target->m_target : nullptr;
    if (!object) return false;
    return Variable_SetValue(object, variableId, i, value);
}

int32_t Ref_CreateFromObject(const char* name, ZBObjectBase* object, int32_t variableId, int32_t index)
{
    auto* r = new DebugRef();
    r->target = Ref_MakeWeak(object);
    r->variableId = variableId;
    r->index = index;
    r->name = name ? name : "";
    return Ref_Register(r);
}

int32_t Ref_CreateFromObjectRefKey(const char* name, ZBObjectBase* object, int32_t variableId, int32_t key)
{
    DebugRef* k = Ref_Get(key);
    if (!k) return -1;
    auto* r = new DebugRef();
    r->target = Ref_MakeWeak(object);
    r->key = k;
    r->variableId = variableId;
    r->name = name ? name : "";
    return Ref_Register(r);
}

int32_t Ref_CreateFromRefIndex(int32_t parent, int32_t index)
{
    DebugRef* p = Ref_Get(parent);
    if (!p) return -1;
    auto* r = new DebugRef();
    r->parent = p;
    r->index = index;
    r->name = p->name;
    return Ref_Register(r);
}

int32_t Ref_CreateFromRefKey(int32_t parent, int32_t key)
{
    DebugRef* p = Ref_Get(parent);
    DebugRef* k = Ref_Get(key);
    if (!p || !k) return -1;
    auto* r = new DebugRef();
    r->parent = p;
    r->key = k;
    r->name = p->name;
    return Ref_Register(r);
}

DebugRef* Ref_Get(int32_t handle)
{
    return handle >= 0 && handle < static_cast<int32_t>(s_DebugRefs.size()) ? s_DebugRefs[handle] : nullptr;
}

int32_t Ref_Count() { return static_cast<int32_t>(s_DebugRefs.size()); }

void Ref_RegisterBuiltins() { Function_Attach(kRefRows); }

void Ref_Reset()
{
    for (DebugRef* r : s_DebugRefs) delete r;
    s_DebugRefs.clear();
}
