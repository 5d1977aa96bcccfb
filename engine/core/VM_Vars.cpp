// The interpreter's variable access: pushes of constants and variables, pops
// into variables, popz and dup, and the comparison and 'in' instruction.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Code_Entry.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/GC.h"
#include "core/Script_Arguments.h"
#include "core/JS_Convert.h"
#include "core/Struct.h"
#include "core/VM_Break.h"
#include "core/VM_Exec.h"
#include "core/VM_Fast.h"
#include "core/VM_Handlers.h"
#include "core/VM_Ops.h"
#include "core/VM_Refs.h"
#include "core/VM_Stack.h"
#include "core/VM_Verify.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Global.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"

const char* (*g_VMDebugStringHook)(int32_t index) = nullptr;

namespace {


// A decoded variable reference with its index and scope taken off the stack.
struct VMVarRef {
    int32_t id = -1;
    int32_t index = NO_ARRAY_INDEX;
    int32_t scope = 0;
    bool forWrite = false;  // push: read for writing; pop: drop the configurable attribute
    bool grow = false;
    bool dynamic = false;  // the scope was taken from the stack
    bool element = false;  // reference bit 31 clear: the index names an element
};

// Takes the index and scope of the reference off sp; returns the address past them.
uint8_t* VMVars_DecodeRef(uint32_t word, const uint8_t* next, uint8_t* sp, VMVarRef* ref)
{
    if ((word & VM_OPERAND_FLAG) == 0) {
        ref->scope = VM_Immediate(word);
        return sp;
    }
    uint32_t r;
    memcpy(&r, next, 4);
    ref->id = static_cast<int32_t>(r & 0x7FFFFFFu);
    ref->forWrite = (r & 0x10000000u) != 0;
    ref->element = (r & 0x80000000u) == 0;
    bool hasIndex = ref->element || ref->forWrite;
    ref->grow = (r & 0x80000000u) != 0 && ref->forWrite;
    if (hasIndex) {
        ref->index = VM_ReadInt32(sp);
        sp += 4;
    }
    if ((r & 0x20000000u) == 0) {
        ref->scope = VM_ReadInt32(sp);
        ref->dynamic = true;
        sp += 4;
    } else {
        ref->scope = VM_Immediate(word);
    }
    if (r & 0x40000000u) ref->scope = VM_InstanceScope(ref->scope);
    return sp;
}

// Whether the reference's scope takes values from under it (-9: the target,
// -10: a container and a key). A scope taken from the stack does only when
// the verifier knew it for a constant: otherwise nothing was proved to lie
// there, and the scope names no variable.
bool VMVars_ScopeTakesValues(const VMState* st, const VMVarRef& ref, int32_t scope)
{
    return ref.scope == scope && (!ref.dynamic || (VM_CurrentCheckFlags(st) & VM_CHECK_KNOWN_SCOPE) != 0);
}

// Values a handler took off the stack (their places cleared): released when
// it is done with them, also when a script exception leaves it.
class VMVars_Holding {
public:
    explicit VMVars_Holding(RValue* a, RValue* b = nullptr, RValue* c = nullptr) : m_values{a, b, c} {}
    ~VMVars_Holding()
    {
        for (RValue* v : m_values)
            if (v) RValue_Release(v);
    }
    VMVars_Holding(const VMVars_Holding&) = delete;
    VMVars_Holding& operator=(const VMVars_Holding&) = delete;

private:
    RValue* m_values[3];
};

// The argument rows: argument, argument0 to argument15 and argument_count,
// one after another from the second global built-in row on.
constexpr int32_t kArgumentRowFirst = 1, kArgumentRowCount = 18;
bool VMVars_IsArgumentRow(int32_t id)
{
    return static_cast<uint32_t>(id - BuiltinGlobalsStart - kArgumentRowFirst) < static_cast<uint32_t>(kArgumentRowCount);
}

// While an argument row runs: the running code's arguments and their count as
// the running script's, which those rows read and write (the other rows need
// neither, and are left the cost). A run without arguments of its own leaves
// them as they are outside its calls.
class VMVars_RowArguments {
public:
    VMVars_RowArguments(const VMState* st, int32_t id) : m_savedArgs(g_ScriptArguments), m_savedCount(g_ScriptArgumentCount)
    {
        if (!VMVars_IsArgumentRow(id) || (st->outerArguments && st->callDepth == 0)) return;
        RValue* args = VM_Arguments(st);
        const int32_t n = VM_ArgumentCount(st);
        if (n > kFew) m_many.resize(static_cast<size_t>(n));
        RValue** p = n > kFew ? m_many.data() : m_few;
        for (int32_t i = 0; i < n; i++) p[i] = &args[i];
        g_ScriptArguments = p;
        g_ScriptArgumentCount = n;
    }
    ~VMVars_RowArguments()
    {
        g_ScriptArguments = m_savedArgs;
        g_ScriptArgumentCount = m_savedCount;
    }
    VMVars_RowArguments(const VMVars_RowArguments&) = delete;
    VMVars_RowArguments& operator=(const VMVars_RowArguments&) = delete;

private:
    static constexpr int32_t kFew = 16;
    RValue** m_savedArgs;
    int32_t m_savedCount;
    RValue* m_few[kFew];
    std::vector<RValue*> m_many;
};

// An element write at an index past the interpreter's array limit is
// refused as an index error (no allocation for it).
bool VMVars_IndexTooLarge(int32_t index)
{
    if (index == NO_ARRAY_INDEX || index < VM_ARRAY_INDEX_LIMIT) return false;
    g_ArrayErrorState.set = true;
    g_ArrayErrorState.index = index;
    g_ArrayErrorState.length = VM_ARRAY_INDEX_LIMIT;
    return true;
}

// An element index that is the whole-variable index: what a number out of
// the int32 range (or NaN) truncates to. No element has it, so it is an index
// error, as an index past the limit, not an access of the whole variable (a
// write would replace the array).
bool VMVars_NoElement(int32_t index)
{
    if (index != NO_ARRAY_INDEX) [[likely]]
        return false;
    g_ArrayErrorState.set = true;
    g_ArrayErrorState.index = index;
    g_ArrayErrorState.length = VM_ARRAY_INDEX_LIMIT;
    return true;
}

// The same for the index of a reference to a named variable or to an
// argument's element (built-in rows take their indices as they choose; the
// argument row's is an argument number, and one out of range reads undefined).
bool VMVars_NoElement(const VMVarRef& ref)
{
    const bool named = ref.id >= VARIABLE_ID_BASE || (ref.scope == -15 && ref.id >= BuiltinGlobalsStart + 2);
    return ref.element && named && VMVars_NoElement(ref.index);
}

ZBObjectBase* VMVars_Obj(CInstance* i) { return reinterpret_cast<ZBObjectBase*>(i); }

const char* VMVars_Name(int32_t id)
{
    const char* n = Code_Variable_GetName(0, id);
    return n ? n : "<unknown>";
}

// The object a read or write of scope -9 names through a value on the stack
// (null when none, reported unless the bad-reference switch is on).
ZBObjectBase* VMVars_TargetObject(VMState* st, const RValue* target, bool* reported)
{
    *reported = false;
    switch (KindOf(target)) {
    case VALUE_STRUCT:
    case VALUE_PTR: return VM_ObjectOfValue(target);  // a pointer only when it names a live object
    case VALUE_UNDEFINED:
    case VALUE_UNSET: return nullptr;
    default: break;
    }
    int32_t id = VM_ValueToInt32(target);
    ZBObjectBase* o = Instance_FirstOfTarget(st->frame->self, st->frame->other, id);
    if (o == nullptr && !g_DebugIgnoreBadRefs) {
        // A value that names targets, or any other kind taken as an instance.
        switch (KindOf(target)) {
        case VALUE_NUMBER:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF: Error_Report("Unable to find instance for object index %d", id); break;
        default: Error_Report("Unable to get object for index %d\n", id); break;
        }
        *reported = true;
    }
    return o;
}

// Whether a target value of a write names instances by number, as the read
// takes it: an instance or object reference names its id, a text the number
// it holds (a text of no number names nothing).
bool VMVars_NumericTarget(const RValue* target)
{
    switch (KindOf(target)) {
    case VALUE_NUMBER:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: return true;
    case VALUE_STRING: {
        bool failed = false;
        VM_StringToFloat(RValue_GetText(target), false, &failed);
        return !failed;
    }
    default: return false;
    }
}

// Reads argument n of the running call (element index when given).
bool VMVars_ReadArgument(VMState* st, int32_t n, int32_t index, RValue* out)
{
    if (n < 0 || n >= VM_ArgumentCount(st)) {
        RValue_InitUndefined(out);
        return true;
    }
    RValue* arg = &VM_Arguments(st)[n];
    if (index == NO_ARRAY_INDEX) {
        RValue_CopyConstruct(out, arg);
        return true;
    }
    return Array_GetElement(out, arg, st->frame->self, index, false, false);
}

// Scope -13 with an outer depth (bits 8-15 of the id): the object whose member
// (bits 0-7) the access names. The locals' outer-scope link (a closure's locals
// have the captured scope as prototype) is followed depth times; that scope's
// member 0 holds an object whose member 1 holds it. Null when the chain ends.
ZBObjectBase* VMVars_ClosureHolder(VMState* st, int32_t id)
{
    ZBObjectBase* o = st->frame->locals;
    for (int32_t i = (id >> 8) & 0xFF; o && i > 0; i--) o = o->m_prototype;
    for (int32_t member = 0; o && member < 2; member++) {
        RValue v;
        RValue_InitUnset(&v);
        bool ok = Variable_GetValue(o, member, NO_ARRAY_INDEX, &v, false, false);
        o = ok && KindOf(&v) == VALUE_STRUCT ? static_cast<ZBObjectBase*>(v.ptr) : nullptr;
        RValue_Release(&v);  // the holder keeps the object alive
    }
    return o;
}

void VMVars_ReportClosureChain(VMState* st, int32_t id)
{
    VM_Error(st, "Unable to find any instance for argument scope '%d / %d'", id & 0xFF, (id >> 8) & 0xFF);
}

// Scope -13: reads argument n of this call, or member n of an outer scope.
bool VMVars_ReadClosure(VMState* st, int32_t id, RValue* out)
{
    if ((id & 0xFF00) == 0) return VMVars_ReadArgument(st, id & 0xFF, NO_ARRAY_INDEX, out);
    ZBObjectBase* holder = VMVars_ClosureHolder(st, id);
    if (holder == nullptr) {
        VMVars_ReportClosureChain(st, id);
        RValue_InitUndefined(out);
        return true;
    }
    return Variable_GetValue(holder, id & 0xFF, NO_ARRAY_INDEX, out, false, false);
}

// Scope -13: the slot takes a counted copy of the value.
bool VMVars_WriteClosure(VMState* st, int32_t id, RValue* value)
{
    int32_t n = id & 0xFF;
    if ((id & 0xFF00) == 0 && n < VM_ArgumentCount(st)) {
        RValue_Release(&VM_Arguments(st)[n]);
        RValue_CopyConstruct(&VM_Arguments(st)[n], value);
        return true;
    }
    ZBObjectBase* holder = (id & 0xFF00) != 0 ? VMVars_ClosureHolder(st, id) : nullptr;
    if (holder == nullptr) {
        VMVars_ReportClosureChain(st, id);
        return true;
    }
    return Variable_SetValue(holder, n, NO_ARRAY_INDEX, value);
}

// Reads the variable of a decoded reference into out (unset when it has none).
bool VMVars_Read(VMState* st, const VMVarRef& ref, RValue* out)
{
    g_VariableNotFound = false;
    switch (ref.scope) {
    case -1:
    case -2: {
        CInstance* who = ref.scope == -1 ? st->frame->self : st->frame->other;
        if (who == nullptr) return false;
        return Variable_GetValue(VMVars_Obj(who), ref.id, ref.index, out, ref.forWrite, ref.grow);
    }
    case -4: g_VariableNotFound = true; return false;
    case -5: return Variable_Global_GetValue(ref.id, ref.index, out, ref.forWrite, ref.grow);
    case -6:
        if (Variable_Global_GetFlag(ref.id) == 1)
            return Variable_Global_GetValue(ref.id, ref.index, out, ref.forWrite, ref.grow);
        if (ref.id >= BuiltinGlobalsStart && ref.id < BUILTIN_VARIABLE_ID_LIMIT) {
            VMVars_RowArguments arguments(st, ref.id);
            return Variable_GetBuiltIn(st->frame->self, ref.id, ref.index, out);
        }
        if (st->frame->self == nullptr) return false;
        return Variable_GetValue(VMVars_Obj(st->frame->self), ref.id, ref.index, out, ref.forWrite, ref.grow);
    case -7:
        if (VM_Locals(st) == nullptr) return false;
        return Variable_GetValue(st->frame->locals, ref.id, ref.index, out, ref.forWrite, ref.grow);
    case -8:
        if (ref.id >= VM_SCOPE_INSTANCE_BASE && VM_Locals(st))
            return Variable_GetValue(st->frame->locals, ref.id, ref.index, out, ref.forWrite, ref.grow);
        if (st->frame->self == nullptr) return false;
        return Variable_GetValue(VMVars_Obj(st->frame->self), ref.id, ref.index, out, ref.forWrite, ref.grow);
    case -14: return true;
    case -15:
        if (ref.id <= BuiltinGlobalsStart) return false;
        if (ref.id == BuiltinGlobalsStart + 1) return VMVars_ReadArgument(st, ref.index, NO_ARRAY_INDEX, out);
        return VMVars_ReadArgument(st, ref.id - BuiltinGlobalsStart - 2, ref.index, out);
    case -16:
        if (st->frame->codeEntry == nullptr) return false;
        return Variable_GetValue(st->frame->codeEntry->GetStaticStruct(), ref.id, ref.index, out, ref.forWrite,
                                 ref.grow);
    default: {
        bool ok = Variable_GetValueOnId(ref.scope, ref.id, ref.index, out, ref.forWrite, ref.grow);
        if (!ok && !g_ArrayErrorState.set && g_VariableNotFound) {
            const char* name = Variable_GetTargetName(st->frame->self, st->frame->other, ref.scope);
            VM_Error(st, "Unable to find any instance for object index '%d' name '%s'", ref.scope,
                     name ? name : "<undefined>");
        }
        return ok;
    }
    }
}

// The messages of a failed or unset read.
void VMVars_ReportRead(VMState* st, const VMVarRef& ref, bool ok, const RValue* out)
{
    // A struct read of a missing member fails where an instance's reads unset:
    // both are reported as not set, and so is a local never written (the
    // local read makes a missing member, which holds nothing).
    bool missing = !ok && KindOf(out) == VALUE_UNSET && !g_ArrayErrorState.set && !g_VariableNotFound &&
                   ((ref.scope >= -2 && ref.scope <= -1) || (ref.scope == -7 && st->frame->locals != nullptr));
    if ((ok || missing) && KindOf(out) == VALUE_UNSET) {
        const char* target = Variable_GetTargetName(st->frame->self, st->frame->other, ref.scope);
        VM_Error(st, "Variable %s.%s(%d, %d) not set before reading it.", target ? target : "<unknown>",
                 VMVars_Name(ref.id), ref.id, ref.index);
    } else if (!ok && g_ArrayErrorState.set) {
        g_ArrayErrorState.set = false;  // reported: a caught error leaves no stale state behind
        VM_Error(st, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                 g_ArrayErrorState.index, g_ArrayErrorState.length, ref.scope, VMVars_Name(ref.id), ref.id,
                 ref.index);
    } else if (!ok && g_VariableNotFound) {
        const char* name = Variable_GetTargetName(st->frame->self, st->frame->other, ref.scope);
        VM_Error(st, "Unable to find any instance for object index '%d' name '%s'", ref.scope,
                 name ? name : "<undefined>");
    } else if (!ok) {
        int32_t scope = ref.scope;
        if (scope == -1 && st->frame->self && g_VariableInstanceHooks.idOf)
            scope = g_VariableInstanceHooks.idOf(VMVars_Obj(st->frame->self));
        VM_Error(st, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", scope, VMVars_Name(ref.id), ref.id,
                 ref.index);
    }
}

// Scope -10: an element of an array container or a member of a struct one.
bool VMVars_ReadComputed(VMState* st, const VMVarRef& ref, RValue* container, RValue* key, RValue* out)
{
    uint32_t k = KindOf(container);
    if (k == VALUE_ARRAY) {
        // The key read as a number, whatever kind holds it (as the write does).
        const int32_t index = VM_ValueToInt32(key);
        if (VMVars_NoElement(index)) return false;
        return Array_GetElement(out, container, st->frame->self, index, false, false);
    }
    if (k == VALUE_UNSET || k == VALUE_UNDEFINED) {
        const char* name = Variable_GetTargetName(st->frame->self, st->frame->other, ref.scope);
        char message[512];
        snprintf(message, sizeof(message), "Variable %s.%s(%d, %d) cannot be resolved.", name ? name : "<unknown>",
                 VMVars_Name(ref.id), ref.id, ref.index);
        if (k == VALUE_UNSET) {
            Exception_ThrowReferenceError(message);
        } else if (!g_DebugIgnoreBadRefs) {
            Error_Report("%s", message);
        }
        RValue_InitUndefined(out);
        return true;
    }
    ZBObjectBase* o = nullptr;
    if (k == VALUE_STRUCT || k == VALUE_PTR) {
        o = VM_ObjectOfValue(container);
    } else {
        int32_t id = VM_ValueToInt32(container);
        o = Instance_FirstOfTarget(st->frame->self, st->frame->other, id);
        if (o == nullptr) {
            Error_Report("Unable to get object for index %d\n", id);
            RValue_InitUndefined(out);
            return true;
        }
    }
    RValue name;
    RValue_InitUndefined(&name);
    if (o && JS_ToString(&name, key) == JS_STATUS_DONE) JS_Get(o, out, RValue_GetText(&name));
    RValue_Release(&name);
    if (KindOf(out) == VALUE_UNSET) RValue_InitUndefined(out);
    return true;
}

// Pushes the variable of a push with a variable reference.
uint8_t* VMVars_PushVariable(uint32_t word, uint8_t* sp, uint8_t* next, VMState* st)
{
    if (uint8_t* fast = VM_PushFast(word, sp, next, st->frame->locals, VM_Arguments(st), VM_ArgumentCount(st)))
        return fast;
    if (uint8_t* fast = VM_PushArgumentElementFast(word, sp, next, VM_Arguments(st), VM_ArgumentCount(st))) return fast;
    VMVarRef ref;
    sp = VMVars_DecodeRef(word, next, sp, &ref);
    // An empty current container for the read, popped also when a report
    // leaves the handler (a try block that catches it goes on with the
    // container stack as it was).
    GCContainerScope container(nullptr);
    RValue out;
    RValue_InitUnset(&out);
    bool ok = true;
    // Cleared for every scope: the report below reads it, and a failed read
    // before (one a try block caught) must not name this one's target.
    g_VariableNotFound = false;
    if ((ref.grow && VMVars_IndexTooLarge(ref.index)) || VMVars_NoElement(ref)) {
        ok = false;
    } else if (VMVars_ScopeTakesValues(st, ref, -9)) {
        // The target is taken off the stack (its place cleared) and released here.
        RValue target = VM_LoadValue(sp);
        VM_StoreUndefined(sp);
        VMVars_Holding hold(&target);
        bool reported = false;
        ZBObjectBase* o = VMVars_TargetObject(st, &target, &reported);
        const uint32_t targetKind = KindOf(&target);
        if (o) {
            ok = Variable_GetValue(o, ref.id, ref.index, &out, ref.forWrite, ref.grow);
        } else if (g_DebugIgnoreBadRefs || reported) {
            RValue_InitUndefined(&out);
        } else if (targetKind == VALUE_UNSET || targetKind == VALUE_UNDEFINED) {
            // No target at all, as a computed access over none: an unset one
            // is a reference error, an undefined one is reported.
            const char* name = Variable_GetTargetName(st->frame->self, st->frame->other, ref.scope);
            char message[512];
            snprintf(message, sizeof(message), "Variable %s.%s(%d, %d) cannot be resolved.", name ? name : "<unknown>",
                     VMVars_Name(ref.id), ref.id, ref.index);
            if (targetKind == VALUE_UNSET) Exception_ThrowReferenceError(message);
            else Error_Report("%s", message);
            RValue_InitUndefined(&out);
        }
        sp += 16;
    } else if (VMVars_ScopeTakesValues(st, ref, -10)) {
        RValue key = VM_LoadValue(sp), container = VM_LoadValue(sp + 16);
        VM_StoreUndefined(sp);
        VM_StoreUndefined(sp + 16);
        VMVars_Holding hold(&key, &container);
        ok = VMVars_ReadComputed(st, ref, &container, &key, &out);
        sp += 32;
    } else if (ref.scope == -13) {
        ok = VMVars_ReadClosure(st, ref.id, &out);
    } else {
        ok = VMVars_Read(st, ref, &out);
    }
    // An element reference read for writing: noted, so that the array
    // instructions follow it (found again through its array).
    if (ref.forWrite && KindOf(&out) == VALUE_PTR && g_LastWrittenArray && g_LastWrittenArray->m_array &&
        ref.index >= 0 && ref.index < g_LastWrittenArray->m_array->length &&
        out.ptr == &g_LastWrittenArray->m_array->items[ref.index])
        VM_NoteElementRef(st, st->callDepth, out.ptr, g_LastWrittenArray, ref.index);
    VMVars_ReportRead(st, ref, ok, &out);  // scope -14 reads nothing: always reported as not set
    sp -= 16;
    memcpy(sp, &out, 16);
    return sp;
}

// Makes the value element of a pop (typed by the second type) into a value.
// Returns the address past it, or null for a type the pop does not take.
uint8_t* VMVars_TakeValue(uint32_t type, bool keepInt64, uint8_t* sp, RValue* out)
{
    switch (type) {
    case VMT_DOUBLE:
    case VMT_INT:
    case VMT_BOOL:
    case VMT_VAR:
    case VMT_STRING: return VM_PopOperand(out, type, sp);
    case VMT_LONG:
        if (keepInt64) {
            int64_t l;
            memcpy(&l, sp, 8);
            RValue_InitInt64(out, l);
            return sp + 8;
        }
        return VM_PopOperand(out, type, sp);
    default: return nullptr;
    }
}

// Writes value into the variable of a decoded reference (scopes other than -9, -10, -13).
bool VMVars_Write(VMState* st, const VMVarRef& ref, RValue* value, bool* handled)
{
    *handled = true;
    switch (ref.scope) {
    case -1:
    case -2: {
        CInstance* who = ref.scope == -1 ? st->frame->self : st->frame->other;
        return who != nullptr && Variable_SetValue(VMVars_Obj(who), ref.id, ref.index, value);
    }
    case -5: Variable_Global_SetElement(ref.id, ref.index, value); return true;
    case -6:
        if (Variable_Global_GetFlag(ref.id) == 1) {
            Variable_Global_SetElement(ref.id, ref.index, value);
            return true;
        }
        if (ref.id >= BuiltinGlobalsStart && ref.id < BUILTIN_VARIABLE_ID_LIMIT) {
            if (ref.id < g_BuiltinVariableCount && g_BuiltinVariables[ref.id].setter) {
                VMVars_RowArguments arguments(st, ref.id);
                return g_BuiltinVariables[ref.id].setter(st->frame->self, ref.index, value);
            }
            Error_Report("unable to set built in variable %s\n", Variable_BuiltIn_GetName(ref.id));
            return true;
        }
        return st->frame->self != nullptr && Variable_SetValue(VMVars_Obj(st->frame->self), ref.id, ref.index, value);
    case -7:
        if (VM_Locals(st) == nullptr) return true;
        return Variable_SetValue(st->frame->locals, ref.id, ref.index, value);
    case -8:
        if (Variable_Global_GetFlag(ref.id) == 1) {
            Variable_Global_SetElement(ref.id, ref.index, value);
            return true;
        }
        return st->frame->self != nullptr && Variable_SetValue(VMVars_Obj(st->frame->self), ref.id, ref.index, value);
    case -15: {
        int32_t n = ref.id == BuiltinGlobalsStart + 1 ? ref.index : ref.id - BuiltinGlobalsStart - 2;
        int32_t index = ref.id == BuiltinGlobalsStart + 1 ? NO_ARRAY_INDEX : ref.index;
        if (ref.id <= BuiltinGlobalsStart || n < 0 || n >= VM_ArgumentCount(st)) return false;
        Array_SetValue(&VM_Arguments(st)[n], value, st->frame->self, index);
        return true;
    }
    case -16:
        if (st->frame->codeEntry == nullptr) return true;
        return Variable_SetValue(st->frame->codeEntry->GetStaticStruct(), ref.id, ref.index, value);
    default:
        if (ref.scope >= 0) return Variable_SetValueOnId(ref.scope, ref.id, ref.index, value);
        *handled = false;
        return false;
    }
}

void VMVars_ReportWrite(VMState* st, const VMVarRef& ref, bool ok)
{
    if (!ok && !g_ArrayErrorState.set) {
        if (g_ManagedLockDepth < 1)
            VM_Error(st, "Pop :: Execution Error - Variable set failed %s - read only variable?", VMVars_Name(ref.id));
        else
            VM_Error(st, "Pop :: Execution Error - Variable set failed %s. %s", VMVars_Name(ref.id),
                     g_ManagedLockReason ? g_ManagedLockReason : "No error");
        return;
    }
    if (g_ArrayErrorState.set) {
        g_ArrayErrorState.set = false;  // reported: a caught error leaves no stale state behind
        VM_Error(st, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                 g_ArrayErrorState.index, g_ArrayErrorState.length, ref.scope, VMVars_Name(ref.id), ref.id,
                 ref.index);
    }
}

// The element store of a computed key into an array container. The container
// is the value taken off the stack, a copy of what the code named: a copy of
// the array made here for this writer would be dropped with it and the write
// lost, so the element goes into the array the container names.
void VMVars_StoreKeyedElement(RValue* container, const RValue* value, CInstance* self, int32_t index)
{
    RefArray* a = container->pRefArray;
    if (a == nullptr) {
        Array_SetValue(container, value, self, index);
        return;
    }
    if (a->owner == nullptr) a->owner = g_CurrentArrayOwner;
    Array_SetValueDirect(container, value, self, index);
}

// A computed member whose container is neither an array nor a struct.
void VMVars_ReportUnresolvedKey(const VMVarRef& ref, RValue* key)
{
    RValue name;
    RValue_InitUndefined(&name);
    JS_ToString(&name, key);
    std::string text = RValue_GetText(&name) ? RValue_GetText(&name) : "";
    RValue_Release(&name);
    Error_Report("Variable %s[%s](%d, %d) cannot be resolved.", "<unknown>", text.c_str(), ref.id, ref.index);
}

// The delete form of pop (second type 8) leaves a bool value for the scopes
// whose delete gives one: a local (-7), a computed member (-10) and an
// argument scope (-13). A scope taken from the stack does only when the
// verifier knew it for a constant, so that the stack it proved holds.
bool VMVars_DeleteGivesBool(const VMState* st, const VMVarRef& ref)
{
    if (ref.scope != -7 && ref.scope != -10 && ref.scope != -13) return false;
    return !ref.dynamic || (VM_CurrentCheckFlags(st) & VM_CHECK_KNOWN_SCOPE) != 0;
}

uint8_t* VMVars_PushBool(uint8_t* p, bool b)
{
    RValue v;
    RValue_InitBool(&v, b ? 1 : 0);
    p -= 16;
    VM_StoreValue(p, v);
    return p;
}

// The delete-property hook an object has, or the first one on its prototype chain.
TDeletePropertyHook VMVars_DeleteHook(const ZBObjectBase* object)
{
    for (const ZBObjectBase* o = object; o; o = o->m_prototype)
        if (o->m_deleteProperty) return o->m_deleteProperty;
    return nullptr;
}

// The delete form of the scopes VMVars_DeleteGivesBool names: the bool it
// gives is pushed at p (past what the pop took).
uint8_t* VMVars_Delete(VMState* st, const VMVarRef& ref, RValue* container, RValue* key, uint8_t* p)
{
    if (ref.scope == -13) return VMVars_PushBool(p, false);
    if (ref.scope == -7) {
        // Nothing is written: true when the local holds undefined.
        const RValue* slot = st->frame->locals ? st->frame->locals->OwnSlot(ref.id) : nullptr;
        return VMVars_PushBool(p, slot != nullptr && KindOf(slot) == VALUE_UNDEFINED);
    }
    // -10: a struct container's member named by the key goes through its delete
    // hook; an array container's elements are not properties (nothing deleted).
    ZBObjectBase* o = nullptr;
    const uint32_t k = KindOf(container);
    if (k == VALUE_STRUCT || k == VALUE_PTR) o = VM_ObjectOfValue(container);
    if (o == nullptr) {
        if (k != VALUE_ARRAY && !g_DebugIgnoreBadRefs) VMVars_ReportUnresolvedKey(ref, key);
        return VMVars_PushBool(p, false);
    }
    RValue name, out;
    RValue_InitUndefined(&name);
    RValue_InitBool(&out, 0);
    const int32_t status = JS_ToString(&name, key);
    if (status == JS_STATUS_FAILED) {
        Error_Report("could not convert array-style access key to a string");
    } else if (status == JS_STATUS_DONE) {
        if (TDeletePropertyHook hook = VMVars_DeleteHook(o)) {
            GCContainerScope scope(o);
            hook(o, &out, RValue_GetText(&name) ? RValue_GetText(&name) : "", false);
        }
    }
    RValue_Release(&name);
    p -= 16;
    VM_StoreValue(p, out);  // the element takes the hook's value
    return p;
}

// Pop with first type int32 or variable: the value into the variable. The
// value, a target and a key are taken off the stack and released here.
uint8_t* VMVars_PopVariable(uint32_t word, uint8_t* sp, uint8_t* next, VMState* st)
{
    if (uint8_t* fast = VM_PopFast(word, sp, next, st->frame->locals)) return fast;
    // The assignment clears the index error state: what it finds set after
    // the write is its own, not one that compiled code or a built-in left.
    g_ArrayErrorState.set = false;
    bool valueFirst = VM_Type1(word) == VMT_INT;
    RValue value;
    RValue_InitUndefined(&value);
    uint8_t* p = sp;
    if (valueFirst) {
        uint8_t* at = p;
        p = VMVars_TakeValue(VM_Type2(word), false, p, &value);
        if (p == nullptr) {
            VM_Error(st, "Pop :: Execution Engine");
            return sp;
        }
        VM_ClearTaken(VM_Type2(word), at);
    }
    VMVarRef ref;
    p = VMVars_DecodeRef(word, next, p, &ref);
    // The target (and key) of -9 and -10.
    RValue targetValue, keyValue;
    RValue_InitUndefined(&targetValue);
    RValue_InitUndefined(&keyValue);
    RValue* target = nullptr;
    RValue* key = nullptr;
    const bool byTarget = VMVars_ScopeTakesValues(st, ref, -9), byKey = VMVars_ScopeTakesValues(st, ref, -10);
    if (byTarget) {
        targetValue = VM_LoadValue(p);
        VM_StoreUndefined(p);
        target = &targetValue;
        p += 16;
    } else if (byKey) {
        keyValue = VM_LoadValue(p);
        targetValue = VM_LoadValue(p + 16);
        VM_StoreUndefined(p);
        VM_StoreUndefined(p + 16);
        key = &keyValue;
        target = &targetValue;
        p += 32;
    }
    if (!valueFirst) {
        uint32_t t2 = VM_Type2(word);
        if (t2 != VMT_DELETE && t2 != VMT_UNDEFINED) {
            uint8_t* at = p;
            p = VMVars_TakeValue(t2, true, p, &value);
            if (p == nullptr) {
                RValue_Release(&targetValue);
                RValue_Release(&keyValue);
                VM_Error(st, "Pop :: Execution Engine");
                return sp;
            }
            VM_ClearTaken(t2, at);
        }
    }
    VMVars_Holding hold(&value, &targetValue, &keyValue);
    if (!valueFirst && VM_Type2(word) == VMT_DELETE) {
        const bool gives = VMVars_DeleteGivesBool(st, ref);
        if ((target && KindOf(target) == VALUE_UNSET) || (key && KindOf(key) == VALUE_UNSET)) {
            Exception_ThrowReferenceError("Cannot find variable to delete");
            return gives ? VMVars_PushBool(p, false) : p;  // (reached while reports are suppressed)
        }
        if (gives) return VMVars_Delete(st, ref, target, key, p);
        if (ref.scope == -7 || ref.scope == -13) return p;  // a scope the verifier did not know: nothing to delete
        // Any other scope: the form takes no value, and the variable is
        // written with the unset one its value starts as (it holds nothing).
        RValue_InitUnset(&value);
    }
    if (ref.forWrite) value.flags &= ~static_cast<uint32_t>(PROP_CONFIGURABLE);
    bool ok = true;
    const bool argumentNumber = ref.scope == -15 && ref.id == BuiltinGlobalsStart + 1;  // not an element index
    if (!argumentNumber && (VMVars_IndexTooLarge(ref.index) || VMVars_NoElement(ref))) {
        ok = false;
    } else if (byTarget) {
        uint32_t k = KindOf(target);
        if (k == VALUE_STRUCT || k == VALUE_PTR) {
            if (ZBObjectBase* o = VM_ObjectOfValue(target)) ok = Variable_SetValue(o, ref.id, ref.index, &value);
        } else if (VMVars_NumericTarget(target)) {
            ok = Variable_SetValueOnId(VM_ValueToInt32(target), ref.id, ref.index, &value);
        } else if (!g_DebugIgnoreBadRefs) {
            const char* name = Variable_GetTargetName(st->frame->self, st->frame->other, ref.scope);
            Error_Report("Variable %s.%s(%d, %d) cannot be resolved.", name ? name : "<unknown>", VMVars_Name(ref.id),
                         ref.id, ref.index);
        }
    } else if (byKey) {
        uint32_t k = KindOf(target);
        if (k == VALUE_ARRAY) {
            const int32_t index = VM_ValueToInt32(key);
            if (!VMVars_IndexTooLarge(index) && !VMVars_NoElement(index))
                VMVars_StoreKeyedElement(target, &value, st->frame->self, index);
        } else if ((k == VALUE_STRUCT || k == VALUE_PTR) && VM_ObjectOfValue(target)) {
            RValue name;
            RValue_InitUndefined(&name);
            if (JS_ToString(&name, key) == JS_STATUS_FAILED)
                Error_Report("could not convert array-style access key to a string");
            else
                JS_PutProperty(VM_ObjectOfValue(target), RValue_GetText(&name), &value, false);
            RValue_Release(&name);
        } else if (!g_DebugIgnoreBadRefs) {
            VMVars_ReportUnresolvedKey(ref, key);
        }
    } else if (ref.scope == -13) {
        ok = VMVars_WriteClosure(st, ref.id, &value);
    } else {
        bool handled = true;
        ok = VMVars_Write(st, ref, &value, &handled);
        if (!handled) {
            VM_Error(st, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.scope,
                     VMVars_Name(ref.id));
            ok = true;
        }
    }
    if (!ok || g_ArrayErrorState.set) VMVars_ReportWrite(st, ref, ok);
    return p;
}

// Pop with first type 15: moves the top element under f bytes of the stack.
uint8_t* VMVars_Rotate(uint32_t word, uint8_t* sp)
{
    uint32_t t2 = VM_Type2(word);
    int32_t e = (t2 == 0 || t2 == 3 || t2 == 6) ? 8 : (t2 == 1 || t2 == 2 || t2 == 4) ? 4 : t2 == 5 ? 16 : 0;
    int32_t f = static_cast<int8_t>(word & 0xFF) * 4;
    uint8_t kept[16];
    memcpy(kept, sp, static_cast<size_t>(e));
    if (f > 0) memmove(sp + f - e, sp + f, static_cast<size_t>(f));
    memcpy(sp + f, kept, static_cast<size_t>(e));
    return sp + static_cast<int8_t>((word >> 8) & 0xFF) * 4;
}

// A comparison's operand class.
enum VMCmpClass { CMP_NUMBER, CMP_INT64, CMP_STRING, CMP_UNDEFINED, CMP_REF, CMP_ARRAY };

struct VMCmpOperand {
    VMCmpClass cls = CMP_NUMBER;
    double d = 0.0;
    int64_t l = 0;
    const char* s = nullptr;
    const void* ref = nullptr;
};

// Classifies the element of a comparison; false for a kind it cannot compare.
bool VMVars_Classify(uint32_t type, const uint8_t* p, VMCmpOperand* op)
{
    switch (type) {
    case VMT_DOUBLE: memcpy(&op->d, p, 8); return true;
    case VMT_FLOAT: {
        float f;
        memcpy(&f, p, 4);
        op->d = f;
        return true;
    }
    case VMT_INT:
    case VMT_BOOL: op->d = VM_ReadInt32(p); return true;
    case VMT_LONG:
        memcpy(&op->l, p, 8);
        op->cls = CMP_INT64;
        return true;
    case VMT_STRING: {
        RefString* s;
        memcpy(&s, p, sizeof(s));
        op->cls = CMP_STRING;
        op->s = VM_StringText(s);
        return true;
    }
    case VMT_VAR: {
        const RValue value = VM_LoadValue(p);
        const RValue* v = &value;
        switch (KindOf(v)) {
        case VALUE_NUMBER:
        case VALUE_BOOL: op->d = v->val; return true;
        case VALUE_INT32:
        case VALUE_REF: op->d = v->v32; return true;
        case VALUE_INT64:
            op->cls = CMP_INT64;
            op->l = v->v64;
            return true;
        case VALUE_STRING:
            op->cls = CMP_STRING;
            op->s = VM_StringText(v->pRefString);
            return true;
        case VALUE_UNDEFINED: op->cls = CMP_UNDEFINED; return true;
        case VALUE_ARRAY:
        case VALUE_STRUCT:
        case VALUE_PTR:
            op->cls = KindOf(v) == VALUE_ARRAY ? CMP_ARRAY : CMP_REF;
            op->ref = v->ptr;
            return true;
        default: return false;
        }
    }
    default: return false;
    }
}

bool VMVars_ToNumberForCompare(VMState* st, VMCmpOperand* op, int32_t k)
{
    if (op->cls == CMP_INT64) {
        op->d = static_cast<double>(op->l);
    } else if (op->cls == CMP_STRING) {
        bool failed = false;
        double d = VM_StringToFloat(op->s, false, &failed);
        if (failed) {
            if (k != 3 && k != 4) VM_Error(st, "unable to convert string \"%s\" to float", op->s);
            return false;
        }
        op->d = d;
    }
    op->cls = CMP_NUMBER;
    return true;
}

// Comparison kinds 1-6 over typed operands.
int32_t VMVars_CompareTyped(VMState* st, int32_t k, VMCmpOperand l, VMCmpOperand r)
{
    if ((l.cls == CMP_ARRAY || r.cls == CMP_ARRAY) && k != 3 && k != 4) {
        VM_Error(st, "illegal array use");
        return 0;
    }
    auto numeric = [](VMCmpClass c) { return c == CMP_NUMBER || c == CMP_INT64; };
    int32_t cmp = 2;  // -1, 0, 1; 2 for unequal without order
    if (l.cls == CMP_INT64 && r.cls == CMP_INT64) {
        cmp = l.l < r.l ? -1 : l.l > r.l ? 1 : 0;
    } else if (l.cls == CMP_STRING && r.cls == CMP_STRING) {
        int c = strcmp(l.s, r.s);
        cmp = c < 0 ? -1 : c > 0 ? 1 : 0;
    } else if ((numeric(l.cls) || l.cls == CMP_STRING) && (numeric(r.cls) || r.cls == CMP_STRING)) {
        // A text that does not parse compares as greater (so unequal).
        if (!VMVars_ToNumberForCompare(st, &l, k) || !VMVars_ToNumberForCompare(st, &r, k)) cmp = 1;
        else return VM_CompareNumbers(k, l.d, r.d);
    } else if (l.cls == CMP_UNDEFINED && r.cls == CMP_UNDEFINED) {
        cmp = 0;
    } else if ((l.cls == CMP_REF || l.cls == CMP_ARRAY) && l.cls == r.cls) {
        cmp = l.ref == r.ref ? 0 : 2;
    }
    if (cmp == 2) return k == 4;
    switch (k) {
    case 1: return cmp < 0;
    case 2: return cmp <= 0;
    case 3: return cmp == 0;
    case 4: return cmp != 0;
    case 5: return cmp >= 0;
    default: return cmp > 0;
    }
}

void VMVars_ThrowIfUnset(const RValue* v, const char* message, bool* thrown)
{
    if (!*thrown && KindOf(v) == VALUE_UNSET) {
        *thrown = true;
        Exception_ThrowReferenceError(message);
    }
}

// Comparison kinds 7-15 over values: relational, 'in', loose and strict equality.
int32_t VMVars_CompareValues(VMState* st, int32_t k, RValue* left, RValue* right)
{
    (void)st;
    bool thrown = false;
    RValue out;
    RValue_InitUndefined(&out);
    if (k <= 10) {
        VMVars_ThrowIfUnset(left, "could not find lhs variable on assignment", &thrown);
        VMVars_ThrowIfUnset(right, "could not find lhs variable on assignment", &thrown);
        if (thrown) return 0;
        bool swap = k == 8 || k == 9;
        JS_LessThan(&out, swap ? right : left, swap ? left : right, !swap);
        if (KindOf(&out) == VALUE_UNDEFINED) return 0;
        bool less = out.val != 0.0;
        return (k == 7 || k == 8) ? less : !less;
    }
    if (k == 11) {
        VMVars_ThrowIfUnset(left, "could not find variable before 'in'", &thrown);
        VMVars_ThrowIfUnset(right, "could not find variable after 'in'", &thrown);
        if (thrown) return 0;
        if (KindOf(right) != VALUE_STRUCT || right->pObj == nullptr) {
            Error_Report("right-hand side of in operator must be an object");
            return 0;
        }
        RValue name;
        RValue_InitUndefined(&name);
        int32_t status = JS_ToString(&name, left);
        int32_t found = 0;
        if (status == JS_STATUS_FAILED) {
            Error_Report("could not convert left-hand side of in operator to a string");
        } else if (status == JS_STATUS_DONE) {
            RValue member;
            RValue_InitUnset(&member);
            JS_GetProperty(right->pObj, &member, RValue_GetText(&name));
            found = KindOf(&member) != VALUE_UNSET;
            RValue_Release(&member);
        }
        RValue_Release(&name);
        return found;
    }
    if (k <= 13) {
        VMVars_ThrowIfUnset(left, "could not find variable before comparison", &thrown);
        VMVars_ThrowIfUnset(right, "could not find variable after comparison", &thrown);
        if (thrown) return 0;
        JS_LooseEquals(&out, left, right);
        bool eq = out.val != 0.0;
        return k == 12 ? eq : !eq;
    }
    VMVars_ThrowIfUnset(left, "could not find variable before '==='/'!=='", &thrown);
    VMVars_ThrowIfUnset(right, "could not find variable after '==='/'!=='", &thrown);
    if (thrown) return 0;
    bool eq = JS_StrictEquals(left, right);
    return k == 14 ? eq : !eq;
}

}  // namespace

