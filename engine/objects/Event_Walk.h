// The per-event walk: every object type listed for (type, sub), each type's
// own instances in creation order, the successor taken before the event, and
// destroyed, deactivated, destroy-pending and newer instances skipped. A type
// deleted by one of its instances' events ends the walk of its instances.
#pragma once

#include <cstdint>
#include <type_traits>

#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"

// f(instance), or f(instance, its listed type).
template <typename F>
void Event_ForEachListed(int32_t type, int32_t sub, int64_t stamp, F&& f)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT || sub < 0 || sub >= EVENT_LIST_SUBKINDS) return;
    const EventObjectList& list = g_EventObjectLists[type][sub];
    // The count and the types are taken again after each event: an event may
    // rebuild the lists, or take a type out of the table.
    int32_t count = g_EventObjectCounts[type][sub];
    CObjectType* const* types = EventList_Types(list);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t index = list.objects[k];
        CObjectType* t = types ? types[k] : Object_FindByIndex(index);
        if (t == nullptr) continue;
        const uint32_t rebuilds = g_EventListsStamp;
        for (auto* node = t->m_instances.First(); node;) {
            CInstance* inst = node->item;
            if (inst == nullptr) break;
            node = node->next;
            if (inst->IsSkipped() || inst->m_createStamp > stamp) continue;
            const uint32_t table = g_ObjectTableStamp;
            if constexpr (std::is_invocable_v<F, CInstance*, CObjectType*>) f(inst, t);
            else f(inst);
            count = g_EventObjectCounts[type][sub];
            types = EventList_Types(list);
            // An event that deleted the type took its instance list with it:
            // its instances (now of no type) have no events left to run.
            if (g_ObjectTableStamp != table && Object_FindByIndex(index) != t) break;
        }
        // A rebuild moved the types to new places: the walk goes on after
        // this type's index (the lists ascend), so that a type put in before
        // it runs no second event and none after it is passed over.
        if (g_EventListsStamp != rebuilds) {
            k = -1;
            while (k + 1 < count && list.objects[k + 1] <= index) ++k;
        }
    }
}

// A listed type's event for (type, sub), looked up once for the run of its
// instances and again after a rebuild of the lists (changing an object's
// parent changes its events, and rebuilds them) or a type leaving the table
// (a type made later may take its place in memory).
class EventOfListedType {
public:
    EventOfListedType(int32_t type, int32_t sub) : m_type(type), m_sub(sub) {}
    const CEvent* Of(CObjectType* t)
    {
        if (t != m_object || m_lists != g_EventListsStamp || m_table != g_ObjectTableStamp) {
            m_object = t;
            m_lists = g_EventListsStamp;
            m_table = g_ObjectTableStamp;
            m_event = t->GetEvent(m_type, m_sub);
        }
        return m_event;
    }

private:
    int32_t m_type, m_sub;
    CObjectType* m_object = nullptr;
    const CEvent* m_event = nullptr;
    uint32_t m_lists = 0, m_table = 0;
};
