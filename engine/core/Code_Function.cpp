#include "core/Code_Function.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Array.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/JS_Convert.h"
#include "core/ValueText.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "platform/MemoryManager.h"

BuiltinFunctionEntry* g_BuiltinFunctions = nullptr;
int32_t g_BuiltinFunctionCount = 0;
static int32_t s_builtinCapacity = 0;
BuiltinFunctionEntry* g_CurrentBuiltin = nullptr;

// Names of FunctionRefs bound to no function: id -2 - k names entry k.
static std::vector<const char*> s_unresolved;

static FunctionNameLookup s_scriptLookup = nullptr;
static FunctionNameLookup s_extensionLookup = nullptr;

// ---- The table -----------------------------------------------------------------

void Function_Add(const char* name, TBuiltinFunction fn, int32_t argc, bool ownCount)
{
    if (g_BuiltinFunctionCount >= s_builtinCapacity) {
        int32_t capacity = s_builtinCapacity + 500;
        void* grown = MemoryManager::ReAlloc(g_BuiltinFunctions, sizeof(BuiltinFunctionEntry) * (uint64_t)capacity,
                                             __FILE__, __LINE__);
        if (!grown) return;  // the allocation failure has been reported
        g_BuiltinFunctions = static_cast<BuiltinFunctionEntry*>(grown);
        s_builtinCapacity = capacity;
    }
    g_BuiltinFunctions[g_BuiltinFunctionCount++] = BuiltinFunctionEntry{name, fn, argc, ownCount};
}

namespace {

// A body attached by name and the module record that attached it.
struct AttachedFunction {
    BuiltinFunctionRow row;
    const char* module;
};

// Bodies attached by name, waiting for their area to be entered.
std::unordered_map<std::string_view, AttachedFunction>& AttachedFunctions()
{
    static std::unordered_map<std::string_view, AttachedFunction> rows;
    return rows;
}

const char* s_functionAttachingModule = nullptr;

// Whether the name is entered only with version-2 data.
bool IsVersion2OnlyName(std::string_view name)
{
    static const std::unordered_map<std::string_view, bool> names = [] {
        std::unordered_map<std::string_view, bool> m;
        for (int32_t i = 0; i < g_Version2OnlyNameCount; ++i) m[g_Version2OnlyNames[i]] = true;
        return m;
    }();
    return names.count(name) != 0;
}

}  // namespace

void Function_Attach(const BuiltinFunctionRow* rows, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        AttachedFunctions()[rows[i].name] = AttachedFunction{rows[i], s_functionAttachingModule};
}

void Function_Detach(const BuiltinFunctionRow* rows, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) AttachedFunctions().erase(rows[i].name);
}

void Function_SetAttachingModule(const char* module) { s_functionAttachingModule = module; }

const char* Function_AttachedModule(const char* name)
{
    if (!name) return nullptr;
    auto found = AttachedFunctions().find(name);
    return found == AttachedFunctions().end() ? nullptr : found->second.module;
}

void Function_AddNames(const char* const* names, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!g_GameHeader.version2 && IsVersion2OnlyName(names[i])) continue;
        auto row = AttachedFunctions().find(names[i]);
        if (row == AttachedFunctions().end()) continue;
        const BuiltinFunctionRow& body = row->second.row;
        Function_Add(names[i], body.fn, body.argc, body.ownCount);
    }
}

void Function_AddArea(BuiltinAreaId area)
{
    const BuiltinArea& a = g_BuiltinAreas[area];
    Function_AddNames(a.names, a.count);
}

int32_t Function_FindBuiltin(const char* name)
{
    if (!name) return -1;
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
        if (strcmp(g_BuiltinFunctions[i].name, name) == 0) return i;
    }
    return -1;
}

bool Function_Find(const char* name, int32_t* outId)
{
    *outId = -1;
    if (!name || !*name) return false;
    if (s_scriptLookup) {
        int32_t script = s_scriptLookup(name);
        if (script >= 0) {
            *outId = script + FUNCTION_ID_SCRIPT_BASE;
            return true;
        }
    }
    if (s_extensionLookup) {
        int32_t ext = s_extensionLookup(name);
        if (ext >= 0) {
            *outId = ext + FUNCTION_ID_EXTENSION_BASE;
            return true;
        }
    }
    int32_t row = Function_FindBuiltin(name);
    if (row < 0) return false;
    *outId = row;
    return true;
}

