// The built-in function table: every native function that scripts can call,
// entered by name at start-up and called by row index. Also the record of the
// running built-in (named by argument errors) and the per-frame scratch memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/Builtin_Names.h"
#include "core/FunctionTypes.h"
#include "core/RValue.h"
#include "platform/Profiler.h"

struct BuiltinFunctionEntry {
    const char* name;  // script name; the text is not copied
    TBuiltinFunction fn;
    int32_t argc;  // -1: any number of arguments
    // The body refuses a wrong count itself, with its own message: a call with
    // fewer than argc arguments reaches it (see Builtin_CallChecked).
    bool ownCount = false;
};

// Function ids: a built-in row, a script index + 100000, an extension function + 500000.
constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;

extern BuiltinFunctionEntry* g_BuiltinFunctions;
extern int32_t g_BuiltinFunctionCount;
// The row of the built-in that is running (null outside built-ins).
extern BuiltinFunctionEntry* g_CurrentBuiltin;

void Function_Add(const char* name, TBuiltinFunction fn, int32_t argc, bool ownCount = false);

// A module's body for one name of the area lists (core/Builtin_Names.h).
struct BuiltinFunctionRow {
    const char* name;
    TBuiltinFunction fn;
    int32_t argc;           // -1: any number of arguments
    bool ownCount = false;  // as in BuiltinFunctionEntry
};
// Attaches bodies to their names; a later row for a name replaces the body.
// The attachments outlive Function_Free.
void Function_Attach(const BuiltinFunctionRow* rows, int32_t count);
template <int32_t N>
void Function_Attach(const BuiltinFunctionRow (&rows)[N])
{
    Function_Attach(rows, N);
}
// Takes the rows' bodies off their names again, so that the names are not
// entered (a setting read after they were attached leaves them out).
void Function_Detach(const BuiltinFunctionRow* rows, int32_t count);
template <int32_t N>
void Function_Detach(const BuiltinFunctionRow (&rows)[N])
{
    Function_Detach(rows, N);
}
// The module record whose bodies are being attached: the runner names it while
// it walks the records, null outside that walk. Each attached body keeps it.
void Function_SetAttachingModule(const char* module);
// The module that attached the body the name has now; null when none is
// attached or it was attached outside the walk.
const char* Function_AttachedModule(const char* name);
// Enters the area's names in their order, each that has a body attached; a
// name without one stays out of the table (a call reports the missing built-in),
// and so does a version-2 name without version-2 data (data/Header.h).
void Function_AddArea(BuiltinAreaId area);
// The same for a list of names outside the areas.
void Function_AddNames(const char* const* names, int32_t count);
bool Function_Find(const char* name, int32_t* outId);
// The first built-in row with that name (scripts and extensions not searched), or -1.
int32_t Function_FindBuiltin(const char* name);
void Function_GetInfo(int32_t index, const char** outName, TBuiltinFunction* outFn, int32_t* outArgc);
void Function_Replace(const char* name, TBuiltinFunction fn);
void Function_Free();

// A FunctionRef whose name no built-in, script or extension has is bound to an
// id of its own (-2 and below, never a table row): a call through it reports
// the missing built-in by name instead of running anything.
int32_t Function_AddUnresolved(const char* name);
// The name behind such an id, or null for any other id.
const char* Function_UnresolvedName(int32_t id);

// Name lookups of the other function spaces, installed by the script table and
// the extension loader; each answers an index or -1.
using FunctionNameLookup = int32_t (*)(const char* name);
void Function_SetScriptLookup(FunctionNameLookup lookup);
void Function_SetExtensionLookup(FunctionNameLookup lookup);

// Calls row index with the argument values that args points to. An index outside
// the table, or fewer arguments than the row declares, is reported by name
// (an unresolved FunctionRef's id by the built-in's name); a row that checks
// its own count is called instead, the missing arguments undefined, so that
// it reports its own message.
RValue& Builtin_CallChecked(CInstance* self, CInstance* other, RValue& result, int32_t argc, int32_t index,
                            RValue** args);

// Sets the slots from argc up to count to undefined.
void Builtin_ClearUnusedArguments(RValue* slots, int32_t argc, int32_t count);

// The common call, compiled in at the call site: a row of the table, the
// declared number of arguments or more (up to 8) and a result that holds
// nothing to release. Everything else takes the checked path.
inline RValue& Builtin_Call(CInstance* self, CInstance* other, RValue& result, int32_t argc, int32_t index,
                            RValue** args)
{
    constexpr int32_t kInlineArgs = 8;
    if (static_cast<uint32_t>(argc) > static_cast<uint32_t>(kInlineArgs) ||
        static_cast<uint32_t>(index) >= static_cast<uint32_t>(g_BuiltinFunctionCount) || RValue_NeedsRelease(&result))
        [[unlikely]]
        return Builtin_CallChecked(self, other, result, argc, index, args);
    BuiltinFunctionEntry* row = &g_BuiltinFunctions[index];
    if (argc < row->argc) [[unlikely]]
        return Builtin_CallChecked(self, other, result, argc, index, args);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    // The built-in reads a contiguous array; the values are copied bit for bit
    // (the caller keeps ownership).
    RValue local[kInlineArgs];
    for (int32_t i = 0; i < argc; ++i) local[i] = *args[i];
    // A row of any count that reads past the arguments it was given meets
    // undefined, not what the stack held (out of line: most rows have a count).
    if (row->argc < 0) [[unlikely]]
        Builtin_ClearUnusedArguments(local, argc, kInlineArgs);
    // The running built-in is restored on every way out, the script exception included.
    struct Scope {
        BuiltinFunctionEntry* saved;
        ~Scope() { g_CurrentBuiltin = saved; }
    } scope{g_CurrentBuiltin};
    g_CurrentBuiltin = row;
    const ProfilerScopeGuard profile(Profiler::KIND_BUILTIN, index);  // one test while the profiler is off
    row->fn(result, self, other, argc, local);
    return result;
}
// Reports "<name>() must be called in an instance context" unless self is a game instance.
void Builtin_RequireInstance(CInstance* self);

