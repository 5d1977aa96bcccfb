// The "Misc.." area's event and alarm rows: performing an object's events
// (inherited, by type and number, user events, through the async queue) and
// reading and setting an instance's alarms.
#include "services/Function_Events.h"

#include <cstdint>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/ZBObjectBase.h"
#include "library/Async_Queue.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"

namespace {

// User event n is the Other event of sub-kind 10 + n.
constexpr int32_t kUserEventBase = 10;
// An asynchronous sub-kind below the first one: the queue raises no event.
constexpr int32_t kNoAsyncEvent = -1;

// Alarms act on game instances only.
CInstance* Misc_SelfInstance(CInstance* self) { return ZBObject_IsInstance(self) ? self : nullptr; }

void F_EventInherited(RValue&, CInstance* self, CInstance* other, int32_t, RValue*)
{
    if (!Object_Exists(g_CurrentObject)) {
        Error_Report("Attempt to dispatch event on non-instance object");
        return;
    }
    CObjectType* type = Object_FindByIndex(g_CurrentObject);
    PerformEvent(reinterpret_cast<ZBObjectBase*>(self), reinterpret_cast<ZBObjectBase*>(other), type->m_parentIndex,
                 g_CurrentEventType, g_CurrentEventNumber);
}

// The event type and sub-kind at args[first] and args[first + 1], both read;
// false when either is a number no int32 holds (NaN, 2^32 + n): that names no
// event, where its low word would name the Create event or event n.
bool Events_ReadKinds(RValue* args, int32_t first, int32_t* type, int32_t* sub)
{
    const bool typeHeld = ZBGetInt32InRange(args, first, type);
    const bool subHeld = ZBGetInt32InRange(args, first + 1, sub);
    return typeHeld && subHeld;
}

void F_EventPerform(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    int32_t type = 0, sub = 0;
    if (!Events_ReadKinds(args, 0, &type, &sub)) return;
    // A self that is no instance is the dispatch's to report.
    Perform_EventCatch(self, other, type, sub);
}

void F_EventPerformObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    // An object number that no int32 holds names no object (not object 0).
    const int32_t object = ZBGetIdHeld(args, 0, -1);
    int32_t type = 0, sub = 0;
    if (!Events_ReadKinds(args, 1, &type, &sub)) return;
    PerformEvent(reinterpret_cast<ZBObjectBase*>(self), reinterpret_cast<ZBObjectBase*>(other), object, type, sub);
}

void F_EventUser(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    // A number no int32 holds (NaN, 2^32) is no user event 0; past the int32
    // range of sub-kinds (n near its top) there is no event either.
    int32_t n = 0;
    if (!ZBGetInt32InRange(args, 0, &n)) return;
    const int64_t sub = int64_t{kUserEventBase} + n;
    if (sub > INT32_MAX) return;
    Perform_EventCatch(self, other, EVENT_OTHER, static_cast<int32_t>(sub));
}

void F_EventPerformAsync(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // A sub-kind that no int32 holds (NaN, 2^32 + 75) names no event, not the
    // one of its low word: it is posted as a sub-kind no event has, so the map
    // still goes to the queue and is destroyed, as for any sub-kind refused.
    // A map number that no int32 holds names no map: map 0 is not taken.
    int32_t sub = 0;
    if (!ZBGetInt32InRange(args, 0, &sub)) sub = kNoAsyncEvent;
    const int32_t map = ZBGetIdHeld(args, 1, -1);
    Async_PostEvent(map, sub);
}

void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    // A number no int32 holds (NaN, 2^32) names no alarm, not alarm 0.
    int32_t n = 0;
    const bool named = ZBGetInt32InRange(args, 0, &n);
    CInstance* instance = Misc_SelfInstance(self);
    RValue_InitReal(&result, instance && named ? instance->GetAlarm(n) : -1);
}

void F_AlarmSet(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    // The count is held at the int32 ends, not wrapped onto a short count.
    int32_t n = 0;
    const bool named = ZBGetInt32InRange(args, 0, &n);
    const int32_t value = ZBGetInt32Held(args, 1);
    if (CInstance* instance = Misc_SelfInstance(self); instance && named) instance->SetAlarm(n, value);
}

const BuiltinFunctionRow kEventRows[] = {
    {"event_inherited", F_EventInherited, 0},
    {"event_perform", F_EventPerform, 2},
    {"event_perform_async", F_EventPerformAsync, 2},
    {"event_user", F_EventUser, 1},
    {"event_perform_object", F_EventPerformObject, 3},
    {"alarm_set", F_AlarmSet, 2},
    {"alarm_get", F_AlarmGet, 1},
};

}  // namespace

void Events_RegisterBuiltins() { Function_Attach(kEventRows); }
