#include "library/Function_Type.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "core/Script.h"
#include "core/ZBObjectBase.h"
#include "library/Utf8.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"
#include "objects/Object_Class.h"
#include "platform/CHashMap.h"

#define BUILTIN(fn) void fn(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

namespace {

// The function index that names no function.
constexpr int32_t kNoFunction = -1;

inline ZBObjectBase* ObjectOf(const RValue* v) { return KindOf(v) == VALUE_STRUCT ? v->pObj : nullptr; }

inline CScriptRef* MethodOf(const RValue* v)
{
    ZBObjectBase* o = ObjectOf(v);
    return (o && o->m_kind == OBJECT_KIND_METHOD) ? static_cast<CScriptRef*>(o) : nullptr;
}

inline ZBObjectBase* AsObject(CInstance* i) { return reinterpret_cast<ZBObjectBase*>(i); }

void SetStructResult(RValue& result, ZBObjectBase* object)
{
    RValue_Release(&result);
    result.pObj = object;
    result.flags = 0;
    result.kind = VALUE_STRUCT;
}

// The unbound method values made for function indices; each is a collector
// root, so method(undefined, n) gives the same object for the whole run. A
// run that ends in this process (a follow-on game) collects them with the
// rest of its roots: under the next name table the cache starts empty, as
// the shared prototypes are made again.
CHashMap<int32_t, CScriptRef*>& MethodCache()
{
    static CHashMap<int32_t, CScriptRef*> s_cache(8);
    static uint32_t s_madeUnder = Code_Variable_TableGeneration();
    if (s_madeUnder != Code_Variable_TableGeneration()) {
        s_cache = CHashMap<int32_t, CScriptRef*>(8);
        s_madeUnder = Code_Variable_TableGeneration();
    }
    return s_cache;
}

void BindSelf(CScriptRef* m, ZBObjectBase* self)
{
    if (self == nullptr) return;
    m->m_boundSelf.pObj = self;
    m->m_boundSelf.flags = 0;
    m->m_boundSelf.kind = VALUE_STRUCT;
    GC_WriteBarrier(m, self);
}

// A method over the same compiled function as source, bound to self.
CScriptRef* RebindCompiled(const CScriptRef* source, ZBObjectBase* self)
{
    auto* m = new CScriptRef(g_InstanceVariableCount, VALUE_UNSET);
    ZBObjectBase* proto = Method_GetPrototype();
    m->m_prototype = proto;
    GC_WriteBarrier(m, proto);
    m->m_className = "method";
    m->m_script = source->m_script;
    m->m_compiled = source->m_compiled;
    m->m_name = source->m_name;
    m->m_staticStruct = source->m_staticStruct;
    if (m->m_staticStruct) GC_WriteBarrier(m, m->m_staticStruct);
    m->m_flags |= source->m_flags & OBJECT_FLAG_CONSTRUCTOR;
    BindSelf(m, self);
    return m;
}

// The script record a method value calls: the one it holds, else the script
// whose compiled function it calls; null for a method over a built-in.
CScript* ScriptOfMethod(const CScriptRef* m)
{
    if (m->m_script) return static_cast<CScript*>(m->m_script);
    if (m->m_compiled) return Script_FromFunction(reinterpret_cast<TCompiledFunction>(m->m_compiled));
    return nullptr;
}

// The script a function index names: a code entry below 100000, else script
// n - 100000; null when there is none.
CScript* ScriptOfIndex(int32_t n)
{
    if (n < 0) return nullptr;
    return n < FUNCTION_ID_SCRIPT_BASE ? Script_FromCodeIndex(n) : Script_Get(n - FUNCTION_ID_SCRIPT_BASE);
}

// The script table's number of a record, searched from the last script; -1 when absent.
int32_t ScriptNumberOf(const CScript* script)
{
    for (int32_t i = Script_GetCount() - 1; i >= 0; --i)
        if (Script_Get(i) == script) return i;
    return -1;
}

// Reads a number argument with every report suppressed and leaves no trace.
// The flags are put back on every way out: a struct's valueOf may throw.
double QuietReal(RValue* args, int32_t i)
{
    struct Restore {
        bool suppress = g_ErrorSuppress, flag = g_ErrorFlag;
        ~Restore()
        {
            g_ErrorSuppress = suppress;
            g_ErrorFlag = flag;
        }
    } restore;
    g_ErrorSuppress = true;
    return ZBGetReal(args, i);
}

const char* ClassNameOf(ZBObjectBase* o)
{
    const char* name = o->m_prototype ? o->m_prototype->m_className : o->m_className;
    if (name == nullptr) return o == g_pGlobalObject ? "global" : "<unknown>";
    if (strncmp(name, "txs_Script_", 10) == 0) name += strlen(name) >= 11 ? 11 : strlen(name);
    if (strncmp(name, "___struct___", 12) == 0) return "struct";
    return name;
}

// The name a constructor argument stands for, or null.
const char* ConstructorName(RValue* args, int32_t i)
{
    if (CScriptRef* m = MethodOf(&args[i])) {
        if (CScript* script = ScriptOfMethod(m)) return script->m_name;
        return m->m_compiled ? m->m_name : nullptr;  // null: a method over a built-in
    }
    // A number that no int32 holds (2^32 + n, NaN) names no function.
    int32_t n = ZBGetIdHeld(args, i, kNoFunction);
    if (n == kNoFunction) return nullptr;
    if (n >= 0 && n < g_BuiltinFunctionCount) return g_BuiltinFunctions[n].name;
    if (n & 0x1000000) return nullptr;  // an asset reference that is not a script
    CScript* script = ScriptOfIndex(n);
    return script ? script->m_name : nullptr;
}

// The self that method binds for a target: a struct, nothing for undefined or
// -16, else the first instance the target names. False (reported) when a
// target names no instance.
bool MethodSelf(const RValue* arg, CInstance* self, CInstance* other, ZBObjectBase** bound)
{
    *bound = nullptr;
    const uint32_t kind = KindOf(arg);
    if (kind == VALUE_STRUCT) {
        *bound = arg->pObj;
        return true;
    }
    if (kind == VALUE_UNDEFINED) return true;
    // A number that no int32 holds (2^32 + an id, NaN) names no instance.
    const int32_t id = ZBGetIdHeld(const_cast<RValue*>(arg), 0, TARGET_NOONE);
    if (id == -16) return true;
    InstanceIterator it;
    it.Start(id, AsObject(self), AsObject(other), false);
    *bound = it.Next();
    if (*bound) return true;
    Error_Report("Unable to find instance for id %d", id);
    return false;
}

// A method value over a script record, bound to self when given.
bool MethodOverScript(RValue& result, CScript* script, ZBObjectBase* bound)
{
    const int32_t number = ScriptNumberOf(script);
    if (number < 0 || !Method_FromFunctionId(&result, FUNCTION_ID_SCRIPT_BASE + number)) return false;
    BindSelf(static_cast<CScriptRef*>(result.pObj), bound);
    return true;
}

}  // namespace

