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

// Puts the array index error state back as it was: an element read that
// fails (past an array's end) sets it without a report, and left set it
// would become the report of game code's next failed read.
class KeepArrayErrorState {
public:
    KeepArrayErrorState() = default;
    ~KeepArrayErrorState() { g_ArrayErrorState = m_saved; }
    KeepArrayErrorState(const KeepArrayErrorState&) = delete;
    KeepArrayErrorState& operator=(const KeepArrayErrorState&) = delete;

private:
    ArrayErrorStateRecord m_saved = g_ArrayErrorState;
};

// A read through a reference follows its parent and its key, and theirs in
// turn: at most this many references in all. A chain made in a loop (each
// reference on the last one, or on it as both parent and key) would
// otherwise exhaust the stack, or take time that doubles with each link;
// past it the read fails.
constexpr int32_t kRefReadsMax = 1024;

bool Ref_Read(const DebugRef& r, RValue* out, int32_t& budget);

// A variable reference's element: none (the whole variable) or an index an
// array can have. A negative one reads nothing, and its write would turn a
// variable holding a number into an empty array and store nothing.
bool Ref_VariableIndexOk(int32_t index)
{
    return index == DEBUG_REF_NO_INDEX || (index >= 0 && index <= ARRAY_MAX_INDEX);
}

// The index a reference reads at: its key's current value, else the fixed
// one; false when the key cannot be read or holds no number. A key whose
// value converts to the no-index mark (NaN, a number past the int32 range)
// names no element: taken as it is, the reference would read the whole
// variable, and a control's write would put a number in place of its array.
bool Ref_Index(const DebugRef& r, int32_t* index, int32_t& budget)
{
    *index = r.index;
    if (!r.key) return true;
    RValue k;
    RValue_InitUndefined(&k);
    const bool ok = Ref_Read(*r.key, &k, budget) && Ref_ValueInt32(&k, index) && *index != DEBUG_REF_NO_INDEX;
    RValue_Release(&k);
    return ok;
}

// The parent's array value (a new reference the caller releases); false when
// the parent cannot be read or holds no array.
bool Ref_ParentArray(const DebugRef& r, RValue* array, int32_t& budget)
{
    RValue_InitUndefined(array);
    return Ref_Read(*r.parent, array, budget) && KindOf(array) == VALUE_ARRAY;
}

bool Ref_Read(const DebugRef& r, RValue* out, int32_t& budget)
{
    if (--budget < 0) return false;
    int32_t i = 0;
    if (!Ref_Index(r, &i, budget)) return false;
    if (r.parent) {
        RValue array;
        bool ok = Ref_ParentArray(r, &array, budget);
        if (ok) {
            RValue_Release(out);
            ok = Array_GetElement(out, &array, nullptr, i, false, false);
        }
        RValue_Release(&array);
        return ok;
    }
    ZBObjectBase* object = r.target ? r.target->m_target : nullptr;
    if (!object || !Ref_VariableIndexOk(i)) return false;
    RValue_Release(out);
    return Variable_GetValue(object, r.variableId, i, out, false, false);
}

}  // namespace

bool DebugRef::Get(RValue* out) const
{
    KeepArrayErrorState keep;
    int32_t budget = kRefReadsMax;
    return Ref_Read(*this, out, budget);
}

bool DebugRef::Set(RValue* value) const
{
    KeepArrayErrorState keep;
    int32_t budget = kRefReadsMax - 1;  // this reference itself
    int32_t i = 0;
    if (!Ref_Index(*this, &i, budget)) return false;
    if (parent) {
        RValue array;
        // The engine's element store: it tells the collector the array now holds the value.
        const bool ok = Ref_ParentArray(*this, &array, budget) && i >= 0 && i <= ARRAY_MAX_INDEX;
        if (ok) Array_SetValue(&array, value, nullptr, i);
        RValue_Release(&array);
        return ok;
    }
    ZBObjectBase* object = target ? target->m_target : nullptr;
    if (!object || !Ref_VariableIndexOk(i)) return false;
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
