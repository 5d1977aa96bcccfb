#include "core/Function_Script.h"

#include <cstdio>
#include <vector>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/MachineStack.h"
#include "core/RValue.h"
#include "core/Script.h"
#include "core/Script_Arguments.h"
#include "core/StackTrace.h"
#include "core/VM_Call.h"
#include "core/VM_Exec.h"
#include "core/ZBObjectBase.h"

namespace {

// The argument slots a built-in of any count finds filled, the missing ones
// undefined, as the checked built-in call gives it.
constexpr int32_t SCRIPTFN_PADDED_ARGS = 16;

CScriptRef* ScriptFn_MethodOf(const RValue* v)
{
    if (KindOf(v) != VALUE_STRUCT || v->pObj == nullptr || !v->pObj->IsMethod()) return nullptr;
    return static_cast<CScriptRef*>(v->pObj);
}

// The script index of a record, else -1.
int32_t ScriptFn_IndexOf(const CScript* script)
{
    if (script == nullptr) return -1;
    for (int32_t i = 0; i < Script_GetCount(); ++i)
        if (Script_Get(i) == script) return i;
    return -1;
}

// Puts the running built-in or argument count back however the call ends.
struct ScriptFn_CallScope {
    BuiltinFunctionEntry* builtin = g_CurrentBuiltin;
    int32_t argumentCount = g_ScriptArgumentCount;
    ~ScriptFn_CallScope()
    {
        g_CurrentBuiltin = builtin;
        g_ScriptArgumentCount = argumentCount;
    }
};

// A callable id read quietly as a script reference (a number past the int32
// range held at its nearest end, naming nothing: 2^32 + 100000 is not script 0).
int32_t ScriptFn_CallableArg(RValue* args, int32_t i)
{
    // A script reference holding the bare script index names that script,
    // not the built-in row of its number.
    int32_t id;
    if (Callable_IdOfScriptRef(&args[i], &id) && id >= FUNCTION_ID_SCRIPT_BASE &&
        id < Script_GetCount() + FUNCTION_ID_SCRIPT_BASE)
        return id;
    return ZBGetRef(args, i, REFTYPE_SCRIPT, Script_GetCount() + FUNCTION_ID_SCRIPT_BASE, nullptr, true);
}

// What script_execute calls: a method value's function (with its bound self
// as self), else the id read quietly as a script reference. A method value
// read as a number would name built-in row 0.
int32_t ScriptFn_Callee(RValue* args, int32_t i, CInstance** self)
{
    if (CScriptRef* m = ScriptFn_MethodOf(&args[i])) {
        if (KindOf(&m->m_boundSelf) == VALUE_STRUCT && m->m_boundSelf.pObj)
            *self = reinterpret_cast<CInstance*>(m->m_boundSelf.pObj);
        return Callable_IdOfMethod(&args[i]);
    }
    return ScriptFn_CallableArg(args, i);
}

void F_ScriptExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, Script_Exists(ScriptFn_CallableArg(args, 0)) ? 1 : 0);
}

void F_ScriptGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (CScriptRef* m = ScriptFn_MethodOf(&args[0])) {
        // A method over a script is named as the script's id is: the name a
        // method takes from the script record keeps the record's prefix. A
        // method without a name of its own keeps the script's.
        const int32_t id = Callable_IdOfMethod(&args[0]);
        if (id >= FUNCTION_ID_SCRIPT_BASE) {
            if (m->m_name == nullptr) m->m_name = Script_GetName(id);
            RValue_SetString(&result, Script_GetName(id));
        } else if (m->m_name) {
            RValue_SetString(&result, m->m_name);
        }
        return;
    }
    const int32_t id = ScriptFn_CallableArg(args, 0);
    if (id < 0) RValue_SetString(&result, "<undefined>");
    else if (id < FUNCTION_ID_SCRIPT_BASE)
        RValue_SetString(&result, id < g_BuiltinFunctionCount ? g_BuiltinFunctions[id].name : "<unknown>");
    else RValue_SetString(&result, Script_GetName(id));
}