void Method_CallWithArgs(CInstance* self, CInstance* other, RValue* result, const RValue* method, int32_t argc,
                         RValue* args)
{
    CScriptRef* m = MethodOf(method);
    if (m == nullptr) return;
    JS_CallMethod(AsObject(self), AsObject(other), result, m, argc, args);
}

int32_t Method_GetFunctionIndex(const RValue* method)
{
    CScriptRef* m = MethodOf(method);
    if (m == nullptr) return -1;
    if (m->m_script || m->m_compiled) {
        const auto fn = reinterpret_cast<TCompiledFunction>(m->m_compiled);
        for (int32_t i = Script_GetCount() - 1; i >= 0; --i) {
            const CScript* s = Script_Get(i);
            if (s == nullptr) continue;
            if (m->m_script ? s == m->m_script : (s->m_row && s->m_row->fn == fn)) return FUNCTION_ID_SCRIPT_BASE + i;
        }
    }
    if (m->m_builtin == nullptr) return -1;
    for (int32_t row = g_BuiltinFunctionCount - 1; row >= 0; --row)
        if (g_BuiltinFunctions[row].fn == m->m_builtin) return row;
    return -1;
}

// ---- Type tests ----------------------------------------------------------------------

BUILTIN(F_IsReal) { RValue_SetBool(&result, args[0].kind == VALUE_NUMBER); }
BUILTIN(F_IsString) { RValue_SetBool(&result, args[0].kind == VALUE_STRING); }
BUILTIN(F_IsArray) { RValue_SetBool(&result, args[0].kind == VALUE_ARRAY); }
BUILTIN(F_IsPtr) { RValue_SetBool(&result, args[0].kind == VALUE_PTR); }
BUILTIN(F_IsUndefined) { RValue_SetBool(&result, args[0].kind == VALUE_UNDEFINED); }
BUILTIN(F_IsInt32) { RValue_SetBool(&result, args[0].kind == VALUE_INT32); }
BUILTIN(F_IsInt64) { RValue_SetBool(&result, args[0].kind == VALUE_INT64); }
BUILTIN(F_IsBool) { RValue_SetBool(&result, args[0].kind == VALUE_BOOL); }
BUILTIN(F_IsHandle) { RValue_SetBool(&result, KindOf(&args[0]) == VALUE_REF); }

