// The check that warns about references an instance's members hold to
// instances outside a given list: a state cannot carry them (its writer
// writes them as undefined).
#include <unordered_set>

#include "core/Array.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "objects/Instance.h"
#include "platform/Console.h"
#include "rollback/Rollback_State.h"
#include "rollback/Rollback_Stream.h"
#include "rollback/Rollback_StreamForm.h"

namespace {

struct RefChecker {
    std::unordered_set<int32_t> ids;
    std::unordered_set<const void*> visited;
    // The arrays and structs the value checked lies in: a state holds none
    // nested deeper than the stream's limit (nor their references).
    int32_t nesting = 0;

    void Check(const RValue* v, int32_t id)
    {
        switch (KindOf(v)) {
        case VALUE_ARRAY: {
            RefArray* a = v->pRefArray;
            if (a == nullptr || nesting >= ROLLBACK_STREAM_MAX_NESTING ||
                !visited.insert(a->thing ? static_cast<const void*>(a->thing) : a).second)
                return;
            ++nesting;
            for (int32_t k = 0; k < a->length; ++k) Check(&a->items[k], id);
            --nesting;
            return;
        }
        case VALUE_STRUCT: {
            ZBObjectBase* o = v->pObj;
            if (o == nullptr || o->m_kind == OBJECT_KIND_INSTANCE || nesting >= ROLLBACK_STREAM_MAX_NESTING ||
                !visited.insert(o).second)
                return;
            ++nesting;
            Walk(o);
            --nesting;
            return;
        }
        case VALUE_REF:
            // Only instances are carried by their place in the saved list.
            if (static_cast<uint32_t>(v->bits >> 32) == REFTYPE_INSTANCE && !ids.count(static_cast<int32_t>(v->v64 & 0xFFFFFFFF)))
                ErrorConsole_Output(
                    "Warning! Object referenced in variable '%s' does not exist in the current room. "
                    "Likely caused by creating the object in a different room. This reference will "
                    "be replaced with 'undefined' in Rollback state.\n",
                    RollbackStream_VariableName(id));
            return;
        default: return;
        }
    }
    void Walk(ZBObjectBase* o)
    {
        if (o->m_slotMap == nullptr) return;
        o->m_slotMap->ForEach([&](int32_t id, RValue* v) {
            if (v->kind != VALUE_UNSET) Check(v, id);
        });
    }
};

}  // namespace

void Rollback_CheckReferences()
{
    // One check over every persistent instance a state would save: what
    // they share is walked, and warned about, once.
    const std::vector<CInstance*> kept = Rollback_SavedInstances();
    RefChecker c;
    for (CInstance* i : kept) c.ids.insert(i->m_id);
    for (CInstance* i : kept) {
        if (!(i->m_instanceFlags & INSTANCE_PERSISTENT)) continue;
        c.visited.insert(i);
        c.Walk(i);
    }
}