// push: a constant of the first type or a variable.
VM_HANDLER(Push)
{
    uint32_t type = VM_Type1(word);
    switch (type) {
    case VMT_DOUBLE:
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_LONG:
    case VMT_BOOL: {
        int32_t size = g_VMOperandSize[type];
        int32_t slot = g_VMStackSize[type];
        if ((word & VM_OPERAND_FLAG) == 0) {
            VM_Error(state, "Push :: Execution Error - Instruction malformed");
            return sp;
        }
        sp -= slot;
        memcpy(sp, next, static_cast<size_t>(size));
        return sp;
    }
    case VMT_ERROR: return DoPushImmediate(word, sp, next, state);
    case VMT_STRING:
    case VMT_DSTRING: {
        int32_t index = (word & VM_OPERAND_FLAG) ? VM_ReadInt32(next) : -1;
        const char* text = type == VMT_STRING ? (g_VMDataHooks.string ? g_VMDataHooks.string(index) : nullptr)
                                              : (g_VMDebugStringHook ? g_VMDebugStringHook(index) : nullptr);
        RefString* s = (text || type == VMT_STRING) ? RefString_New(text ? text : "") : nullptr;
        sp -= 8;
        memcpy(sp, &s, sizeof(s));
        return sp;
    }
    case VMT_VAR: return VMVars_PushVariable(word, sp, next, state);
    default: return sp;
    }
}