void* Scratch_Alloc(int32_t n);
void Scratch_Reset();
// Frees every scratch block (shut-down).
void Scratch_Free();

// Argument getters: convert argument i of the running built-in, report a wrong
// kind with the built-in's name and the argument's position, and return the
// default shown in each comment.
double ZBGetReal(RValue* args, int32_t i);                       // 0
float ZBGetFloat(RValue* args, int32_t i);                       // 0
int32_t ZBGetInt32(RValue* args, int32_t i);                     // 0
// As ZBGetInt32, but a number past the 32-bit range (also an int64, and a
// text or struct through its number) is held at its nearest end instead of
// wrapping, so infinity or 3e9 counts past any end and -3e9 before any start
// (2^32 + 1 is not 1): positions, counts and times.
int32_t ZBGetInt32Held(RValue* args, int32_t i);                 // 0
// An id argument (a target, an object, a data structure or another handle):
// read as ZBGetInt32 reads it, but a number that no int32 holds (NaN, an
// infinity, one past the range, an int64 past it; also what a struct or a text
// gives that is no number) names nothing and gives none instead: read as other
// numbers are, NaN and 2^32 would name index 0. A struct's valueOf runs once.
int32_t ZBGetIdHeld(RValue* args, int32_t i, int32_t none);
// The same of a value read in argument i's place (an element of an array
// argument, say): a value that is no number is reported as argument i.
int32_t ZBGetIdHeldOf(RValue* value, int32_t i, int32_t none);
// The getters' conversion of argument i on its own: a text that begins with a
// digit or a struct (its valueOf runs once) converted into out, a number or an
// int64, and true, so that the number can be read whole; false for the other
// kinds, which the getters read as they are. A conversion that gives no number
// is reported as ZBGetInt32 reports it and leaves out the number 0.
bool ZBConvertNumberArgument(RValue* args, int32_t i, RValue* out);
// Argument i held as ZBGetInt32Held holds it (converted once), and whether its
// number lies inside the int32 range; *whole is that number truncated (NaN is
// outside the range; a value of another kind reads as in range, *whole 0):
// for counts that are refused past the range rather than held.
bool ZBGetInt32InRange(RValue* args, int32_t i, int32_t* out, double* whole = nullptr);
uint32_t ZBGetUint32(RValue* args, int32_t i);                   // 0
int64_t ZBGetInt64(RValue* args, int32_t i);                     // 0
bool ZBGetBool(RValue* args, int32_t i);                         // false
const char* ZBGetString(RValue* args, int32_t i);                // "" (lives until the end of the frame)
int64_t ZBGetPointer(RValue* args, int32_t i);                   // -1
void* ZBGetPtrOnly(RValue* args, int32_t i);                     // null
ZBObjectBase* ZBGetStruct(RValue* args, int32_t i);              // null
RefArray* ZBGetArray(RValue* args, int32_t i, bool forWriting);  // null
int64_t ZBGetRefTyped(RValue* args, int32_t i, uint32_t refType, bool quiet);
int32_t ZBGetRef(RValue* args, int32_t i, uint32_t refType, int32_t count, void* const* slots, bool quiet);
using RefValidator = bool (*)(int32_t index);
int64_t ZBGetRefChecked(RValue* args, int32_t i, uint32_t refType, RefValidator validator, bool quiet);

// N arguments from first on through one of the getters above, read one after
// another: the arguments of one call expression are evaluated in no fixed
// order, and a wrong kind must be reported for the first bad argument as the
// script numbers them.
template <typename T, size_t N, T (*Get)(RValue*, int32_t)>
std::array<T, N> ZBGetInOrder(RValue* args, int32_t first)
{
    std::array<T, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = Get(args, first + static_cast<int32_t>(i));
    return out;
}
template <size_t N>
std::array<double, N> ZBGetReals(RValue* args, int32_t first)
{
    return ZBGetInOrder<double, N, ZBGetReal>(args, first);
}
template <size_t N>
std::array<float, N> ZBGetFloats(RValue* args, int32_t first)
{
    return ZBGetInOrder<float, N, ZBGetFloat>(args, first);
}
template <size_t N>
std::array<int32_t, N> ZBGetInt32s(RValue* args, int32_t first)
{
    return ZBGetInOrder<int32_t, N, ZBGetInt32>(args, first);
}
template <size_t N>
std::array<int32_t, N> ZBGetInt32sHeld(RValue* args, int32_t first)
{
    return ZBGetInOrder<int32_t, N, ZBGetInt32Held>(args, first);
}
