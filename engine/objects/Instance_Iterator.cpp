/*
 * Walks the instances that a target value stands for: one object, the active instances of the
 * running room, or the instances of an object type. Start picks the first source, Next returns the
 * current item without moving past it, and Advance steps on, so a loop calls them in that order
 * until Next gives null. For an object type the walk goes through the type's own list, the pending
 * object changes, the pending activations and, on request, the room's inactive list.
 */
#include "objects/Instance_Iterator.h"

#include "core/Variable_Names.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"

// An instance without a type matches nothing, not even by ancestor. The instance's own index is
// compared first, so the ancestor search runs only when that differs.
bool Instance_MatchesObject(const CInstance* instance, int32_t objectIndex)
{
    const CObjectType* t = instance->m_pObject;
    if (t == nullptr) return false;
    return t->m_index == objectIndex || t->HasAncestor(objectIndex);
}

// Resets all state first, so an iterator can be reused. A null self or other simply gives an empty
// walk.
void InstanceIterator::Start(int32_t target, ZBObjectBase* self, ZBObjectBase* other, bool includeDeactivated)
{
    *this = InstanceIterator();
    m_target = target;
    m_includeDeactivated = includeDeactivated;
    m_state = STATE_SINGLE;
    switch (target) {
    case TARGET_SELF: m_singleInstance = self; return;
    case TARGET_OTHER: m_singleInstance = other; return;
    case TARGET_GLOBAL: m_singleInstance = g_pGlobalObject; return;
    case TARGET_ALL:
        // Without a running room the state stays single with no instance set, so the walk is
        // empty.
        if (g_RunRoom) {
            m_roomInstance = g_RunRoom->m_active.first;
            m_state = STATE_ROOM;
        }
        return;
    default: break;
    }
    // Values from 100000 up are instance ids and smaller ones object indices: 100005 is looked up
    // in the id map, 7 as an object type.
    if (target >= 100000) {
        m_singleInstance = Instance_FindById(target);
        return;
    }
    m_state = STATE_OBJECT_LIST;
    m_objectType = Object_FindByIndex(target);
    if (m_objectType == nullptr) {
        m_state = STATE_SINGLE;  // yields nothing
        return;
    }
    m_node = m_objectType->m_instancesRecursive.First();
    // An empty list does not end the walk, because an instance that has just changed to this type
    // may be found only in the change list.
    if (m_node == nullptr || m_node->item == nullptr) {
        m_state = STATE_OBJECT_CHANGES;
        m_index = 0;
    }
}

// Repeated calls without Advance return the same item. The skip flags are not tested here, so
// destroyed instances can be returned and callers check IsSkipped themselves.
ZBObjectBase* InstanceIterator::Next()
{
    for (;;) {
        switch (m_state) {
        case STATE_SINGLE: return m_singleInstance;
        case STATE_ROOM: return m_roomInstance;
        case STATE_OBJECT_LIST:
            // An instance that changed object in this step is still on its
            // old type's lists: it is no longer of the old object, and the
            // change list yields it for every object it is of now (taken from
            // both, it would be met twice).
            while (m_node && m_node->item && (m_node->item->m_instanceFlags & INSTANCE_OBJECT_CHANGED))
                m_node = m_node->next;
            if (m_node && m_node->item) return m_node->item;
            m_state = STATE_OBJECT_CHANGES;
            m_index = 0;
            continue;
        case STATE_OBJECT_CHANGES:
            // The index stays on the match. With matches at 1 and 3, Next stops at 1, Advance
            // makes it 2, and the following Next scans on to 3.
            for (; m_index < g_ObjectChangeList.Count(); ++m_index)
                if (Instance_MatchesObject(g_ObjectChangeList[m_index], m_target)) return g_ObjectChangeList[m_index];
            m_state = STATE_ACTIVATIONS;
            m_index = 0;
            continue;
        case STATE_ACTIVATIONS:
            for (; m_index < g_ActivationChangeList.Count(); ++m_index) {
                CInstance* i = g_ActivationChangeList[m_index];
                // (one that also changed object came with the changes)
                if ((i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) && !(i->m_instanceFlags & INSTANCE_OBJECT_CHANGED) &&
                    Instance_MatchesObject(i, m_target))
                    return i;
            }
            m_state = STATE_DEACTIVATED;
            m_index = 0;
            // The state has already moved on, so later calls also end in null instead of scanning
            // the activations again.
            if (!m_includeDeactivated || g_RunRoom == nullptr) return nullptr;
            m_deactivatedInstance = g_RunRoom->m_inactive.first;
            continue;
        case STATE_DEACTIVATED:
            if (!m_includeDeactivated) return nullptr;
            while (m_deactivatedInstance && !Instance_MatchesObject(m_deactivatedInstance, m_target))
                m_deactivatedInstance = m_deactivatedInstance->m_roomNext;
            return m_deactivatedInstance;
        default: return nullptr;
        }
    }
}

// Moves one step without checking for a match; Next then skips whatever does not belong to the
// target.
void InstanceIterator::Advance()
{
    switch (m_state) {
    case STATE_SINGLE: m_singleInstance = nullptr; break;
    case STATE_ROOM: m_roomInstance = m_roomInstance ? m_roomInstance->m_roomNext : nullptr; break;
    case STATE_OBJECT_LIST:
        m_node = m_node ? m_node->next : nullptr;
        if (m_node == nullptr || m_node->item == nullptr) {
            m_state = STATE_OBJECT_CHANGES;
            m_index = 0;
        }
        break;
    case STATE_OBJECT_CHANGES:
        if (m_index >= g_ObjectChangeList.Count()) {
            m_state = STATE_ACTIVATIONS;
            m_index = 0;
        } else {
            ++m_index;
        }
        break;
    case STATE_ACTIVATIONS:
        if (m_index >= g_ActivationChangeList.Count()) {
            m_state = STATE_DEACTIVATED;
            m_index = 0;
        } else {
            ++m_index;
        }
        break;
    case STATE_DEACTIVATED:
        if (m_deactivatedInstance) m_deactivatedInstance = m_deactivatedInstance->m_roomNext;
        break;
    default: break;
    }
}