// push.l / push.g: a local or global member looked up without creating it.
VM_HANDLER(DoPushLocal)
{
    int32_t id = static_cast<int32_t>(VM_ReadInt32(next) & 0x7FFFFFF);
    RValue* slot = VM_Locals(state) ? state->frame->locals->LookupOwnSlot(id) : nullptr;
    sp -= 16;
    RValue out;
    RValue_InitUnset(&out);
    if (slot == nullptr || KindOf(slot) == VALUE_UNSET) {
        VM_Error(state, "local variable %s(%d) not set before reading it.", VMVars_Name(id), id);
        VM_StoreValue(sp, out);
        return sp;
    }
    VM_StoreCopy(sp, slot);
    return sp;
}

VM_HANDLER(DoPushGlobal)
{
    int32_t id = static_cast<int32_t>(VM_ReadInt32(next) & 0x7FFFFFF);
    sp -= 16;
    RValue out;
    RValue_InitUnset(&out);
    if (!Variable_Global_GetValue(id, NO_ARRAY_INDEX, &out, false, false) || KindOf(&out) == VALUE_UNSET) {
        RValue_Release(&out);
        RValue_InitUnset(&out);
        VM_StoreValue(sp, out);
        VM_Error(state, "global variable name '%s' index (%d) not set before reading it.", VMVars_Name(id), id);
        return sp;
    }
    VM_StoreValue(sp, out);
    return sp;
}