BUILTIN(F_IsNumeric)
{
    uint32_t k = KindOf(&args[0]);
    RValue_SetBool(&result, k == VALUE_NUMBER || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF);
}

BUILTIN(F_IsStruct)
{
    const RValue* v = &args[0];
    RValue_SetBool(&result, v->kind == VALUE_STRUCT && v->pObj != nullptr && v->pObj->m_kind != OBJECT_KIND_INSTANCE);
}

BUILTIN(F_IsMethod)
{
    const RValue* v = &args[0];
    RValue_SetBool(&result, v->kind == VALUE_STRUCT && v->pObj != nullptr && v->pObj->m_kind == OBJECT_KIND_METHOD);
}

BUILTIN(F_IsCallable) { RValue_SetBool(&result, RValue_IsCallable(&args[0])); }

BUILTIN(F_IsNaN)
{
    const RValue* v = &args[0];
    if (KindOf(v) == VALUE_STRING) {
        const char* text = RValue_GetText(v);
        double d;
        RValue_SetBool(&result, text == nullptr || !String_ToNumber(text, &d));
        return;
    }
    if (v->kind == VALUE_ARRAY || v->kind == VALUE_UNDEFINED || v->kind == VALUE_STRUCT) {
        RValue_SetBool(&result, 1);
        return;
    }
    RValue_SetBool(&result, std::isnan(QuietReal(args, 0)));
}

BUILTIN(F_IsInfinity) { RValue_SetBool(&result, std::isinf(QuietReal(args, 0))); }

BUILTIN(F_Typeof)
{
    if (KindOf(&args[0]) == VALUE_UNSET) {
        Error_Report("typeof : argument is unset");
        return;
    }
    RValue_SetConstString(&result, RValue_KindName(&args[0]));
}

BUILTIN(F_Instanceof)
{
    if (argc != 1) {
        Error_Report("too many arguments to instanceof");
        return;
    }
    ZBObjectBase* o = ObjectOf(&args[0]);
    if (o == nullptr) return;
    switch (o->m_kind) {
    case OBJECT_KIND_STRUCT: RValue_SetString(&result, ClassNameOf(o)); return;
    case OBJECT_KIND_INSTANCE: RValue_SetConstString(&result, "instance"); return;
    case OBJECT_KIND_ACCESSOR_PAIR: RValue_SetConstString(&result, "accessor"); return;
    case OBJECT_KIND_METHOD: RValue_SetConstString(&result, "function"); return;
    case OBJECT_KIND_WEAKREF: RValue_SetConstString(&result, "weakref"); return;
    default: return;
    }
}

