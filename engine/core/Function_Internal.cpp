/*
 * Implements the built-ins behind language constructs such as new, typeof, instanceof and object,
 * array and accessor literals, and attaches them by name. Each body receives its arguments as an
 * RValue array and writes its answer into result, in most cases after releasing what result held.
 * Construction runs from the constructor lookup to a fresh object, whose prototype is set before
 * the constructor body is called on it. Bodies that store object pointers directly into other
 * objects follow the store with a write barrier, since the collector works by generations and in
 * steps.
 */
#include "core/Function_Internal.h"

#include <cstring>
#include <string>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Function_Script.h"
#include "core/GC.h"
#include "core/Script.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"

namespace {

// Stores the bare pointer with no write barrier, so it suits only result values. A null o is
// allowed and gives a struct value with no object behind it.
void SetStruct(RValue& result, ZBObjectBase* o)
{
    RValue_Release(&result);
    result.pObj = o;
    result.flags = 0;
    result.kind = VALUE_STRUCT;
}

// The constructor value named by argument 0 (see F_NewTXSObject); false when a
// ReferenceError was thrown. out holds its own reference.
bool ConstructorValue(RValue* out, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    // Set before the first return, so on false the caller holds an undefined value with nothing to
    // release.
    RValue_InitUndefined(out);
    if (argc > 0 && KindOf(&args[0]) == VALUE_STRUCT) {
        RValue_CopyConstruct(out, &args[0]);
        return true;
    }
    if (argc == 0 || KindOf(&args[0]) == VALUE_UNSET) {
        Exception_ThrowReferenceError("Trying to find a constructor which does not exist");
        return false;
    }
    // A number that no int32 holds (2^32 + a script id) names no script.
    const int32_t n = ZBGetIdHeld(args, 0, -1);
    // Script ids start at 100000, so 100003 means script index 3, while smaller numbers name
    // built-in rows and fall through to the plain copy below.
    if (n >= FUNCTION_ID_SCRIPT_BASE && Script_Exists(n)) {
        // The global named like the script (without its "txs_Script_" prefix).
        const char* globalName = Script_GetName(n);
        int32_t id = Code_Variable_Find(globalName);
        // The global object is null once GC_ClearGlobalRoots has run, so both it and the variable
        // id are tested before the lookup.
        RValue* global = (id >= 0 && g_pGlobalObject) ? g_pGlobalObject->FindValueById(id) : nullptr;
        if (global && KindOf(global) != VALUE_UNSET) {
            RValue_CopyConstruct(out, global);
            return true;
        }
        // First use: the global becomes an unbound method value for the script.
        if (Method_FromFunctionId(out, n) && g_pGlobalObject) g_pGlobalObject->AddRValue(globalName, out, PROP_DEFAULT);
        return true;
    }
    // Anything else, such as a number that names no script, is passed on as it is; F_NewTXSObject
    // then reports that it isn't a function.
    RValue_CopyConstruct(out, &args[0]);
    return true;
}

// Argument 0 is the constructor and the rest are passed to it. The new object goes into result
// first, so an error after that point leaves a plain object there. What the constructor itself
// returns is dropped.
void F_NewTXSObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue_Release(&result);
    JS_NewObject(&result);
    ZBObjectBase* made = result.pObj;
    RValue ctor;
    if (!ConstructorValue(&ctor, self, other, argc, args)) return;
    if (KindOf(&ctor) == VALUE_STRUCT && ctor.pObj && ctor.pObj->m_kind == OBJECT_KIND_METHOD) {
        auto* m = static_cast<CScriptRef*>(ctor.pObj);
        if ((m->m_flags & OBJECT_FLAG_CONSTRUCTOR) == 0) {
            // Error_Report can throw, and ctor holds its own reference, so it has to be released
            // on the way out. If the report returns, construction carries on.
            try {
                Error_Report("target function for 'new' must be a constructor");
            } catch (...) {
                RValue_Release(&ctor);
                throw;
            }
        }
        // Makes the new object the current container while the constructor runs; the scope's
        // destructor pops it again, also when the call throws.
        GCContainerScope scope(made);
        made->m_prototype = m->m_staticStruct;
        // A collection may be under way with made already marked. Without the barrier a static
        // struct reached only through this new link could be missed and swept.
        if (m->m_staticStruct) GC_WriteBarrier(made, m->m_staticStruct);
        // The method stays bound to the last object it constructed.
        RValue_Release(&m->m_boundSelf);
        m->m_boundSelf.pObj = made;
        m->m_boundSelf.flags = 0;
        m->m_boundSelf.kind = VALUE_STRUCT;
        // The method is often older than the object. With the method in generation 2 and the
        // object in 0, the barrier remembers the object in generation 0 and the method in
        // generation 1, so young collections still find the link.
        GC_WriteBarrier(m, made);
        // A method over a compiled script names it through its function.
        CScript* script = m->m_script ? static_cast<CScript*>(m->m_script)
                          : m->m_compiled ? Script_FromFunction(reinterpret_cast<TCompiledFunction>(m->m_compiled))
                                          : nullptr;
        // The method's own name wins over the script's. A method with no script behind it leaves
        // the class name unset here.
        if (const char* name = script ? (m->m_name ? m->m_name : script->m_name) : nullptr) {
            made->m_className = name;
            if (m->m_staticStruct) m->m_staticStruct->m_className = name;
        }
        RValue scratch;
        RValue_InitUndefined(&scratch);
        const int32_t count = argc > 0 ? argc - 1 : 0;
        RValue* local[16];
        // Up to 16 arguments use the stack array; 17 or more take a heap block, which both the
        // normal and the throwing exit must delete. With argc 3, count is 2 and the pointers refer
        // to args[1] and args[2].
        RValue** pointers = count <= 16 ? local : new RValue*[static_cast<size_t>(count)];
        for (int32_t i = 0; i < count; ++i) pointers[i] = &args[i + 1];
        try {
            // The new object runs as self, and the caller's self becomes other.
            Method_CallValue(reinterpret_cast<CInstance*>(made), self, &scratch, count, &ctor, pointers);
        } catch (...) {
            if (pointers != local) delete[] pointers;
            RValue_Release(&scratch);
            RValue_Release(&ctor);
            throw;
        }
        if (pointers != local) delete[] pointers;
        RValue_Release(&scratch);
        RValue_Release(&ctor);
        return;
    }
    // Released before the report, because Error_Report may not return.
    RValue_Release(&ctor);
    Error_Report("Trying to construct something that isn't a function");
}