// push.b: a built-in variable's getter, with no instance.
VM_HANDLER(DoPushBuiltin)
{
    int32_t id = static_cast<int32_t>(VM_ReadInt32(next) & 0x7FFFFFF);
    if (id >= g_BuiltinVariableCount) {
        VM_Error(state, "DoPushBuiltin :: variable index is out of range %d max is %d", id, g_BuiltinVariableCount);
        return sp;
    }
    sp -= 16;
    RValue out;
    RValue_InitUndefined(&out);
    if (g_BuiltinVariables[id].getter) {
        VMVars_RowArguments arguments(state, id);
        g_BuiltinVariables[id].getter(nullptr, NO_ARRAY_INDEX, &out);
    }
    VM_StoreValue(sp, out);
    return sp;
}

// push.i: the immediate as an int32 element.
VM_HANDLER(DoPushImmediate)
{
    (void)next;
    (void)state;
    int32_t v = VM_Immediate(word);
    sp -= 4;
    memcpy(sp, &v, 4);
    return sp;
}

VM_HANDLER(Pop)
{
    switch (VM_Type1(word)) {
    case VMT_INT:
    case VMT_VAR: return VMVars_PopVariable(word, sp, next, state);
    case VMT_ERROR: return VMVars_Rotate(word, sp);
    default: VM_Error(state, "Pop :: Execution Error - Instruction malformed"); return sp;
    }
}

