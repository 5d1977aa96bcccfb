// The variable layer's view of instances: find by id, walk a target's lists,
// names and flags. Installed by the instance built-ins' registrar.
#include <vector>

#include "core/Variable.h"
#include "objects/Command_Instance.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"

namespace {

inline CInstance* AsInst(ZBObjectBase* o)
{
    return (o && o->m_kind == OBJECT_KIND_INSTANCE) ? static_cast<CInstance*>(o) : nullptr;
}

ZBObjectBase* FindById(int32_t id, bool* exists)
{
    CInstance* i = Instance_FindById(id);
    if (exists) *exists = i != nullptr;
    if (i == nullptr || (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING))) return nullptr;
    return i;
}

bool HooksHasRoom() { return g_RunRoom != nullptr; }

bool Matches(const CInstance* i, int32_t objectIndex)
{
    const CObjectType* t = i->m_pObject;
    return t && (t->m_index == objectIndex || t->HasAncestor(objectIndex));
}

int32_t ForEach(int32_t target, uint32_t lists, bool (*visit)(ZBObjectBase*, void*), void* ctx)
{
    int32_t count = 0;
    if (target == TARGET_ALL) {
        if (g_RunRoom == nullptr) return 0;
        for (CInstance* i = g_RunRoom->m_active.first; i;) {
            CInstance* next = i->m_roomNext;  // the visit may move the instance
            if (!i->IsSkipped()) {
                ++count;
                if (!visit(i, ctx)) return count;
            }
            i = next;
        }
        return count;
    }
    if (target >= 100000) {
        ZBObjectBase* o = FindById(target, nullptr);
        if (o == nullptr || static_cast<CInstance*>(o)->IsSkipped()) return 0;
        visit(o, ctx);
        return 1;
    }
    CObjectType* type = Object_FindByIndex(target);
    if (type == nullptr || target < 0) return 0;
    if (lists & TARGET_LIST_OBJECT) {
        // Taken before the first visit: a visit may run game code (a value's
        // valueOf) that reparents or deletes a type, which frees nodes of this
        // list. Once the types have changed, an instance is visited only while
        // it is still of the object.
        std::vector<CInstance*> listed;
        listed.reserve(static_cast<size_t>(type->m_instancesRecursive.Count()));
        for (auto* n = type->m_instancesRecursive.First(); n && n->item; n = n->next) listed.push_back(n->item);
        const uint32_t table = g_ObjectTableStamp, events = g_EventListsStamp;
        for (CInstance* i : listed) {
            if (i->IsSkipped()) continue;
            if ((g_ObjectTableStamp != table || g_EventListsStamp != events) && !Matches(i, target)) continue;
            ++count;
            if (!visit(i, ctx)) return count;
        }
    }
    // Instances that changed into the object or were activated during this
    // step and are not on its lists yet.
    auto pending = [&](List<CInstance*>& list, bool needsInactive) {
        for (int32_t k = 0; k < list.Count(); ++k) {
            CInstance* i = list[k];
            if (needsInactive && !(i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)) continue;
            if (!Matches(i, target)) continue;
            ++count;
            if (!i->IsSkipped() && !visit(i, ctx)) return false;
        }
        return true;
    };
    if ((lists & TARGET_LIST_PENDING_CHANGE) && !pending(g_ObjectChangeList, false)) return count;
    if (lists & TARGET_LIST_PENDING_ACTIVATION) pending(g_ActivationChangeList, true);
    return count;
}

const char* HooksObjectName(int32_t index)
{
    CObjectType* t = Object_FindByIndex(index);
    return t ? (t->m_name ? t->m_name : "") : nullptr;
}

int32_t ObjectIndexOf(ZBObjectBase* o)
{
    CInstance* i = AsInst(o);
    return i ? i->m_objectIndex : -1;
}

const char* TypeNameOf(ZBObjectBase* o)
{
    CInstance* i = AsInst(o);
    return i && i->m_pObject ? i->m_pObject->m_name : nullptr;
}

bool IsManaged(ZBObjectBase* o)
{
    CInstance* i = AsInst(o);
    return i && i->m_pObject && i->m_pObject->IsManaged();
}

int32_t IdOf(ZBObjectBase* o)
{
    CInstance* i = AsInst(o);
    return i ? i->m_id : -1;
}

}  // namespace

void Instance_InstallVariableHooks()
{
    VariableInstanceHooks& h = g_VariableInstanceHooks;
    h.findById = FindById;
    h.hasRoom = HooksHasRoom;
    h.forEach = ForEach;
    h.objectName = HooksObjectName;
    h.objectIndexOf = ObjectIndexOf;
    h.typeNameOf = TypeNameOf;
    h.isManaged = IsManaged;
    h.idOf = IdOf;
}