// Copies of a callee's arguments, released (and so what the callee stored in
// them) however the call ends.
struct ScriptFn_ArgumentCopies {
    std::vector<RValue> values;
    ScriptFn_ArgumentCopies(const RValue* items, int32_t count) : values(static_cast<size_t>(count > 0 ? count : 0))
    {
        for (size_t i = 0; i < values.size(); ++i) RValue_CopyConstructZeroed(&values[i], &items[i]);
    }
    ~ScriptFn_ArgumentCopies()
    {
        for (RValue& v : values) RValue_Release(&v);
    }
    int32_t Count() const { return static_cast<int32_t>(values.size()); }
};

void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    const int32_t id = ScriptFn_Callee(args, 0, &self);
    const int32_t count = argc > 1 ? argc - 1 : 0;
    if (id < FUNCTION_ID_SCRIPT_BASE) {
        if (!Callable_Run(id, self, other, result, count, args + 1))
            Error_Report("Trying to execute non-existing script.");
        return;
    }
    // A script gets copies: these arguments are the caller's values copied
    // bit for bit, and a script assigning to one of its arguments
    // (argument0 = ...) would release the caller's value with its own.
    ScriptFn_ArgumentCopies list(args + 1, count);
    if (!Callable_Run(id, self, other, result, list.Count(), list.values.data()))
        Error_Report("Trying to execute non-existing script.");
}

void F_ScriptExecuteExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    // The numbers and the callee first: reading one may run a valueOf that
    // changes the array. Past the int32 range they are held, not wrapped.
    const int32_t offset = argc >= 3 ? ZBGetInt32Held(args, 2) : 0;
    const int32_t limit = argc >= 4 ? ZBGetInt32Held(args, 3) : 0;
    const int32_t id = ScriptFn_Callee(args, 0, &self);
    RValue* items = nullptr;
    int32_t count = 0;
    const bool isArray = argc >= 2 && KindOf(&args[1]) == VALUE_ARRAY;
    if (isArray && args[1].pRefArray && args[1].pRefArray->items) {
        items = args[1].pRefArray->items;
        count = args[1].pRefArray->length;
    }
    if (argc >= 3) {
        if (offset < 0 || offset > count) {
            Error_Report("array base offset %d is out of range 0..%d", offset, count);
            return;
        }
        items += offset;
        count -= offset;
    }
    if (argc >= 4 && limit < count) count = limit;
    if (!isArray) {
        Error_Report("script_execute_ext : argument 2 is not an array");
        return;
    }
    // The callee gets copies: it may change the array while it runs.
    ScriptFn_ArgumentCopies list(items, count);
    // A script starts from the number 0; a built-in from the undefined
    // result every built-in gets, so one that sets none returns undefined.
    if (id >= FUNCTION_ID_SCRIPT_BASE) RValue_SetReal(&result, 0);
    if (!Callable_Run(id, self, other, result, list.Count(), list.values.data()))
        Error_Report("Trying to execute non-existing script.");
}

const BuiltinFunctionRow kScriptFunctions[] = {
    {"script_exists", F_ScriptExists, 1},
    {"script_get_name", F_ScriptGetName, 1},
    {"script_execute", F_ScriptExecute, -1},
    {"script_execute_ext", F_ScriptExecuteExt, -1},
};

}  // namespace

