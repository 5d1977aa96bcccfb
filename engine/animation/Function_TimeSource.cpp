// The time-source built-ins (time_source_*, call_later, call_cancel and the
// beat conversions) and the checks of the layer beneath them.
#include "animation/Function_TimeSource.h"

#include <cmath>
#include <limits>

#include "animation/TimeSource.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "platform/Console.h"

namespace {

// This is the one message passed as a format itself, together with the index its %d prints; the
// others go through "%s" or are complete as they stand.
constexpr const char* kNotFound = "Error: Index %d does not correspond to an existing time source\n";
constexpr const char* kBuiltInDestroy = "Error: Cannot destroy a built-in time source\n";
constexpr const char* kStateless = "Error: Cannot change the state of a stateless built-in time source\n";
constexpr const char* kBuiltInReset = "Error: Cannot reset a built-in time source\n";
constexpr const char* kCreateFailed = "Error: Failed to create the time source\n";

// No source has this index.
constexpr int32_t kNoTimeSource = -1;

// A source index argument: a number no int32 holds (NaN, an infinity, one past
// the range, an int64 past it) names none; kept to its low word, 2^32 + n
// would be source n and NaN root 0.
int32_t TsIndexArg(RValue* args, int32_t i) { return ZBGetIdHeld(args, i, kNoTimeSource); }

// The downcasts to CConfigurableTimeSource rest on this test: both kinds are of that class, the
// roots are not. A source made by call_later counts as script-made here, though it is not stateful
// below.
bool TsIsScriptMade(const CTimeSource* s)
{
    return s->GetKind() == TS_KIND_CONFIGURABLE || s->GetKind() == TS_KIND_SELF_DESTRUCTING;
}
// Guards the casts to CStatefulTimeSource. Self-destructing sources are left out, so an index
// returned by call_later is refused by time_source_pause but accepted by time_source_stop.
bool TsIsStateful(const CTimeSource* s)
{
    return s->GetKind() == TS_KIND_STATEFUL_ROOT || s->GetKind() == TS_KIND_CONFIGURABLE;
}

// Reports a missing index itself, so callers just return on null. time_source_exists goes to
// TimeSource_Find directly to stay silent.
CTimeSource* TsLookup(int32_t index)
{
    CTimeSource* s = TimeSource_Find(index);
    if (!s) ErrorConsole_Output(kNotFound, index);
    return s;
}

// The source a value getter reads: a script-made one, else null (no message
// beyond the not-found line).
CConfigurableTimeSource* TsConfigurable(int32_t index)
{
    CTimeSource* s = TsLookup(index);
    return s && TsIsScriptMade(s) ? static_cast<CConfigurableTimeSource*>(s) : nullptr;
}

// Deletes now, or, when its callback runs, once the callback has returned.
void TsDestroySingle(CConfigurableTimeSource* s)
{
    // The callback still runs on behalf of this source, so deleting it here would pull it away
    // beneath its own call. In both cases the caller must not use s afterwards.
    if (s->IsRunningCallback()) s->MarkForDestruction(false);
    else s->GetParent()->DestroyChild(s);
}

// The optional arguments of time_source_create / time_source_reconfigure,
// from position 4 on.
struct TsOptional {
    // Points into the built-in's own args, so it holds only for the length of that call; null
    // means the argument was not given.
    const RValue* arguments = nullptr;
    int64_t repetitions = 1;
    int32_t expiryType = 1;
};
// Each argument is read only if argc reaches it: with six arguments, args[5] gives the repetitions
// and the expiry type stays 1. The conversions can run game code, so a source pointer taken before
// this call has to be looked up again after it.
TsOptional TsReadOptional(RValue* args, int32_t argc)
{
    TsOptional o;
    if (argc >= 5) o.arguments = &args[4];
    if (argc >= 6) o.repetitions = ZBGetInt64(args, 5);
    if (argc >= 7) o.expiryType = ZBGetInt32Held(args, 6);
    return o;
}

// Both callers are entered in the table with a count of -1 and read args[1] to args[3] without
// further tests, so this check has to come first.
bool TsCountValid(const char* name, int32_t argc)
{
    if (argc >= 4 && argc <= 7) return true;
    Error_Report("%s: 4-7 arguments are required", name);
    return false;
}

// Here -1 stands for "no value" and leaves the result as the caller handed it in; nothing is
// written in that case. A getter that really yields -1 therefore looks the same as a missing
// source.
void TsSetOrUndefined(RValue& result, double value)
{
    if (value != -1) RValue_InitReal(&result, value);
}

void F_TimeSourceCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Set first so that each early return below answers -1.
    RValue_InitReal(&result, -1);
    // Fewer arguments than the fixed four are refused before any is read.
    if (!TsCountValid("time_source_create", argc)) return;
    const int32_t index = TsIndexArg(args, 0);
    // This first lookup refuses a bad index before the other arguments are converted, so such a
    // call runs no valueOf code.
    if (!TsLookup(index)) return;
    const double period = ZBGetReal(args, 1);
    const int32_t units = ZBGetInt32Held(args, 2);
    const TsOptional o = TsReadOptional(args, argc);
    // A struct argument converts through its valueOf, game code that may
    // destroy the parent: it is looked up again once the arguments are read.
    CTimeSource* parent = TsLookup(index);
    if (!parent) return;
    CConfigurableTimeSource* made = parent->CreateChild(period, units, args[3], o.arguments, o.repetitions, o.expiryType);
    if (!made) {
        ErrorConsole_Output("%s", kCreateFailed);
        return;
    }
    // Only the number is replaced: the result was already made a real by the -1 above.
    result.val = made->GetIndex();
}

