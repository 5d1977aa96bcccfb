#include "animation/Function_TimeLine.h"

#include "animation/TimeLine.h"
#include "core/Assets.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/Function_Script.h"
#include "core/RValue.h"
#include "core/Script.h"
#include "core/ZBObjectBase.h"
#include "objects/Event_Dispatch.h"
#include "platform/Console.h"

namespace {

constexpr uint32_t REFTYPE_TIMELINE = 0x1000008;

// Refused only outside the table: an empty slot is read and then found
// missing by the built-in.
int32_t TimeLineFn_Arg(RValue* args, int32_t i, bool quiet = false)
{
    return ZBGetRef(args, i, REFTYPE_TIMELINE, TimeLine_Count(), nullptr, quiet);
}

CTimeLine* TimeLineFn_Of(RValue* args, int32_t i) { return TimeLine_Get(TimeLineFn_Arg(args, i)); }

// A callable id that names a built-in row or a script (the ids a moment runs).
bool TimeLineFn_IsCallable(int32_t id)
{
    if (id >= 0 && id < FUNCTION_ID_SCRIPT_BASE) return id < g_BuiltinFunctionCount;
    return id >= FUNCTION_ID_SCRIPT_BASE && Script_Exists(id);
}

// The callable id of a moment's script argument. A method gives the id of
// its function; a script reference gives its script's id (compiled code
// pushes a script as a reference holding the script's index, which read as
// a number would name a built-in row); anything else, a plain struct too
// (through its valueOf), is read as a number.
int32_t TimeLineFn_CallableArg(RValue* args, int32_t i)
{
    const RValue* v = &args[i];
    if (KindOf(v) == VALUE_STRUCT && v->pObj != nullptr && v->pObj->m_kind == OBJECT_KIND_METHOD)
        return Callable_IdOfMethod(v);
    int32_t id;
    if (Callable_IdOfScriptRef(v, &id)) return id;
    return ZBGetInt32(args, i);
}

void F_TimeLineExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetBool(&result, TimeLine_Exists(TimeLineFn_Arg(args, 0, true)));
}

void F_TimeLineGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetString(&result, TimeLine_GetName(TimeLineFn_Arg(args, 0, true)));
}

void F_TimeLineAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    RValue_InitRef(&result, REFTYPE_TIMELINE, TimeLine_Add());
}

void F_TimeLineDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The table closes the gap, and moves the later timelines' tags with them.
    Asset_DeleteBuiltin(result, TimeLineFn_Arg(args, 0), TimeLine_Exists, TimeLine_Delete,
                        "Trying to delete non-existing timeline.");
}

void F_TimeLineClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (CTimeLine* t = TimeLineFn_Of(args, 0)) t->Clear();
}

// The moment built-ins find their timeline again once the other arguments
// are read: a struct argument converts through its valueOf, script code that
// may delete the timeline. The later timelines then move down into its
// index, so the one found there must be the one the call named.
CTimeLine* TimeLineFn_StillAt(int32_t line, const CTimeLine* named)
{
    CTimeLine* t = TimeLine_Get(line);
    return t == named ? t : nullptr;
}

void F_TimeLineMomentClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t line = TimeLineFn_Arg(args, 0);
    const CTimeLine* named = TimeLine_Get(line);
    if (named == nullptr) return;
    const int32_t step = ZBGetInt32(args, 1);
    if (CTimeLine* t = TimeLineFn_StillAt(line, named)) t->DeleteMoment(step);
}

void F_TimeLineMomentAddScript(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t line = TimeLineFn_Arg(args, 0);
    const CTimeLine* named = TimeLine_Get(line);
    if (named == nullptr) return;
    const int32_t step = ZBGetInt32(args, 1);
    const int32_t id = TimeLineFn_CallableArg(args, 2);
    CTimeLine* t = TimeLineFn_StillAt(line, named);
    // A step that has a moment keeps its action.
    if (t == nullptr || t->FindMomentExact(step) >= 0) return;
    // The moment is added all the same; running, it would do nothing and
    // nothing else would tell the game why.
    if (!TimeLineFn_IsCallable(id))
        ErrorConsole_Output("timeline_moment_add_script :: %d is not a script or a function; the moment at step %d "
                            "runs nothing\n",
                            id, step);
    t->AddMoment(step, id);
}