// Builds an array literal from the arguments in order. With no arguments the loop is skipped and
// the array stays empty.
void F_NewTXSArray(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    RValue_Release(&result);
    RValue_InitArray(&result);
    ZBObjectBase* savedOwner = g_CurrentArrayOwner;
    g_CurrentArrayOwner = nullptr;
    {
        GCContainerScope scope(reinterpret_cast<ZBObjectBase*>(self));
        for (int32_t i = argc - 1; i >= 0; --i) {
            // The loop runs from the last index down, and its first pass sizes the array once:
            // three arguments resize to 3, then fill 2, 1 and 0.
            if (i == argc - 1) Array_Resize(result.pRefArray, argc);
            Array_SetValueDirect(&result, &args[i], self, i);
        }
    }
    g_CurrentArrayOwner = savedOwner;
}

void F_This(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    SetStruct(result, reinterpret_cast<ZBObjectBase*>(self));
}

void F_Global(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetStruct(result, g_pGlobalObject);
}

void F_Print(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The text is passed as data for "%s", so a percent sign inside it is not read as a format.
    ErrorConsole_Output("%s", ZBGetString(args, 0));
}

// Shared by four names in the table, all of which raise the given text as an error.
void F_Fail(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Error_Report("%s", ZBGetString(args, 0));
}

// Maps the value's kind to a type name. All numeric kinds and references count as "number", null
// counts as "object", and a kind without a case, such as an array, gives "[[unknown]]".
void F_InternalTypeof(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const char* name = "undefined";
    if (argc > 0) {
        switch (KindOf(&args[0])) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
            name = "number";
            break;
        case VALUE_STRING:
            name = "string";
            break;
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            name = "undefined";
            break;
        case VALUE_STRUCT:
            name = (args[0].pObj && args[0].pObj->m_kind == OBJECT_KIND_METHOD) ? "function" : "object";
            break;
        case VALUE_NULL:
            name = "object";
            break;
        case VALUE_BOOL:
            name = "boolean";
            break;
        default:
            name = "[[unknown]]";
            break;
        }
    }
    RValue_Release(&result);
    RValue_InitString(&result, name);
}