BUILTIN(F_IsInstanceof)
{
    RValue_SetBool(&result, 0);
    const char* name = ConstructorName(args, 1);
    if (name == nullptr) return;
    ZBObjectBase* o = ObjectOf(&args[0]);
    if (o == nullptr) return;
    switch (o->m_kind) {
    case OBJECT_KIND_STRUCT:
        for (ZBObjectBase* p = o->m_prototype; p; p = p->m_prototype) {
            if (p->m_className && strcmp(p->m_className, name) == 0) {
                RValue_SetBool(&result, 1);
                return;
            }
        }
        return;
    case OBJECT_KIND_INSTANCE: {
        const CObjectType* type = reinterpret_cast<CInstance*>(o)->m_pObject;
        RValue_SetBool(&result, type && type->m_name && strcmp(type->m_name, name) == 0);
        return;
    }
    case OBJECT_KIND_ACCESSOR_PAIR: RValue_SetBool(&result, strcmp(name, "accessor") == 0); return;
    case OBJECT_KIND_METHOD: RValue_SetBool(&result, strcmp(name, "function") == 0); return;
    case OBJECT_KIND_WEAKREF: RValue_SetBool(&result, strcmp(name, "weakref") == 0); return;
    default: return;
    }
}

// ---- Conversions -----------------------------------------------------------------------

BUILTIN(F_Real)
{
    if (args[0].kind == VALUE_NUMBER) {
        RValue_SetReal(&result, args[0].val);
        return;
    }
    RValue_SetReal(&result, RValue_ToReal(&args[0]));
}

BUILTIN(F_Bool) { RValue_SetBool(&result, RValue_ToBool(&args[0]) ? 1 : 0); }

BUILTIN(F_Int64)
{
    int64_t v = RValue_ToInt64(&args[0]);
    RValue_Release(&result);
    RValue_InitInt64(&result, v);
}

BUILTIN(F_Ptr)
{
    int64_t v = RValue_ToPtr(&args[0]);
    RValue_Release(&result);
    RValue_InitPtr(&result, reinterpret_cast<void*>(v));
}

BUILTIN(F_Chr)
{
    uint32_t cp = (uint32_t)ZBGetInt32(args, 0);
    char buf[5] = {};
    char* w = buf;
    if (cp != 0) UTF8_EncodeChar(&w, cp);
    *w = 0;
    RValue_SetString(&result, buf);
}

BUILTIN(F_AnsiChar)
{
    char buf[2] = {(char)(ZBGetInt32(args, 0) & 0xFF), 0};
    RValue_SetString(&result, buf);
}

BUILTIN(F_Ord)
{
    const char* text = ZBGetString(args, 0);
    RValue_SetReal(&result, (double)UTF8_PeekChar(text));
}

BUILTIN(F_ZbAsm)
{
    // Copied into a temporary and discarded.
    std::vector<char> scratch;
    const char* text = ZBGetString(args, 0);
    scratch.assign(text, text + strlen(text) + 1);
}

// ---- Method values ----------------------------------------------------------------------

BUILTIN(F_Method)
{
    // 1. The self to bind.
    ZBObjectBase* bound = nullptr;
    if (!MethodSelf(&args[0], self, other, &bound)) return;

    // 2. An existing method value.
    if (KindOf(&args[1]) == VALUE_STRUCT) {
        CScriptRef* m = MethodOf(&args[1]);
        if (m == nullptr) return;
        if (m->m_script == nullptr && m->m_compiled == nullptr) {
            RValue_CopyConstruct(&result, &args[1]);  // over a built-in: unchanged
            return;
        }
        if (CScript* script = ScriptOfMethod(m); script && MethodOverScript(result, script, bound)) return;
        SetStructResult(result, RebindCompiled(m, bound));
        return;
    }

    // 3. A function index.
    // A number that no int32 holds (2^32 + n, NaN) names no function.
    int32_t n = ZBGetIdHeld(args, 1, kNoFunction);
    if (bound == nullptr) {
        if (CScriptRef* const* cached = MethodCache().FindValue(n)) {
            SetStructResult(result, *cached);
            return;
        }
    }
    if (n == kNoFunction) return;
    int32_t row = n & 0xFFFFFF;
    if (row < g_BuiltinFunctionCount) {
        const BuiltinFunctionEntry& e = g_BuiltinFunctions[row];
        CScriptRef* m = JS_NewBuiltinFunction(e.fn, e.argc, false);
        m->m_name = e.name;
        if (bound) {
            BindSelf(m, bound);
        } else {
            MethodCache().Insert(n, m);
            GC_AddRoot(m);
        }
        SetStructResult(result, m);
        return;
    }
    if (n & 0x1000000) return;
    // 4. A script: a new method value over its record (an unknown script gives
    // a struct value without an object).
    CScript* script = ScriptOfIndex(n);
    if (script == nullptr || !MethodOverScript(result, script, bound)) {
        SetStructResult(result, nullptr);
        return;
    }
    // 5. Unbound: the same object for the rest of the run.
    if (bound == nullptr) {
        CScriptRef* m = static_cast<CScriptRef*>(result.pObj);
        MethodCache().Insert(n, m);
        GC_AddRoot(m);
    }
}