void Function_GetInfo(int32_t index, const char** outName, TBuiltinFunction* outFn, int32_t* outArgc)
{
    if (index < 0 || index >= g_BuiltinFunctionCount) return;
    const BuiltinFunctionEntry& row = g_BuiltinFunctions[index];
    if (outName) *outName = row.name;
    if (outFn) *outFn = row.fn;
    if (outArgc) *outArgc = row.argc;
}

void Function_Replace(const char* name, TBuiltinFunction fn)
{
    int32_t row = Function_FindBuiltin(name);
    if (row >= 0) g_BuiltinFunctions[row].fn = fn;
}

void Function_Free()
{
    MemoryManager::Free(g_BuiltinFunctions);
    g_BuiltinFunctions = nullptr;
    g_BuiltinFunctionCount = 0;
    s_builtinCapacity = 0;
    g_CurrentBuiltin = nullptr;
    s_unresolved.clear();
}

int32_t Function_AddUnresolved(const char* name)
{
    for (size_t k = 0; k < s_unresolved.size(); ++k)
        if (strcmp(s_unresolved[k], name ? name : "") == 0) return -2 - static_cast<int32_t>(k);
    s_unresolved.push_back(name ? name : "");
    return -2 - static_cast<int32_t>(s_unresolved.size() - 1);
}

const char* Function_UnresolvedName(int32_t id)
{
    if (id > -2) return nullptr;
    int64_t k = -2 - static_cast<int64_t>(id);
    return k < static_cast<int64_t>(s_unresolved.size()) ? s_unresolved[static_cast<size_t>(k)] : nullptr;
}

void Function_SetScriptLookup(FunctionNameLookup lookup) { s_scriptLookup = lookup; }
void Function_SetExtensionLookup(FunctionNameLookup lookup) { s_extensionLookup = lookup; }

// ---- Calls ---------------------------------------------------------------------

namespace {

// Restores the running built-in on every way out, the script exception included,
// and brackets the call for the profiler while it samples.
struct CurrentBuiltinScope {
    BuiltinFunctionEntry* saved;
    ProfilerScopeGuard profile;
    explicit CurrentBuiltinScope(BuiltinFunctionEntry* row)
        : saved(g_CurrentBuiltin), profile(Profiler::KIND_BUILTIN, static_cast<int32_t>(row - g_BuiltinFunctions))
    {
        g_CurrentBuiltin = row;
    }
    ~CurrentBuiltinScope() { g_CurrentBuiltin = saved; }
};

constexpr int32_t BUILTIN_STACK_ARGS = 16;

[[gnu::noinline, gnu::cold]] RValue& BuiltinCall_ReportBadIndex(RValue& result, int32_t index)
{
    if (const char* missing = Function_UnresolvedName(index)) {
        Error_Report("Call to the built-in function %s, which this runner does not have", missing);
        return result;
    }
    Error_Report("Call to an unknown built-in function (index %d)", index);
    return result;
}

// More arguments than the stack array holds: the copies go to the heap.
[[gnu::noinline]] RValue& BuiltinCall_HeapArgs(BuiltinFunctionEntry* row, CInstance* self, CInstance* other,
                                               RValue& result, int32_t argc, RValue** args)
{
    auto* array = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * (uint64_t)argc, __FILE__, __LINE__, false));
    if (!array) return result;
    for (int32_t i = 0; i < argc; ++i) memcpy(&array[i], args[i], sizeof(RValue));
    struct HeapArgs {
        RValue* array;
        ~HeapArgs() { MemoryManager::Free(array); }
    } heapArgs{array};
    CurrentBuiltinScope scope(row);
    row->fn(result, self, other, argc, array);
    return result;
}

}  // namespace

void Builtin_ClearUnusedArguments(RValue* slots, int32_t argc, int32_t count)
{
    for (int32_t i = argc < 0 ? 0 : argc; i < count; ++i) RValue_InitUndefined(&slots[i]);
}

