#include "objects/Event_Dispatch.h"

#include "core/Error.h"
#include "core/ZBObjectBase.h"
#include "objects/Event_Names.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"

// -1 outside every event: event_inherited there reports that no event runs
// instead of performing the parent's event of object 0.
int32_t g_CurrentObject = -1;
int32_t g_CurrentEventType = 0;
int32_t g_CurrentEventNumber = 0;
int32_t g_PerformEventDepth = 0;
int64_t g_EventStamp = 0;
EventCodeRunner g_pEventCodeRunner = nullptr;
TimelineHooks g_TimelineHooks;

bool CEvent::Execute(CInstance* self, CInstance* other) const
{
    if (m_codeIndex < 0 || g_pEventCodeRunner == nullptr) return true;
    return g_pEventCodeRunner(m_codeIndex, self, other);
}

namespace {

// Saves the current-event values (and the error report's view of them) and
// puts them back when the run ends, however it ends.
struct CurrentEventScope {
    int32_t object, type, number;
    ErrorContext context;

    CurrentEventScope(int32_t newObject, int32_t newType, int32_t newNumber)
        : object(g_CurrentObject), type(g_CurrentEventType), number(g_CurrentEventNumber), context(g_ErrorContext)
    {
        g_CurrentObject = newObject;
        g_CurrentEventType = newType;
        g_CurrentEventNumber = newNumber;
        g_ErrorContext.eventType = newType;
        g_ErrorContext.eventSubtype = newNumber;
        g_ErrorContext.actionIndex = 0;
    }
    ~CurrentEventScope()
    {
        g_CurrentObject = object;
        g_CurrentEventType = type;
        g_CurrentEventNumber = number;
        g_ErrorContext = context;
    }
};

struct DepthScope {
    DepthScope() { ++g_PerformEventDepth; }
    ~DepthScope() { --g_PerformEventDepth; }
};

// The nesting guard and the run of type t's event e with self's object t.
void RunFoundEvent(CInstance* self, CInstance* other, const CObjectType* t, const CEvent* e, int32_t type, int32_t sub)
{
    const int32_t objectIndex = t->m_index;
    DepthScope depth;
    if (g_PerformEventDepth > PERFORM_EVENT_MAX_DEPTH) {
        Error_Report("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return;
    }
    CurrentEventScope scope(e->m_ownerIndex, type, sub);
    // The event is mostly the object's own: its name is at hand without a second lookup.
    g_ErrorContext.objectName = e->m_ownerIndex == objectIndex ? t->m_name : Object_GetName(e->m_ownerIndex);
    g_ErrorContext.eventName = Event_GetCachedDescription(type, sub);
    e->Execute(self, other);
}

// Steps 4 and 5 of PerformEvent: the lookup, the nesting guard and the run.
void RunEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t sub)
{
    CObjectType* t = Object_FindByIndex(objectIndex);
    if (t == nullptr) return;
    CEvent* e = t->GetEvent(type, sub);
    if (e == nullptr) return;
    RunFoundEvent(self, other, t, e, type, sub);
}

// PerformEvent's tests before the lookup; true when the event may run.
bool EventMayRun(ZBObjectBase* selfObject, int32_t type)
{
    if (selfObject == nullptr || selfObject->m_kind != OBJECT_KIND_INSTANCE) {
        Error_Report("Attempt to dispatch event on non-instance object");
        return false;
    }
    if (g_RunRoom == nullptr) return false;
    if (type == EVENT_CLEANUP) return !g_ErrorFlag;
    if (g_RoomSwitchCode != ROOM_SWITCH_NONE) {
        bool allowed = type == EVENT_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM || type == EVENT_OTHER ||
                       type == EVENT_PRECREATE;
        if (!allowed) return false;
        if (!(static_cast<CInstance*>(selfObject)->m_instanceFlags & INSTANCE_PERSISTENT) && !g_RunRoom->m_persistent)
            return false;
    }
    return true;
}

}  // namespace

void PerformEvent(ZBObjectBase* selfObject, ZBObjectBase* otherObject, int32_t objectIndex, int32_t type, int32_t sub)
{
    if (!EventMayRun(selfObject, type)) return;
    // Other may be any object (a struct in a with-statement); it is handed on as is.
    RunEvent(static_cast<CInstance*>(selfObject), reinterpret_cast<CInstance*>(otherObject), objectIndex, type, sub);
}

void Perform_EventCatch(CInstance* self, CInstance* other, int32_t type, int32_t sub)
{
    if (self == nullptr) return;
    // A self that is no instance (a struct in a with-statement) has no object
    // index to read: the dispatch reports it.
    const int32_t objectIndex = ZBObject_IsInstance(self) ? self->m_objectIndex : -1;
    try {
        PerformEvent(self, other, objectIndex, type, sub);
    } catch (const ZBTXSException& e) {
        Exception_ReportUnhandled(&e.m_value);
    }
}

void Perform_EventListed(CInstance* self, const CObjectType* t, const CEvent* e, int32_t type, int32_t sub)
{
    if (e == nullptr || self->m_objectIndex != t->m_index) {
        Perform_EventCatch(self, self, type, sub);
        return;
    }
    try {
        if (EventMayRun(self, type)) RunFoundEvent(self, self, t, e, type, sub);
    } catch (const ZBTXSException& ex) {
        Exception_ReportUnhandled(&ex.m_value);
    }
}

void Perform_EventAll(int32_t type, int32_t sub)
{
    if (g_RoomSwitchCode != ROOM_SWITCH_NONE || g_RunRoom == nullptr) return;
    for (CInstance* i = g_RunRoom->m_active.first; i;) {
        CInstance* next = i->m_roomNext;
        if (!i->IsSkipped()) PerformEvent(i, i, i->m_objectIndex, type, sub);
        i = next;
    }
}

void Perform_EventDirect(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t sub)
{
    RunEvent(self, other, objectIndex, type, sub);
}

void Perform_TimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment)
{
    if (g_RoomSwitchCode != ROOM_SWITCH_NONE) return;
    const TimelineHooks& h = g_TimelineHooks;
    if (!h.exists || !h.exists(timeline) || !h.momentAction) return;
    uintptr_t action = h.momentAction(timeline, moment);
    if (action == 0) return;
    int32_t time = h.momentTime ? h.momentTime(timeline, moment) : 0;
    CurrentEventScope scope(timeline, EVENT_TIMELINE, time);
    // An error in the moment names its time line.
    g_ErrorContext.objectName = h.name ? h.name(timeline) : nullptr;
    if (action & 1) {
        if (h.runScript) h.runScript(static_cast<int32_t>(action >> 1), self, other);
    } else {
        reinterpret_cast<const CEvent*>(action)->Execute(self, other);
    }
}