void F_TimeLineMomentAdd(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    ErrorConsole_Output("timeline_moment_add :: deprecated function\n");
}

void F_TimeLineSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CTimeLine* t = TimeLineFn_Of(args, 0);
    RValue_SetReal(&result, t ? t->GetMomentCount() : -1);
}

void F_TimeLineMaxMoment(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CTimeLine* t = TimeLineFn_Of(args, 0);
    RValue_SetReal(&result, t ? t->GetMomentTime(t->GetMomentCount() - 1) : -1);
}

const BuiltinFunctionRow kTimeLineFunctions[] = {
    {"timeline_exists", F_TimeLineExists, 1},
    {"timeline_get_name", F_TimeLineGetName, 1},
    {"timeline_add", F_TimeLineAdd, 0},
    {"timeline_delete", F_TimeLineDelete, 1},
    {"timeline_moment_clear", F_TimeLineMomentClear, 2},
    {"timeline_clear", F_TimeLineClear, 1},
    {"timeline_moment_add", F_TimeLineMomentAdd, 3},
    {"timeline_moment_add_script", F_TimeLineMomentAddScript, 3},
    {"timeline_size", F_TimeLineSize, 1},
    {"timeline_max_moment", F_TimeLineMaxMoment, 1},
};

// The moment lookups of the instances' timeline step. A moment's action may
// delete its own timeline, so every lookup checks it is still there.
int32_t TimeLineFn_MomentCount(int32_t line)
{
    CTimeLine* t = TimeLine_Get(line);
    return t ? t->GetMomentCount() : 0;
}
int32_t TimeLineFn_MomentTime(int32_t line, int32_t moment)
{
    CTimeLine* t = TimeLine_Get(line);
    return t ? t->GetMomentTime(moment) : 0;
}
uintptr_t TimeLineFn_MomentAction(int32_t line, int32_t moment)
{
    CTimeLine* t = TimeLine_Get(line);
    return t ? t->GetMomentEvent(moment) : 0;
}
int32_t TimeLineFn_FindMoment(int32_t line, double at)
{
    CTimeLine* t = TimeLine_Get(line);
    return t ? t->FindMoment(at) : 0;
}
int32_t TimeLineFn_FindMomentAtOrBefore(int32_t line, double at)
{
    CTimeLine* t = TimeLine_Get(line);
    return t ? t->FindMomentAtOrBefore(at) : -1;
}
void TimeLineFn_RunCallable(int32_t id, CInstance* self, CInstance* other)
{
    RValue result;
    RValue_InitUndefined(&result);
    struct Release {
        RValue& v;
        ~Release() { RValue_Release(&v); }
    } release{result};
    Callable_Run(id, self, other, result, 0, nullptr);
}

}  // namespace

void TimeLine_RegisterBuiltins()
{
    Function_Attach(kTimeLineFunctions);
    TimelineHooks& h = g_TimelineHooks;
    h.exists = TimeLine_Exists;
    h.momentCount = TimeLineFn_MomentCount;
    h.momentTime = TimeLineFn_MomentTime;
    h.momentAction = TimeLineFn_MomentAction;
    h.findMoment = TimeLineFn_FindMoment;
    h.findMomentAtOrBefore = TimeLineFn_FindMomentAtOrBefore;
    h.runScript = TimeLineFn_RunCallable;
    h.name = TimeLine_GetName;
    h.identity = [](int32_t line) -> const void* { return TimeLine_Get(line); };
    g_ResourceCountHooks.timelines = TimeLine_CountLive;
}