namespace {

// Drops the reference a value or string element holds.
inline void VMVars_ReleaseElement(uint32_t type, uint8_t* p)
{
    if (type == VMT_VAR) {
        VM_ReleaseAt(p);
    } else if (type == VMT_STRING) {
        RefString* s;
        memcpy(&s, p, sizeof(s));
        if (s) RefString_Release(s);
    }
}

}  // namespace

// popz: drops the top element of the first type; break words go to the break handler.
VM_HANDLER(DoPopNull)
{
    if (word >= 0xFF000000u) return VM_Break(word, sp, next, state, true);
    uint32_t type = VM_Type1(word);
    if (type == VMT_VAR && VM_KindAt(sp) == VALUE_UNSET) Exception_ThrowReferenceError("DoPopNull : Could not find variable");
    VMVars_ReleaseElement(type, sp);
    return sp + g_VMStackSize[type];
}

// dup: repeats the top elements (or swaps two groups of them).
VM_HANDLER(DoDup)
{
    (void)next;
    uint32_t type = (word >> 16) & 0xFF;
    int32_t imm = static_cast<int32_t>(word & 0xFFFF);
    int32_t size = type < 16 ? g_VMStackSize[type] : 0;
    if (imm & 0x8000) {
        int32_t n = imm & 0x7FF, m = (imm >> 11) & 0xF;
        if (type == VMT_INT || type == VMT_VAR) {
            // The top n * size bytes go under the m * size below them (up to
            // 32 KB of values: moved in place, no copy aside).
            const size_t a = static_cast<size_t>(n * size), b = static_cast<size_t>(m * size);
            std::rotate(sp, sp + a, sp + a + b);
        } else if (type <= VMT_STRING) {
            Error_Report("Argument type %d currently unhandled by DoDup swap mode", static_cast<int32_t>(type));
        }
        return sp;
    }
    if (type >= VMT_DSTRING || size == 0) return sp;
    int32_t n = (imm & 0x7FFF) + 1;
    int32_t bytes = size * n;
    if (type == VMT_STRING) {
        // Each string is copied: no more than the text limit in all.
        size_t text = 0;
        for (int32_t i = 0; i < n && text <= VM_TEXT_LIMIT; i++) {
            RefString* s;
            memcpy(&s, sp + 8 * i, sizeof(s));
            text += strlen(VM_StringText(s));
        }
        if (text > VM_TEXT_LIMIT) {
            VM_Error(state, "DoDup :: Execution Error - string too long");
            return sp;
        }
    }
    uint8_t* room = VM_EnsureStack(sp, state, bytes);
    if (room == nullptr) return sp;  // past the stack limit (reported)
    sp = room;
    uint8_t* out = sp - bytes;
    memmove(out, sp, static_cast<size_t>(bytes));
    for (int32_t i = 0; i < n; i++) {
        uint8_t* e = out + i * size;
        if (type == VMT_VAR) {
            const RValue v = VM_LoadValue(e);
            VM_StoreCopy(e, &v);
        } else if (type == VMT_STRING) {
            RefString* s;
            memcpy(&s, e, sizeof(s));
            RefString* c = s ? RefString_New(VM_StringText(s)) : nullptr;
            memcpy(e, &c, sizeof(c));
        }
    }
    return out;
}