// Unlike F_NewTXSObject, this calls the method's native construct function, which receives only
// the result slot and no arguments. Every check comes before result is released, so a failed call
// leaves it untouched.
void F_New(RValue& result, CInstance*, CInstance* other, int32_t argc, RValue* args)
{
    if (argc > 0 && KindOf(&args[0]) == VALUE_STRUCT) {
        ZBObjectBase* fn = args[0].pObj;
        if (fn == nullptr || fn->m_kind != OBJECT_KIND_METHOD) {
            Error_Report("Trying to construct something that isn't a function");
            return;
        }
        auto* m = static_cast<CScriptRef*>(fn);
        if (m->m_construct == nullptr) {
            Error_Report("Trying to construct something that does not have a constructor");
            return;
        }
        GCContainerScope scope(fn);
        (void)other;
        RValue_Release(&result);
        m->m_construct(&result);
        return;
    }
    if (argc == 0 || KindOf(&args[0]) == VALUE_UNSET) {
        Exception_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    Error_Report("Trying to construct something which isn't an object");
}

// The value deleted is the caller's: the interpreter releases its arguments
// after every call and compiled code keeps its own, so the body leaves it.
void F_Delete(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    RValue_InitUndefined(&result);
}

// The operands arrive reversed: args[0] is the function and args[1] the value tested against it,
// which is why an unset args[1] is reported as the lhs.
void F_InternalInstanceof(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 2 || KindOf(&args[1]) == VALUE_UNSET) {
        Exception_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (KindOf(&args[0]) == VALUE_UNSET) {
        Exception_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    RValue_Release(&result);
    // False is stored first, so every later exit that doesn't find a match already has its answer.
    RValue_InitBool(&result, 0);
    if (KindOf(&args[0]) != VALUE_STRUCT) {
        Error_Report("Trying to look for instances of something which isn't an object");
        return;
    }
    ZBObjectBase* fn = args[0].pObj;
    if (fn == nullptr) return;
    if (fn->m_kind != OBJECT_KIND_METHOD) {
        Error_Report("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* m = static_cast<CScriptRef*>(fn);
    if (m->m_hasInstance == nullptr) {
        Error_Report("Trying to find instances of something which isn't a function (1)");
        return;
    }
    // The callback answers 1 for an instance and 2 for a left side that is no object; otherwise
    // the stored false stands. The bool is held as a double, hence 1.0.
    int32_t answer = m->m_hasInstance(fn, &args[1]);
    if (answer == 2) Error_Report("Left-hand side of instanceof is not an object");
    else if (answer == 1) result.val = 1.0;
}

void F_Null(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    result.ptr = nullptr;
    result.flags = 0;
    result.kind = VALUE_NULL;
}

// Differs from F_Null in kind: this is a struct value with a null pointer, so code that sees
// VALUE_STRUCT must still test pObj.
void F_NullObject(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetStruct(result, nullptr);
}

void F_Other(RValue& result, CInstance*, CInstance* other, int32_t, RValue*)
{
    SetStruct(result, reinterpret_cast<ZBObjectBase*>(other));
}

void F_GetInstance(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    // A number that no int32 holds (NaN, 2^32 - 1) names no instance, not
    // the target of its low word (object 0, self).
    const int32_t target = ZBGetIdHeld(args, 0, TARGET_NOONE);
    SetStruct(result, Instance_FirstOfTarget(self, other, target));
}

void F_NewObject(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_Release(&result);
    JS_NewObject(&result);
    ZBObjectBase* o = result.pObj;
    GCContainerScope scope(o);
    // Arguments come as name, value pairs, and the count rounds up: argc 4 gives 2 pairs, argc 5
    // gives 3, the last being a name whose member is set to undefined.
    const int32_t pairs = argc > 0 ? (argc - 1) / 2 + 1 : 0;
    for (int32_t k = 0; k < pairs; ++k) {
        const char* name = RValue_GetText(&args[2 * k]);
        RValue* slot = o->SlotById(Code_Variable_Lookup(name ? name : ""));
        if (2 * k + 1 < argc) RValue_Assign(slot, &args[2 * k + 1]);
        else {
            RValue_Release(slot);
            RValue_InitUndefined(slot);
        }
        slot->flags = PROP_DEFAULT;
    }
}

void F_NewProperty(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ZBObjectBase* pair = ZBObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR_PAIR, false);
    for (int32_t slotId = 0; slotId < 2; ++slotId) {
        // Slot 0 the getter (argument 1), slot 1 the setter (argument 0).
        const int32_t arg = slotId == 0 ? 1 : 0;
        // A missing or non-struct argument leaves a null accessor. With argc 1 the getter is null
        // and the setter comes from args[0].
        ZBObjectBase* fn = (arg < argc && KindOf(&args[arg]) == VALUE_STRUCT) ? args[arg].pObj : nullptr;
        RValue* slot = pair->SlotById(slotId);
        slot->pObj = fn;
        slot->flags = 0;
        slot->kind = VALUE_ACCESSOR;
        if (fn) GC_WriteBarrier(pair, fn);
    }
    SetStruct(result, pair);
}

// Links static structs for inheritance. F_NewTXSObject made the constructor's static struct the
// prototype of self, so hanging the named script's statics behind it gives the chain object, own
// statics, parent statics.
void F_CopyStatic(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    int32_t n = ZBGetInt32(args, 0);
    // Accepts both forms of a script number: 100002 and 2 each mean script index 2.
    if (n >= FUNCTION_ID_SCRIPT_BASE) n -= FUNCTION_ID_SCRIPT_BASE;
    auto* s = reinterpret_cast<ZBObjectBase*>(self);
    CScript* script = Script_Get(n);
    ZBObjectBase* statics = script ? Script_GetStaticStruct(script) : nullptr;
    if (statics && s && s->m_prototype) {
        // Every member lookup walks the chain to its end: a link back to
        // self's prototype would never end.
        if (Struct_ChainHolds(statics, s->m_prototype))
            return Error_Report("@@CopyStatic@@ :: the static struct would become its own prototype");
        s->m_prototype->m_prototype = statics;
        GC_WriteBarrier(s->m_prototype, statics);
    }
}

}  // namespace

// The rows that take any number of arguments are entered with -1: the call
// path checks a row's count.
constexpr int32_t kAnyCount = -1;

void Internal_RegisterBuiltins()
{
    // The third column is the argument count. Bodies with a fixed count, such as F_Print and
    // F_GetInstance, index args without looking at argc and depend on it; those entered with
    // kAnyCount must test argc themselves.
    static const BuiltinFunctionRow kRows[] = {
        {"@@NewTXSObject@@", F_NewTXSObject, kAnyCount},
        {"@@NewTXSArray@@", F_NewTXSArray, kAnyCount},
        {"@@This@@", F_This, 0},
        {"@@Global@@", F_Global, 0},
        {"@@try_hook@@", F_TryHook, 2},
        {"@@try_unhook@@", F_TryUnhook, 0},
        {"@@throw@@", F_Throw, 1},
        {"@@finish_catch@@", F_FinishCatch, 0},
        {"@@finish_finally@@", F_FinishFinally, 0},
        {"$PRINT", F_Print, 1},
        {"debug_get_callstack", F_DebugGetCallstack, kAnyCount},
        {"$FAIL", F_Fail, 1},
        {"$ERROR", F_Fail, 1},
        {"ERROR", F_Fail, 1},
        {"testFailed", F_Fail, 1},
        {"@@typeof@@", F_InternalTypeof, 1},
        {"@@new@@", F_New, kAnyCount},
        {"@@delete@@", F_Delete, 1},
        {"exception_unhandled_handler", F_ExceptionUnhandledHandler, 1},
        {"@@instanceof@@", F_InternalInstanceof, 2},
        {"@@Null@@", F_Null, 0},
        {"@@NullObject@@", F_NullObject, 0},
        {"@@Other@@", F_Other, 0},
        {"@@GetInstance@@", F_GetInstance, 1},
        {"@@GlobalScope@@", F_Global, 0},
        {"@@NewObject@@", F_NewObject, kAnyCount},
        {"@@NewProperty@@", F_NewProperty, kAnyCount},
        {"@@CopyStatic@@", F_CopyStatic, 1},
    };
    Function_Attach(kRows);
}
