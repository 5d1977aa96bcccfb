// The per-event object lists: for each event type and sub-kind, the
// ascending object indices whose type has that event (own or inherited), so
// that a per-frame step visits only the types that can answer.
#pragma once

#include <cstdint>

#include "objects/Object_Class.h"

constexpr int32_t EVENT_LIST_SUBKINDS = 256;

struct EventObjectList {
    int32_t capacity;
    int32_t* objects;
    // The types of `objects` as the last rebuild found them, good while no
    // type has left the table since (g_ObjectTableStamp still tableStamp).
    CObjectType** types;
    uint32_t tableStamp;
};

extern EventObjectList g_EventObjectLists[EVENT_TYPE_COUNT][EVENT_LIST_SUBKINDS];
extern int32_t g_EventObjectCounts[EVENT_TYPE_COUNT][EVENT_LIST_SUBKINDS];
// Advanced by every rebuild: an object's events may have changed since.
extern uint32_t g_EventListsStamp;

// The object indices listed for (type, sub); count 0 outside the built ranges.
inline int32_t EventList_Count(int32_t type, int32_t sub)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT || sub < 0 || sub >= EVENT_LIST_SUBKINDS) return 0;
    return g_EventObjectCounts[type][sub];
}
inline const int32_t* EventList_Objects(int32_t type, int32_t sub) { return g_EventObjectLists[type][sub].objects; }
// The types of a list's entries while they are good, else null (the
// entries' types are then found by index).
inline CObjectType* const* EventList_Types(const EventObjectList& list)
{
    return list.tableStamp == g_ObjectTableStamp ? list.types : nullptr;
}

void Object_RebuildEventLists();
void Object_FreeEventLists();