void F_TimeSourceDestroy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        Error_Report("time_source_destroy() - wrong number of arguments");
        return;
    }
    CTimeSource* s = TsLookup(TsIndexArg(args, 0));
    if (!s) return;
    // This branch comes before the script-made and children tests, since it accepts the built-in
    // roots and sources that have children. The second argument is read only when argc says it is
    // there.
    if (argc >= 2 && ZBGetBool(args, 1)) {
        // The whole subtree; a root keeps itself and loses its children.
        if (s->FindRunningSource()) s->MarkForDestruction(true);
        else s->GetParent()->DestroyChild(s);
        return;
    }
    if (!TsIsScriptMade(s)) {
        ErrorConsole_Output("%s", kBuiltInDestroy);
        return;
    }
    // Reached only without the subtree flag. The children would lose their parent, so the script
    // must destroy them first or pass true as the second argument.
    if (s->HasChildren()) {
        ErrorConsole_Output("Error: Cannot destroy the time source (index %d) until its children have been destroyed\n",
                            s->GetIndex());
        return;
    }
    TsDestroySingle(static_cast<CConfigurableTimeSource*>(s));
}

// Start, pause and resume act on the game-time root and on script sources.
template <void (*Act)(CStatefulTimeSource*)>
void F_TimeSourceStateful(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // One body serves three built-ins, with the action chosen at compile time. The kind test must
    // stay ahead of the cast, as the stateless roots have no such part.
    CTimeSource* s = TsLookup(TsIndexArg(args, 0));
    if (!s) return;
    if (!TsIsStateful(s)) {
        ErrorConsole_Output("%s", kStateless);
        return;
    }
    Act(static_cast<CStatefulTimeSource*>(s));
}
// Plain functions are needed because the template parameter is a pointer to a free function, which
// a member function does not match.
void TsStart(CStatefulTimeSource* s) { s->Start(); }
void TsPause(CStatefulTimeSource* s) { s->Pause(); }
void TsResume(CStatefulTimeSource* s) { s->Resume(); }

void F_TimeSourceStop(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    CTimeSource* s = TsLookup(TsIndexArg(args, 0));
    if (!s) return;
    // Unlike start, pause and resume, this refuses the game-time root and accepts the
    // self-destructing sources.
    if (!TsIsScriptMade(s)) ErrorConsole_Output("Error: Cannot stop a built-in time source\n");
    else static_cast<CConfigurableTimeSource*>(s)->Stop();
}