RValue& Builtin_CallChecked(CInstance* self, CInstance* other, RValue& result, int32_t argc, int32_t index,
                            RValue** args)
{
    RValue_Release(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;

    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(g_BuiltinFunctionCount)) [[unlikely]]
        return BuiltinCall_ReportBadIndex(result, index);
    BuiltinFunctionEntry* row = &g_BuiltinFunctions[index];
    // Fewer arguments than the row declares would make the built-in read past
    // the array; more are allowed (several built-ins take optional extras).
    // A row that checks its own count gets the call and reports its own text;
    // the slots up to its declared count hold undefined values meanwhile.
    if (argc < 0 || (argc < row->argc && (!row->ownCount || row->argc > BUILTIN_STACK_ARGS))) [[unlikely]] {
        Error_Report("%s() - wrong number of arguments", row->name);
        return result;
    }
    if (argc > BUILTIN_STACK_ARGS) [[unlikely]]
        return BuiltinCall_HeapArgs(row, self, other, result, argc, args);

    // The built-in reads a contiguous array; the values are copied bit for bit
    // (the caller keeps ownership).
    RValue local[BUILTIN_STACK_ARGS];
    for (int32_t i = 0; i < argc; ++i) local[i] = *args[i];
    for (int32_t i = argc; i < row->argc; ++i) RValue_InitUndefined(&local[i]);
    // A row of any count that reads past the arguments it was given meets
    // undefined, as on the inline call.
    if (row->argc < 0) [[unlikely]]
        Builtin_ClearUnusedArguments(local, argc, BUILTIN_STACK_ARGS);

    CurrentBuiltinScope scope(row);
    row->fn(result, self, other, argc, local);
    return result;
}

// Game instances are script objects (single inheritance from ZBObjectBase).
static bool IsGameInstance(const CInstance* self)
{
    return self && reinterpret_cast<const ZBObjectBase*>(self)->m_kind == OBJECT_KIND_INSTANCE;
}

static const char* CurrentName() { return g_CurrentBuiltin ? g_CurrentBuiltin->name : "<unknown>"; }

void Builtin_RequireInstance(CInstance* self)
{
    if (!IsGameInstance(self)) Error_Report("%s() must be called in an instance context", CurrentName());
}

// ---- Scratch memory ------------------------------------------------------------

namespace {

struct ScratchState {
    int32_t size = 0;  // size of the newest block
    char* base = nullptr;
    int32_t baseSize = 0;
    char* next = nullptr;  // bump pointer
    int32_t left = 0;
    char* chain = nullptr;  // overflow blocks, linked through their first 8 bytes
};
ScratchState s_scratch;

}  // namespace

void* Scratch_Alloc(int32_t n)
{
    if (n <= 0) n = 1;
    // The largest block a size field holds, kept aligned.
    constexpr int64_t kMostBlock = INT32_MAX & ~7;
    const int64_t want = (static_cast<int64_t>(n) + 7) & ~int64_t(7);  // keep values handed out aligned
    if (want > kMostBlock) {
        Error_Report("A scratch copy of %d bytes is more than a string can hold", n);
        return nullptr;
    }
    n = static_cast<int32_t>(want);
    if (s_scratch.left < n) {
        int64_t grown = static_cast<int64_t>(s_scratch.size) * 3 / 2;
        if (grown < n) grown = static_cast<int64_t>(n) * 3 / 2;
        const int32_t size = static_cast<int32_t>(grown < kMostBlock ? grown : kMostBlock);
        char* block = static_cast<char*>(MemoryManager::Alloc((uint64_t)size + 8, __FILE__, __LINE__, true));
        if (!block) return nullptr;
        *reinterpret_cast<char**>(block) = s_scratch.chain;
        s_scratch.chain = block;
        s_scratch.size = size;
        s_scratch.next = block + 8;
        s_scratch.left = size;
    }
    void* p = s_scratch.next;
    s_scratch.next += n;
    s_scratch.left -= n;
    return p;
}

static void Scratch_FreeChain()
{
    while (s_scratch.chain) {
        char* next = *reinterpret_cast<char**>(s_scratch.chain);
        MemoryManager::Free(s_scratch.chain);
        s_scratch.chain = next;
    }
}

void Scratch_Reset()
{
    Scratch_FreeChain();
    if (s_scratch.size != s_scratch.baseSize) {
        MemoryManager::Free(s_scratch.base);
        s_scratch.base = static_cast<char*>(MemoryManager::Alloc((uint64_t)s_scratch.size, __FILE__, __LINE__, true));
        s_scratch.baseSize = s_scratch.base ? s_scratch.size : 0;
    }
    s_scratch.next = s_scratch.base;
    s_scratch.left = s_scratch.baseSize;
}

void Scratch_Free()
{
    Scratch_FreeChain();
    MemoryManager::Free(s_scratch.base);
    s_scratch = ScratchState();
}

