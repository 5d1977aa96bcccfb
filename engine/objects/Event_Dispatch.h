// Event dispatch: PerformEvent finds an instance's event (own or inherited),
// records which event runs, guards the nesting depth and runs the code; the
// variants that catch the script exception, run on every instance of the
// room, skip the room tests, or run a time-line moment.
#pragma once

#include <cstdint>

class CEvent;
class CInstance;
class CObjectType;
class ZBObjectBase;

// The running event: the type that owns its code, its type and sub-kind.
extern int32_t g_CurrentObject;
extern int32_t g_CurrentEventType;
extern int32_t g_CurrentEventNumber;

// Nesting of PerformEvent and Perform_EventDirect runs; the limit is 32.
extern int32_t g_PerformEventDepth;
constexpr int32_t PERFORM_EVENT_MAX_DEPTH = 32;

// Every per-event step reads this (S), advances it to S + 1 and skips
// instances whose creation stamp is above S.
extern int64_t g_EventStamp;
inline int64_t Event_TakeStamp() { return g_EventStamp++; }

// How a code entry runs: the compiled-code module installs the runner (code
// entry index, self, other) -> success. Without one, events run no code.
using EventCodeRunner = bool (*)(int32_t codeIndex, CInstance* self, CInstance* other);
extern EventCodeRunner g_pEventCodeRunner;

void PerformEvent(ZBObjectBase* self, ZBObjectBase* other, int32_t objectIndex, int32_t type, int32_t sub);
// PerformEvent with self's own object; a script exception that escapes goes
// to Exception_ReportUnhandled.
void Perform_EventCatch(CInstance* self, CInstance* other, int32_t type, int32_t sub);
// Perform_EventCatch on self with itself as other, for an instance of type t
// found on t's list for the event, e being t's event for it (from the walk);
// it is looked up again when e is null or self's object is not t.
void Perform_EventListed(CInstance* self, const CObjectType* t, const CEvent* e, int32_t type, int32_t sub);
// On every active instance of the room, in list order (no stamp test).
void Perform_EventAll(int32_t type, int32_t sub);
// Only the event lookup and the nesting guard.
void Perform_EventDirect(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t sub);

// Time lines (the animation module supplies them): the moment's action is a
// CEvent pointer or a script reference (script index * 2 + 1); 0 none.
struct TimelineHooks {
    bool (*exists)(int32_t timeline) = nullptr;
    int32_t (*momentCount)(int32_t timeline) = nullptr;
    int32_t (*momentTime)(int32_t timeline, int32_t moment) = nullptr;
    uintptr_t (*momentAction)(int32_t timeline, int32_t moment) = nullptr;
    int32_t (*findMoment)(int32_t timeline, double t) = nullptr;
    int32_t (*findMomentAtOrBefore)(int32_t timeline, double t) = nullptr;
    // Runs script `index` with self and other and no arguments.
    void (*runScript)(int32_t script, CInstance* self, CInstance* other) = nullptr;
    // The time line's name, for the error report of one of its moments.
    const char* (*name)(int32_t timeline) = nullptr;
    // What stands at the index now (null for none): a moment that deletes
    // its time line moves the later ones down into its index.
    const void* (*identity)(int32_t timeline) = nullptr;
};
// Filled by animation/Function_TimeLine.cpp (TimeLine_RegisterBuiltins).
extern TimelineHooks g_TimelineHooks;

void Perform_TimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