void F_TimeSourceReset(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    CTimeSource* s = TsLookup(TsIndexArg(args, 0));
    if (!s) return;
    if (!TsIsScriptMade(s)) ErrorConsole_Output("%s", kBuiltInReset);
    else static_cast<CConfigurableTimeSource*>(s)->Reset();
}

void F_TimeSourceReconfigure(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!TsCountValid("time_source_reconfigure", argc)) return;
    const int32_t index = TsIndexArg(args, 0);
    // Existence and kind are checked before the remaining arguments are converted, so a refused
    // call has no side effects from valueOf.
    CTimeSource* s = TsLookup(index);
    if (!s) return;
    if (!TsIsScriptMade(s)) {
        ErrorConsole_Output("%s", kBuiltInReset);
        return;
    }
    const double period = ZBGetReal(args, 1);
    const int32_t units = ZBGetInt32Held(args, 2);
    // Omitted arguments take the defaults of TsOptional, not the source's present settings: a
    // four-argument call passes one repetition and expiry type 1 even if the source was created
    // with others.
    const TsOptional o = TsReadOptional(args, argc);
    // Found again: the arguments' conversion may have destroyed it.
    if ((s = TsLookup(index)) == nullptr) return;
    static_cast<CConfigurableTimeSource*>(s)->Configure(period, units, args[3], o.arguments, o.repetitions,
                                                        o.expiryType);
}

// Wraps a plain reader function into a built-in. A missing or built-in source gives -1, which
// TsSetOrUndefined turns into an untouched result; a missing one also prints the not-found line.
template <double (*Get)(const CConfigurableTimeSource*)>
void F_TimeSourceGetter(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CConfigurableTimeSource* s = TsConfigurable(TsIndexArg(args, 0));
    TsSetOrUndefined(result, s ? Get(s) : -1);
}
double TsGetPeriod(const CConfigurableTimeSource* s) { return s->GetPeriod(); }
double TsGetRepsCompleted(const CConfigurableTimeSource* s) { return static_cast<double>(s->GetRepsCompleted()); }
double TsGetRepsRemaining(const CConfigurableTimeSource* s) { return static_cast<double>(s->GetRepsRemaining()); }
double TsGetUnits(const CConfigurableTimeSource* s) { return s->GetUnits(); }
double TsGetTimeRemaining(const CConfigurableTimeSource* s) { return s->GetTimeRemaining(); }
double TsGetParent(const CConfigurableTimeSource* s)
{
    // The const_cast only serves to call GetParent; nothing is changed through it. TsConfigurable
    // has already turned the roots away, so this runs for script-made sources alone.
    return const_cast<CConfigurableTimeSource*>(s)->GetParent()->GetIndex();
}

void F_TimeSourceGetState(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CTimeSource* s = TsLookup(TsIndexArg(args, 0));
    // A stateless root or a call_later source leaves the result untouched, without a message.
    if (s && TsIsStateful(s)) RValue_InitReal(&result, static_cast<const CStatefulTimeSource*>(s)->GetState());
}

void F_TimeSourceGetChildren(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CTimeSource* s = TsLookup(TsIndexArg(args, 0));
    if (!s) return;
    // A source without children gives an empty array, while a missing one has already returned
    // with the result untouched. The array is sized before the loop because the items are written
    // in place.
    const std::vector<CConfigurableTimeSource*> children = s->GetChildren();
    RefArray* a = RValue_InitArray(&result);
    const int32_t n = static_cast<int32_t>(children.size());
    if (n > 0) Array_Resize(a, n);
    for (int32_t i = 0; i < n; ++i) RValue_InitReal(&a->items[i], children[static_cast<size_t>(i)]->GetIndex());
}

void F_TimeSourceExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetBool(&result, TimeSource_Find(TsIndexArg(args, 0)) != nullptr);
}