BUILTIN(F_MethodGetIndex)
{
    if (!JS_IsCallable(&args[0]) || MethodOf(&args[0]) == nullptr) return;
    RValue_SetReal(&result, Method_GetFunctionIndex(&args[0]));
}

BUILTIN(F_MethodGetSelf)
{
    if (!JS_IsCallable(&args[0])) return;
    CScriptRef* m = MethodOf(&args[0]);
    if (m == nullptr || KindOf(&m->m_boundSelf) != VALUE_STRUCT || m->m_boundSelf.pObj == nullptr) return;
    if (ZBObject_IsInstance(m->m_boundSelf.pObj)) {
        RValue_SetReal(&result, reinterpret_cast<CInstance*>(m->m_boundSelf.pObj)->m_id);  // an instance by its id
        return;
    }
    RValue_CopyConstruct(&result, &m->m_boundSelf);
}

BUILTIN(F_MethodCall)
{
    if (argc < 2) return;
    if (KindOf(&args[1]) != VALUE_ARRAY || args[1].pRefArray == nullptr) {
        Error_Report("method_call : argument 1 must be an array");
        return;
    }
    RefArray* a = args[1].pRefArray;
    // The numbers before the length: a struct's valueOf may change the array.
    int32_t offset = argc > 2 ? ZBGetInt32Held(args, 2) : 0;
    int32_t count = argc > 3 ? ZBGetInt32Held(args, 3) : 0;
    int32_t length = a->length;
    if (argc <= 3) count = length;
    int32_t start = offset < 0 ? offset + length : offset;
    if (start > length) start = length;
    if (start < 0) start = 0;  // an offset below -length stays inside the array
    // The elements are held for the call: the callee may delete them from the array.
    HeldValues held;
    std::vector<RValue>& list = held.values;
    auto add = [&](const RValue* element) { held.Add(element); };
    if (count >= 0) {
        if ((int64_t)start + count > length) count = length - start;
        list.reserve((size_t)(count > 0 ? count : 0));
        for (int32_t k = 0; k < count; ++k) add(&a->items[start + k]);
    } else {
        if (start >= length) start = length - 1;
        int32_t n = (int64_t)count + start < 0 ? start + 1 : -count;
        for (int32_t k = 0; k < n && start - k >= 0; ++k) add(&a->items[start - k]);
    }
    // A method value, or a number or script reference naming a function.
    std::vector<RValue*> pointers;
    for (RValue& v : list) pointers.push_back(&v);
    Method_CallValue(self, other, &result, (int32_t)pointers.size(), &args[0], pointers.data());
}

// ---- Weak references ----------------------------------------------------------------------

BUILTIN(F_WeakRefCreate)
{
    if (argc != 1) {
        Error_Report("incorrect number of arguments to weak_ref_create");
        return;
    }
    ZBObjectBase* target = ObjectOf(&args[0]);
    if (target == nullptr) {
        Error_Report("invalid argument passed to weak_ref_create");
        return;
    }
    auto* weak = new CWeakRef();
    weak->SetTarget(target);
    target->AddWeakRef(weak);
    SetStructResult(result, weak);
}

