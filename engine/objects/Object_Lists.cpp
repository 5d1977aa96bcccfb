/*
 * Rebuilds the per-event object lists by scanning the whole object table once for each built event
 * type and sub-kind, then has the collision pairs made anew. Counts sit in an array apart from the
 * lists, and a rebuild resets them while keeping the arrays' storage for reuse. Freeing releases
 * that storage and leaves empty lists that a later rebuild can fill again.
 */
#include "objects/Object_Lists.h"

#include "objects/Collision.h"
#include "platform/MemoryManager.h"

EventObjectList g_EventObjectLists[EVENT_TYPE_COUNT][EVENT_LIST_SUBKINDS];
int32_t g_EventObjectCounts[EVENT_TYPE_COUNT][EVENT_LIST_SUBKINDS];
uint32_t g_EventListsStamp = 0;

// The highest sub-kind built per event type (-1: none).
static int32_t LastBuiltSubKind(int32_t type)
{
    switch (type) {
    case EVENT_CREATE:
    case EVENT_DESTROY:
    case EVENT_PRECREATE: return 0;
    // The bound is inclusive, so alarms get thirteen lists, 0 to 12.
    case EVENT_ALARM: return 12;
    case EVENT_STEP: return 16;
    case EVENT_KEYBOARD:
    case EVENT_MOUSE:
    case EVENT_OTHER:
    case EVENT_KEYPRESS:
    case EVENT_KEYRELEASE:
    case EVENT_GESTURE: return 128;
    case EVENT_DRAW: return DRAW_POST;
    default: return -1;
    }
}

static void Append(EventObjectList& list, int32_t& count, CObjectType* t)
{
    // Both arrays share one capacity and grow together: the first entry makes room for 5, the
    // sixth for 10.
    if (count >= list.capacity) {
        list.capacity += 5;
        list.objects = static_cast<int32_t*>(MEM_REALLOC(list.objects, sizeof(int32_t) * list.capacity));
        list.types = static_cast<CObjectType**>(MEM_REALLOC(list.types, sizeof(CObjectType*) * list.capacity));
    }
    list.types[count] = t;
    // `count` refers to the global count, so this increment also publishes the entry.
    list.objects[count++] = t->m_index;
}

void Object_RebuildEventLists()
{
    ++g_EventListsStamp;
    for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) {
        int32_t last = LastBuiltSubKind(type);
        if (last < 0) {
            for (int32_t sub = 0; sub < EVENT_LIST_SUBKINDS; ++sub) g_EventObjectCounts[type][sub] = 0;
            continue;
        }
        for (int32_t sub = 0; sub <= last; ++sub) {
            int32_t& count = g_EventObjectCounts[type][sub];
            EventObjectList& list = g_EventObjectLists[type][sub];
            count = 0;
            list.tableStamp = g_ObjectTableStamp;
            // Walking indices upwards is what keeps each list in ascending order.
            for (int32_t index = 0; index < g_ObjectCount; ++index) {
                CObjectType* t = Object_FindByIndex(index);
                if (t && t->GetEvent(type, sub)) Append(list, count, t);
            }
        }
    }
    CreateColPairs();
}

void Object_FreeEventLists()
{
    for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type)
        for (int32_t sub = 0; sub < EVENT_LIST_SUBKINDS; ++sub) {
            EventObjectList& list = g_EventObjectLists[type][sub];
            if (list.capacity > 0) {
                MEM_FREE(list.objects);
                MEM_FREE(list.types);
                list.objects = nullptr;
                list.types = nullptr;
                // Zero capacity with null pointers makes the next Append allocate afresh.
                list.capacity = 0;
            }
            g_EventObjectCounts[type][sub] = 0;
        }
    FreeColPairs();
}