// ---- Argument getters ----------------------------------------------------------

static void ReportKind(RValue* args, int32_t i, const char* expecting)
{
    Error_Report("%s argument %d incorrect type (%s) expecting a %s", CurrentName(), i + 1, RValue_KindName(&args[i]),
                 expecting);
}

static bool StartsWithDigit(const RValue* v)
{
    const char* text = RValue_GetText(v);
    return text && text[0] >= '0' && text[0] <= '9';
}

static bool IsStructObject(const RValue* v) { return (v->kind & KIND_MASK) == VALUE_STRUCT && v->pObj != nullptr; }

// Converts a digit-led string or a struct through the to-number conversion into
// out; false when the value is not one of those.
static bool ConvertForNumber(const RValue* v, RValue* out, bool int64Flag)
{
    uint32_t kind = v->kind & KIND_MASK;
    if (!((kind == VALUE_STRING && StartsWithDigit(v)) || kind == VALUE_STRUCT)) return false;
    RValue_InitUndefined(out);
    JS_ToNumber(out, v, int64Flag);
    return true;
}

// The numeric kinds every number getter reads directly; false for the others.
static bool DirectReal(const RValue* v, double* out)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_NUMBER:
    case VALUE_BOOL: *out = v->val; return true;
    case VALUE_INT32:
    case VALUE_REF: *out = (double)v->v32; return true;
    case VALUE_INT64: *out = (double)v->v64; return true;
    default: return false;
    }
}

double ZBGetReal(RValue* args, int32_t i)
{
    double d;
    if (DirectReal(&args[i], &d)) return d;
    RValue converted;
    if (ConvertForNumber(&args[i], &converted, false)) {
        bool ok = DirectReal(&converted, &d);
        RValue_Release(&converted);
        if (ok) return d;
    }
    Error_Report("%s argument %d incorrect type (%s) expecting a Number (ZBGR)", CurrentName(), i + 1,
                 RValue_KindName(&args[i]));
    return 0.0;
}

float ZBGetFloat(RValue* args, int32_t i)
{
    double d;
    if (DirectReal(&args[i], &d)) return (float)d;
    const RValue* v = &args[i];
    bool negativeDigit = false;
    if ((v->kind & KIND_MASK) == VALUE_STRING) {
        const char* t = RValue_GetText(v);
        negativeDigit = t && t[0] == '-' && t[1] >= '0' && t[1] <= '9';
    }
    RValue converted;
    bool tried = negativeDigit ? (RValue_InitUndefined(&converted), JS_ToNumber(&converted, v, false), true)
                               : ConvertForNumber(v, &converted, false);
    if (tried) {
        bool ok = DirectReal(&converted, &d);
        RValue_Release(&converted);
        if (ok) return (float)d;
    }
    Error_Report("%s argument %d incorrect type (%s) expecting a Number (ZBGF)", CurrentName(), i + 1,
                 RValue_KindName(&args[i]));
    return 0.0f;
}

// Truncation toward zero through a 64-bit integer; out-of-range doubles do not trap.
static bool DirectInt64(const RValue* v, int64_t* out)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_NUMBER:
    case VALUE_BOOL: *out = Real_SaturateToInt64(v->val); return true;
    case VALUE_INT32:
    case VALUE_REF: *out = v->v32; return true;
    case VALUE_INT64: *out = v->v64; return true;
    default: return false;
    }
}

static bool GetInt64Like(RValue* args, int32_t i, bool int64Flag, int64_t* out)
{
    if (DirectInt64(&args[i], out)) return true;
    RValue converted;
    if (ConvertForNumber(&args[i], &converted, int64Flag)) {
        bool ok = DirectInt64(&converted, out);
        RValue_Release(&converted);
        return ok;
    }
    return false;
}

int32_t ZBGetInt32(RValue* args, int32_t i)
{
    int64_t v;
    if (GetInt64Like(args, i, false, &v)) return (int32_t)(uint32_t)(uint64_t)v;
    Error_Report("%s argument %d incorrect type (%s) expecting a Number (ZBGI32)", CurrentName(), i + 1,
                 RValue_KindName(&args[i]));
    return 0;
}

