// The per-event walk: every object type listed for (type, sub), each type's
// own instances in creation order, the successor taken before the event, and
// destroyed, deactivated, destroy-pending and newer instances skipped.
#pragma once

#include <cstdint>

#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"

template <typename F>
void Event_ForEachListed(int32_t type, int32_t sub, int64_t stamp, F&& f)
{
    // The count and the array are read afresh each time round: an event may rebuild the lists.
    for (int32_t k = 0; k < EventList_Count(type, sub); ++k) {
        CObjectType* t = Object_FindByIndex(EventList_Objects(type, sub)[k]);
        if (t == nullptr) continue;
        for (auto* node = t->m_instances.First(); node;) {
            CInstance* inst = node->item;
            if (inst == nullptr) break;
            node = node->next;
            if (inst->IsSkipped() || inst->m_createStamp > stamp) continue;
            f(inst);
        }
    }
}
