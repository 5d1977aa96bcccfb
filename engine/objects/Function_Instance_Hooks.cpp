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
    // A visit may run game code (a value's valueOf). The instances it makes
    // join the ends of the lists and are not visited: a value making one on
    // every read would have the walk go on for ever.
    int32_t count = 0;
    if (target == TARGET_ALL) {
        if (g_RunRoom == nullptr) return 0;
        CInstance* const last = g_RunRoom->m_active.last;
        for (CInstance* i = g_RunRoom->m_active.first; i;) {
            CInstance* next = i == last ? nullptr : i->m_roomNext;  // the visit may move the instance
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
        // Game code that reparents or deletes a type frees nodes of this
        // list: the first instance (all a read needs) is visited from the
        // list, the others from a copy of it taken after that visit. Once
        // the types have changed, an instance is visited only while it is
        // still of the object.
        const uint32_t table = g_ObjectTableStamp, events = g_EventListsStamp;
        const auto typesChanged = [&] { return g_ObjectTableStamp != table || g_EventListsStamp != events; };
        auto* const last = type->m_instancesRecursive.Last();
        auto* node = type->m_instancesRecursive.First();
        // One that changed object in this step is still on its old type's
        // lists: met here only while it is of the object now, and left to
        // the change list below when that is walked too.
        const bool changesWalked = (lists & TARGET_LIST_PENDING_CHANGE) != 0;
        const auto passed = [changesWalked, target](const CInstance* i) {
            if (i->IsSkipped()) return true;
            if (!(i->m_instanceFlags & INSTANCE_OBJECT_CHANGED)) return false;
            return changesWalked || !Matches(i, target);
        };
        while (node && node->item && passed(node->item)) node = node != last ? node->next : nullptr;
        if (node && node->item) {
            CInstance* first = node->item;
            auto* next = node != last ? node->next : nullptr;
            ++count;
            if (!visit(first, ctx)) return count;
            std::vector<CInstance*> rest;
            if (!typesChanged()) {
                for (auto* n = next; n && n->item; n = n != last ? n->next : nullptr) rest.push_back(n->item);
            } else if (CObjectType* now = Object_FindByIndex(target)) {
                for (auto* n = now->m_instancesRecursive.First(); n && n->item; n = n->next)
                    if (n->item != first) rest.push_back(n->item);
            }
            for (CInstance* i : rest) {
                if (passed(i)) continue;
                if (typesChanged() && !Matches(i, target)) continue;
                ++count;
                if (!visit(i, ctx)) return count;
            }
        }
    }
    // Instances that changed into the object or were activated during this
    // step and are not on its lists yet (those as the walk began).
    auto pending = [&](List<CInstance*>& list, bool needsInactive) {
        const int32_t listed = list.Count();
        for (int32_t k = 0; k < listed && k < list.Count(); ++k) {
            CInstance* i = list[k];
            if (needsInactive && !(i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)) continue;
            if (needsInactive && (i->m_instanceFlags & INSTANCE_OBJECT_CHANGED)) continue;  // met as a change
            if (!Matches(i, target)) continue;
            ++count;
            if (!i->IsSkipped() && !visit(i, ctx)) return false;
        }
        return true;
    };
    if ((lists & TARGET_LIST_PENDING_CHANGE) && !pending(g_ObjectChangeList, false)) return count;
    if (lists & TARGET_LIST_PENDING_ACTIVATION) pending(g_ActivationChangeList, !(lists & TARGET_LIST_PENDING_EVERY));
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