BUILTIN(F_WeakRefAlive)
{
    if (argc != 1) {
        Error_Report("incorrect number of arguments to weak_ref_alive");
        return;
    }
    ZBObjectBase* o = ObjectOf(&args[0]);
    if (o == nullptr || o->m_kind != OBJECT_KIND_WEAKREF) return;
    RValue_SetBool(&result, static_cast<CWeakRef*>(o)->m_target != nullptr);
}

BUILTIN(F_WeakRefAnyAlive)
{
    if (argc < 1 || argc > 3) {
        Error_Report("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (KindOf(&args[0]) != VALUE_ARRAY || args[0].pRefArray == nullptr) {
        Error_Report("first argument to weak_ref_any_alive is not an array");
        return;
    }
    RefArray* a = args[0].pRefArray;
    if (a->items == nullptr) {
        Error_Report("array passed to weak_ref_any_alive is invalid");
        return;
    }
    // The numbers before the length: a struct's valueOf may change the array.
    int32_t offset = argc > 1 ? ZBGetInt32Held(args, 1) : 0;
    // Wide: a negative offset shortens the count, which may already be the lowest int.
    int64_t count = argc > 2 ? ZBGetInt32Held(args, 2) : 0;
    int32_t length = a->length;
    if (argc <= 2) count = length;
    int32_t start = offset > 0 ? offset : 0;
    if (offset < 0) count += offset;
    if (start >= length) return;
    const int64_t visited = start + count < length ? count : length - start;
    if (visited <= 0) return;
    RValue_SetBool(&result, 0);
    bool allWeak = true;
    for (int32_t i = start; i < start + visited; ++i) {
        ZBObjectBase* o = ObjectOf(&a->items[i]);
        if (o == nullptr || o->m_kind != OBJECT_KIND_WEAKREF) {
            allWeak = false;
            continue;
        }
        if (static_cast<CWeakRef*>(o)->m_target != nullptr) result.val = 1.0;
    }
    if (!allWeak) {
        RValue_Release(&result);
        RValue_InitUndefined(&result);
    }
}

void Type_RegisterBuiltins()
{
    // Rows whose bodies refuse a wrong argument count with their own text.
    constexpr bool kOwnCount = true;
    static const BuiltinFunctionRow kRows[] = {
        {"is_bool", F_IsBool, 1},
        {"is_real", F_IsReal, 1},
        {"is_numeric", F_IsNumeric, 1},
        {"is_string", F_IsString, 1},
        {"is_array", F_IsArray, 1},
        {"is_undefined", F_IsUndefined, 1},
        {"is_int32", F_IsInt32, 1},
        {"is_int64", F_IsInt64, 1},
        {"is_ptr", F_IsPtr, 1},
        {"is_struct", F_IsStruct, 1},
        {"is_callable", F_IsCallable, 1},
        {"is_handle", F_IsHandle, 1},
        {"zbAsm", F_ZbAsm, 1},
        {"method", F_Method, 2},
        {"method_get_index", F_MethodGetIndex, 1},
        {"method_get_self", F_MethodGetSelf, 1},
        {"method_call", F_MethodCall, -1},
        {"is_method", F_IsMethod, 1},
        {"is_nan", F_IsNaN, 1},
        {"is_infinity", F_IsInfinity, 1},
        {"typeof", F_Typeof, 1},
        {"instanceof", F_Instanceof, 1, kOwnCount},
        {"is_instanceof", F_IsInstanceof, 2},
        {"real", F_Real, 1},
        {"bool", F_Bool, 1},
        {"int64", F_Int64, 1},
        {"ptr", F_Ptr, 1},
        {"chr", F_Chr, 1},
        {"ansi_char", F_AnsiChar, 1},
        {"ord", F_Ord, 1},
        {"weak_ref_create", F_WeakRefCreate, 1, kOwnCount},
        {"weak_ref_alive", F_WeakRefAlive, 1, kOwnCount},
        {"weak_ref_any_alive", F_WeakRefAnyAlive, -1},
    };
    Function_Attach(kRows);
}

#undef BUILTIN