bool Callable_Run(int32_t id, CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue* args)
{
    if (argc < 0) argc = 0;
    if (id >= 0 && id < FUNCTION_ID_SCRIPT_BASE && id < g_BuiltinFunctionCount) {
        BuiltinFunctionEntry* row = &g_BuiltinFunctions[id];
        // A built-in that calls itself this way without end (script_execute_ext
        // of an array holding itself) stops with an error before the machine
        // stack runs out, as a script does.
        if (!MachineStack_HasRoom(MACHINE_STACK_CALL_MARGIN)) {
            Error_Report("Stack overflow detected - %s", row->name);
            return true;
        }
        ScriptFn_CallScope scope;
        if (row->argc >= 0 && argc < row->argc) {
            // A body must not read past the arguments it declares: the checked
            // call reports the count, or gives a row that checks its own the
            // missing ones as undefined.
            std::vector<RValue*> pointers(static_cast<size_t>(argc));
            for (int32_t i = 0; i < argc; ++i) pointers[static_cast<size_t>(i)] = &args[i];
            Builtin_CallChecked(self, other, result, argc, id, pointers.data());
            return true;
        }
        // A row of any count may read past the arguments it was given: as on
        // a direct call, it meets undefined values there, not the end of the list.
        RValue padded[SCRIPTFN_PADDED_ARGS];
        if (row->argc < 0 && argc < SCRIPTFN_PADDED_ARGS) {
            for (int32_t i = 0; i < argc; ++i) padded[i] = args[i];
            for (int32_t i = argc; i < SCRIPTFN_PADDED_ARGS; ++i) RValue_InitUndefined(&padded[i]);
            args = padded;
        }
        g_CurrentBuiltin = row;
        g_CurrentBuiltin->fn(result, self, other, argc, args);
        return true;
    }
    if (id < FUNCTION_ID_SCRIPT_BASE || !Script_Exists(id)) return false;
    // The script starts from the caller's starting result.
    RValue value;
    RValue_CopyConstruct(&value, &result);
    struct Release {
        RValue& v;
        ~Release() { RValue_Release(&v); }
    } release{value};
    {
        ScriptFn_CallScope scope;
        g_ScriptArgumentCount = argc;
        Script_Run(id, self, other, argc, &value, args);
    }
    RValue_Release(&result);
    RValue_CopyConstruct(&result, &value);
    return true;
}

int32_t Callable_IdOfMethod(const RValue* value)
{
    CScriptRef* m = ScriptFn_MethodOf(value);
    if (m == nullptr) return -1;
    CScript* s = static_cast<CScript*>(m->m_script);
    if (s == nullptr && m->m_compiled) s = Script_FromFunction(reinterpret_cast<TCompiledFunction>(m->m_compiled));
    if (int32_t index = ScriptFn_IndexOf(s); index >= 0) return index + FUNCTION_ID_SCRIPT_BASE;
    if (m->m_builtin)
        for (int32_t row = g_BuiltinFunctionCount - 1; row >= 0; --row)
            if (g_BuiltinFunctions[row].fn == m->m_builtin) return row;
    return -1;
}

void Script_RegisterBuiltins() { Function_Attach(kScriptFunctions); }

// debug_get_callstack([maximum]): the stack trace, innermost first, then 0.
// The maximum is read as the int32 built-ins take (its low 32 bits).
void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    (void)self;
    (void)other;
    int32_t maximum = argc > 0 ? ZBGetInt32(args, 0) : 100;
    int32_t count = 0;
    for (StackTraceNode* n = g_StackTraceHead; n; n = n->previous)
        count += n->line == VM_TRACE_INTERPRETED ? VMState_OfTraceNode(n)->callDepth + 1 : 1;
    int32_t shown = count < maximum ? count : (maximum < 0 ? 0 : maximum);
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    Array_Resize(a, shown + 1);
    StackTraceNode* n = g_StackTraceHead;
    int32_t i = 0;
    auto add = [&](const char* name, int32_t line) {
        if (i >= shown) return;
        char text[512];
        if (line < 0) snprintf(text, sizeof(text), "%s", name ? name : "");
        else snprintf(text, sizeof(text), "%s:%d", name ? name : "", line + 1);
        RValue_Release(&a->items[i]);
        RValue_InitString(&a->items[i++], text);
    };
    for (; n && i < shown; n = n->previous) {
        if (n->line != VM_TRACE_INTERPRETED) {
            add(n->name, n->line);
            continue;
        }
        // An interpreter run: its running code, then each caller's, innermost first.
        const VMState* st = VMState_OfTraceNode(n);
        add(VM_RunningName(st), -1);
        const VMCallFrame* f = st->frame;
        for (int32_t d = 0; d < st->callDepth && f && VM_IsCallFrame(f); d++) {
            add(VM_CallerName(st, f), -1);
            f = VM_PreviousFrame(st, f);
        }
    }
    RValue_Release(&a->items[shown]);
    RValue_InitReal(&a->items[shown], 0.0);
}