// ZBConvertNumberArgument of a value reported as argument i.
static bool ConvertNumberValue(RValue* value, int32_t i, RValue* out)
{
    RValue converted;
    if (!ConvertForNumber(value, &converted, false)) return false;
    RValue_Release(out);
    *out = converted;
    if (KindOf(out) == VALUE_NUMBER || KindOf(out) == VALUE_INT64) return true;
    RValue_Release(out);
    RValue_InitReal(out, 0);
    Error_Report("%s argument %d incorrect type (%s) expecting a Number (ZBGI32)", CurrentName(), i + 1,
                 RValue_KindName(value));
    return true;
}

bool ZBConvertNumberArgument(RValue* args, int32_t i, RValue* out) { return ConvertNumberValue(&args[i], i, out); }

// The held reading of the value v, reported as argument i when it is no number.
static int32_t HeldInt32(RValue* v, int32_t i)
{
    int64_t r;
    if (GetInt64Like(v, 0, false, &r)) return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
    Error_Report("%s argument %d incorrect type (%s) expecting a Number (ZBGI32)", CurrentName(), i + 1,
                 RValue_KindName(v));
    return 0;
}

bool ZBGetInt32InRange(RValue* args, int32_t i, int32_t* out, double* whole)
{
    RValue converted;
    RValue_InitUndefined(&converted);
    RValue* v = ZBConvertNumberArgument(args, i, &converted) ? &converted : &args[i];
    const uint32_t kind = KindOf(v);
    const double w = kind == VALUE_INT64 ? static_cast<double>(v->v64) : kind == VALUE_NUMBER ? std::trunc(v->val) : 0;
    if (whole) *whole = w;
    *out = HeldInt32(v, i);
    RValue_Release(&converted);
    return (kind != VALUE_INT64 && kind != VALUE_NUMBER) ||
           (w >= static_cast<double>(INT32_MIN) && w <= static_cast<double>(INT32_MAX));
}

int32_t ZBGetInt32Held(RValue* args, int32_t i) { return HeldInt32(&args[i], i); }

int32_t ZBGetIdHeld(RValue* args, int32_t i, int32_t none) { return ZBGetIdHeldOf(&args[i], i, none); }

int32_t ZBGetIdHeldOf(RValue* value, int32_t i, int32_t none)
{
    RValue number;
    RValue_InitUndefined(&number);
    const bool converted = ConvertNumberValue(value, i, &number);
    RValue* v = converted ? &number : value;
    const uint32_t kind = KindOf(v);
    int32_t id;
    if ((kind == VALUE_NUMBER && !(v->val > -2147483649.0 && v->val < 2147483648.0)) ||
        (kind == VALUE_INT64 && (v->v64 < INT32_MIN || v->v64 > INT32_MAX)))
        id = none;
    else id = HeldInt32(v, i);
    RValue_Release(&number);
    return id;
}

uint32_t ZBGetUint32(RValue* args, int32_t i)
{
    const RValue* v = &args[i];
    uint32_t kind = v->kind & KIND_MASK;
    if ((kind == VALUE_NUMBER || kind == VALUE_BOOL) && v->val < 0) {
        // A negative number goes through int32 and is then reinterpreted.
        return (uint32_t)(int32_t)(uint32_t)(uint64_t)Real_SaturateToInt64(v->val);
    }
    int64_t r;
    if (GetInt64Like(args, i, false, &r)) return (uint32_t)(uint64_t)r;
    Error_Report("%s argument %d incorrect type (%s) expecting a Number (ZBGU32)", CurrentName(), i + 1,
                 RValue_KindName(&args[i]));
    return 0;
}

int64_t ZBGetInt64(RValue* args, int32_t i)
{
    int64_t v;
    if (GetInt64Like(args, i, true, &v)) return v;
    Error_Report("%s argument %d incorrect type (%s) expecting a Number", CurrentName(), i + 1,
                 RValue_KindName(&args[i]));
    return 0;
}

bool ZBGetBool(RValue* args, int32_t i)
{
    const RValue* v = &args[i];
    switch (v->kind & KIND_MASK) {
    case VALUE_NUMBER: return v->val > 0.5;
    case VALUE_BOOL: return v->val != 0.0;
    case VALUE_PTR:
    case VALUE_STRUCT: return v->ptr != nullptr;
    case VALUE_INT32:
    case VALUE_REF: return v->v32 > 0;
    case VALUE_INT64: return v->v64 > 0;
    case VALUE_UNDEFINED: return false;
    default: break;
    }
    Error_Report("%s argument %d incorrect type (%s) expecting a Boolean (ZBGB)", CurrentName(), i + 1,
                 RValue_KindName(v));
    return false;
}

