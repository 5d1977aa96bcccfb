#include "debug/Debug_Refs.h"

#include <vector>

#include "core/Array.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Variable.h"
#include "core/ZBObjectBase.h"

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

// Holds conversion errors back: a report only sets the error flag, which
// Failed reads; both are put back afterwards.
class QuietConversion {
public:
    QuietConversion()
    {
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
    }
    ~QuietConversion()
    {
        g_ErrorSuppress = m_suppress;
        g_ErrorFlag = m_flagged;
    }
    QuietConversion(const QuietConversion&) = delete;
    QuietConversion& operator=(const QuietConversion&) = delete;
    bool Failed() const { return g_ErrorFlag; }

private:
    bool m_suppress = g_ErrorSuppress, m_flagged = g_ErrorFlag;
};

// The index a reference reads at: its key's current value, else the fixed
// one; false when the key cannot be read or holds no number.
bool Ref_Index(const DebugRef& r, int32_t* index)
{
    *index = r.index;
    if (!r.key) return true;
    RValue k;
    RValue_InitUndefined(&k);
    const bool ok = r.key->Get(&k) && Ref_ValueInt32(&k, index);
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
        // The engine's element store: it tells the collector the array now holds the value.
        const bool ok = Ref_ParentArray(*this, &array) && i >= 0 && i <= ARRAY_MAX_INDEX;
        if (ok) Array_SetValue(&array, value, nullptr, i);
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

bool Ref_ValueNumber(const RValue* value, double* out)
{
    QuietConversion quiet;
    *out = RValue_AsReal(value);
    if (quiet.Failed()) *out = 0;
    return !quiet.Failed();
}

bool Ref_ValueInt32(const RValue* value, int32_t* out)
{
    QuietConversion quiet;
    *out = RValue_ToInt32(value);
    if (quiet.Failed()) *out = 0;
    return !quiet.Failed();
}

void Ref_Reset()
{
    for (DebugRef* r : s_DebugRefs) delete r;
    s_DebugRefs.clear();
}