// 60 / x beats per minute <-> seconds per beat: the same function both ways.
void F_TimeBeatsToSeconds(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    // 120 beats per minute gives 0.5 seconds, and 0.5 gives 120 back. Zero, negative numbers and
    // NaN all fail the comparison and give infinity, so there is no division by zero.
    const double x = ZBGetReal(args, 0);
    RValue_InitReal(&result, x > 0 ? 60.0 / x : std::numeric_limits<double>::infinity());
}

void F_CallLater(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(&result, -1);
    if (argc < 3) {
        Error_Report("call_later() - wrong number of arguments");
        return;
    }
    const double period = ZBGetReal(args, 0);
    const int32_t units = ZBGetInt32Held(args, 1);
    // The count is tested first because the loop flag is optional; without it the callback is not
    // repeated.
    const bool loop = argc >= 4 && ZBGetBool(args, 3);
    // The source hangs below root 2, the same root call_cancel searches, so the index returned
    // here can be cancelled there. The arguments are converted beforehand, so no game code runs
    // between fetching the root and using it.
    CConfigurableTimeSource* made =
        TimeSource_Root(2)->CreateSelfDestructingChild(period, units, args[2], loop);
    if (!made) {
        ErrorConsole_Output("%s", kCreateFailed);
        return;
    }
    result.val = made->GetIndex();
}

void F_CallCancel(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = TsIndexArg(args, 0);
    // Searches below root 2 instead of the whole set: an index under another root is reported as
    // not found here even when time_source_exists says true.
    CTimeSource* s = TimeSource_Root(2)->FindByIndex(index);
    if (!s) {
        ErrorConsole_Output(kNotFound, index);
        return;
    }
    if (!TsIsScriptMade(s)) {
        ErrorConsole_Output("%s", kBuiltInDestroy);
        return;
    }
    // A callback may cancel its own source: TsDestroySingle then only marks it, and it goes once
    // the callback has returned.
    TsDestroySingle(static_cast<CConfigurableTimeSource*>(s));
}

// Handlers entered with -1 check argc themselves. The others read args[0] without a test and rely
// on the count given here, so a handler that starts reading another argument needs its row changed
// too.
const BuiltinFunctionRow kTimeSourceFunctions[] = {
    {"time_source_create", F_TimeSourceCreate, -1},
    {"time_source_destroy", F_TimeSourceDestroy, -1},
    {"time_source_start", F_TimeSourceStateful<TsStart>, 1},
    {"time_source_stop", F_TimeSourceStop, 1},
    {"time_source_pause", F_TimeSourceStateful<TsPause>, 1},
    {"time_source_resume", F_TimeSourceStateful<TsResume>, 1},
    {"time_source_reset", F_TimeSourceReset, 1},
    {"time_source_reconfigure", F_TimeSourceReconfigure, -1},
    {"time_source_get_period", F_TimeSourceGetter<TsGetPeriod>, 1},
    {"time_source_get_reps_completed", F_TimeSourceGetter<TsGetRepsCompleted>, 1},
    {"time_source_get_reps_remaining", F_TimeSourceGetter<TsGetRepsRemaining>, 1},
    {"time_source_get_units", F_TimeSourceGetter<TsGetUnits>, 1},
    {"time_source_get_time_remaining", F_TimeSourceGetter<TsGetTimeRemaining>, 1},
    {"time_source_get_state", F_TimeSourceGetState, 1},
    {"time_source_get_parent", F_TimeSourceGetter<TsGetParent>, 1},
    {"time_source_get_children", F_TimeSourceGetChildren, 1},
    {"time_source_exists", F_TimeSourceExists, 1},
    {"time_seconds_to_bpm", F_TimeBeatsToSeconds, 1},
    {"time_bpm_to_seconds", F_TimeBeatsToSeconds, 1},
    {"call_later", F_CallLater, -1},
    {"call_cancel", F_CallCancel, 1},
};

}  // namespace

void TimeSource_RegisterBuiltins()
{
    Function_Attach(kTimeSourceFunctions);
    g_ResourceCountHooks.timeSources = TimeSource_CountLive;
}