const char* ZBGetString(RValue* args, int32_t i)
{
    const RValue* v = &args[i];
    switch (v->kind & KIND_MASK) {
    case VALUE_STRING: {
        const char* text = RValue_GetText(v);
        return text ? text : "";
    }
    case VALUE_NUMBER:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_STRUCT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        const std::string text = RValue_Text(v, 16);
        char* copy = static_cast<char*>(Scratch_Alloc(static_cast<int32_t>(text.size()) + 1));
        if (copy) memcpy(copy, text.c_str(), text.size() + 1);
        return copy ? copy : "";
    }
    default: break;
    }
    Error_Report("%s argument %d incorrect type (%s) expecting a String (ZBGS)", CurrentName(), i + 1,
                 RValue_KindName(v));
    return "";
}

int64_t ZBGetPointer(RValue* args, int32_t i)
{
    const RValue* v = &args[i];
    switch (v->kind & KIND_MASK) {
    case VALUE_NUMBER: return Real_SaturateToInt64(v->val);
    case VALUE_PTR:
    case VALUE_INT64: return v->v64;
    case VALUE_INT32:
    case VALUE_REF: return v->v32;
    default: break;
    }
    ReportKind(args, i, "Number or Pointer");
    return -1;
}

void* ZBGetPtrOnly(RValue* args, int32_t i)
{
    if ((args[i].kind & KIND_MASK) == VALUE_PTR) return args[i].ptr;
    ReportKind(args, i, "Pointer");
    return nullptr;
}

ZBObjectBase* ZBGetStruct(RValue* args, int32_t i)
{
    const RValue* v = &args[i];
    if (IsStructObject(v) && v->pObj->m_kind != OBJECT_KIND_INSTANCE) return v->pObj;
    Error_Report("%s argument %d incorrect type (%s) needs to be a struct", CurrentName(), i + 1, RValue_KindName(v));
    return nullptr;
}

RefArray* ZBGetArray(RValue* args, int32_t i, bool forWriting)
{
    const RValue* v = &args[i];
    if ((v->kind & KIND_MASK) != VALUE_ARRAY || v->pRefArray == nullptr) {
        Error_Report("%s :: argument %d is not an array", CurrentName(), i);
        return nullptr;
    }
    if (forWriting && (v->pRefArray->flags & ARRAY_FLAG_IMMUTABLE)) {
        Error_Report("%s :: argument %d cannot be an immutable array", CurrentName(), i);
        return nullptr;
    }
    return v->pRefArray;
}

int64_t ZBGetRefTyped(RValue* args, int32_t i, uint32_t refType, bool quiet)
{
    const RValue* v = &args[i];
    if ((v->kind & KIND_MASK) == VALUE_REF) {
        uint32_t type = (uint32_t)((uint64_t)v->v64 >> 32);
        if (type == refType) return v->v64;
        if (!quiet) {
            Error_Report("%s argument %d incorrect type (%s) expecting a %s", CurrentName(), i + 1, RefType_Name(type),
                         RefType_Name(refType));
        }
        return -1;
    }
    // A number that no int32 holds names no asset or resource (-1), neither
    // index 0 (NaN) nor the one its low word names (2^32 + 1 is not index 1).
    return ZBGetIdHeld(args, i, -1);
}

int32_t ZBGetRef(RValue* args, int32_t i, uint32_t refType, int32_t count, void* const* slots, bool quiet)
{
    const int32_t index = (int32_t)(uint32_t)(uint64_t)ZBGetRefTyped(args, i, refType, quiet);
    if (!quiet && (index < 0 || index >= count || (slots && slots[index] == nullptr))) {
        Error_Report("%s argument %d invalid reference to (%s)", CurrentName(), i + 1, RefType_Name(refType));
    }
    return index;
}

int64_t ZBGetRefChecked(RValue* args, int32_t i, uint32_t refType, RefValidator validator, bool quiet)
{
    int64_t whole = ZBGetRefTyped(args, i, refType, quiet);
    if (quiet || !validator) return whole;
    int32_t index = (int32_t)(uint32_t)(uint64_t)whole;
    if (!validator(index)) {
        Error_Report("%s argument %d invalid reference to (%s)", CurrentName(), i + 1, RefType_Name(refType));
    }
    return index;
}