// set: comparisons and 'in'; the int32 0 or 1 replaces both operands.
VM_HANDLER(DoSet)
{
    (void)next;
    int32_t k = static_cast<int32_t>(VM_Mode(word));
    uint32_t rt = VM_Type1(word), lt = VM_Type2(word);
    uint8_t* leftAt = sp + g_VMStackSize[rt];
    uint8_t* past = leftAt + g_VMStackSize[lt];
    int32_t result = 0;
    if (uint8_t* fast = VM_CompareFast(word, sp)) return fast;
    if (k >= 1 && k <= 6) {
        VMCmpOperand l, r;
        if (!VMVars_Classify(rt, sp, &r)) VM_Error(state, "DoSet :1: Malformed variable");
        else if (!VMVars_Classify(lt, leftAt, &l)) VM_Error(state, "DoSet :2: Malformed variable");
        else result = VMVars_CompareTyped(state, k, l, r);
        VMVars_ReleaseElement(rt, sp);
        VMVars_ReleaseElement(lt, leftAt);
    } else if (k >= 7) {
        RValue a, b;
        RValue_InitUndefined(&a);
        RValue_InitUndefined(&b);
        VM_PopOperand(&b, rt, sp);
        VM_PopOperand(&a, lt, leftAt);
        result = VMVars_CompareValues(state, k, &a, &b);
        RValue_Release(&a);
        RValue_Release(&b);
    } else {
        // Kind 0 compares nothing: its operands still go.
        VMVars_ReleaseElement(rt, sp);
        VMVars_ReleaseElement(lt, leftAt);
    }
    past -= 4;
    memcpy(past, &result, 4);
    return past;
}
