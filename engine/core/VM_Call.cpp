// Calls inside one interpreter run: call frames on the evaluation stack, the
// script and built-in calls, callv, the return instructions and the call
// stack built-in.
#include "core/VM_Call.h"

#include <cstring>
#include <vector>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "platform/Console.h"
#include "core/GC.h"
#include "core/Script.h"
#include "core/StackTrace.h"
#include "core/Struct.h"
#include "core/VM_Handlers.h"
#include "core/VM_Ops.h"
#include "core/VM_Refs.h"
#include "core/VM_Stack.h"
#include "core/VM_State.h"
#include "core/VM_Verify.h"
#include "core/Variable.h"
#include "core/ZBObjectBase.h"
#include "platform/MemoryManager.h"

namespace {
CCode* (*s_scriptResolver)(int32_t index) = nullptr;
}  // namespace
bool (*g_VMExtensionCallHook)(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
                              RValue* result) = nullptr;

namespace {

// Releases count values from sp up and puts the value's 16 bytes in their
// place (its reference moves there); returns the new stack pointer.
uint8_t* VMCall_ReplaceArguments(uint8_t* sp, int32_t count, const RValue* v)
{
    for (int32_t i = 0; i < count; i++) VM_ReleaseAt(sp + 16 * i);
    uint8_t* slot = count > 0 ? sp + 16 * (count - 1) : sp - 16;
    memcpy(slot, static_cast<const void*>(v), 16);
    return slot;
}

// The arguments of a native call at sp, as the callee reads them: the
// stack's own values when they lie on an 8-byte boundary, else aligned copies
// that go back to the stack after the call (the callee may change them).
// The state keeps where they lie on the stack for the call's duration.
class VMCallArgs {
public:
    VMCallArgs(VMState* st, uint8_t* sp, int32_t argc) : m_st(st), m_sp(sp), m_argc(argc > 0 ? argc : 0)
    {
        m_savedAt = st->callArgs;
        st->callArgs = sp;
        if ((reinterpret_cast<uintptr_t>(sp) & 7) == 0 || m_argc == 0) {
            m_values = reinterpret_cast<RValue*>(sp);
            return;
        }
        if (m_argc > kInPlace) m_many.resize(static_cast<size_t>(m_argc));
        m_values = m_argc > kInPlace ? m_many.data() : m_few;
        memcpy(static_cast<void*>(m_values), sp, static_cast<size_t>(m_argc) * 16);
    }
    ~VMCallArgs()
    {
        Restore();
        m_st->callArgs = m_savedAt;
    }
    VMCallArgs(const VMCallArgs&) = delete;
    VMCallArgs& operator=(const VMCallArgs&) = delete;
    RValue* Values() { return m_values; }
    // The arguments back on the stack (when they were copied).
    void Restore()
    {
        if (m_values == reinterpret_cast<RValue*>(m_sp) || m_argc == 0) return;
        memcpy(m_sp, static_cast<const void*>(m_values), static_cast<size_t>(m_argc) * 16);
        m_values = reinterpret_cast<RValue*>(m_sp);
    }

private:
    static constexpr int32_t kInPlace = 8;
    VMState* m_st;
    uint8_t* m_sp;
    uint8_t* m_savedAt;
    int32_t m_argc;
    RValue* m_values;
    RValue m_few[kInPlace];
    std::vector<RValue> m_many;
};

// A row of any count may read past the arguments it was given: as on a call
// from compiled code it meets undefined places there, not the values (or the
// frame) that lie beyond the arguments on the evaluation stack. The places
// are bit copies; what the built-in leaves in the arguments' places goes back.
constexpr int32_t VMCALL_ANY_COUNT_PLACES = 16;
struct VMCall_AnyCountPlaces {
    RValue values[VMCALL_ANY_COUNT_PLACES];
    RValue* args;
    int32_t argc;
    VMCall_AnyCountPlaces(RValue* given, int32_t count) : args(given), argc(count > 0 ? count : 0)
    {
        if (argc > 0) memcpy(static_cast<void*>(values), args, static_cast<size_t>(argc) * sizeof(RValue));
        Builtin_ClearUnusedArguments(values, argc, VMCALL_ANY_COUNT_PLACES);
    }
    ~VMCall_AnyCountPlaces()
    {
        if (argc > 0) memcpy(static_cast<void*>(args), values, static_cast<size_t>(argc) * sizeof(RValue));
    }
    VMCall_AnyCountPlaces(const VMCall_AnyCountPlaces&) = delete;
    VMCall_AnyCountPlaces& operator=(const VMCall_AnyCountPlaces&) = delete;
};

// When a script exception leaves a native call: its arguments (back on the
// stack) are released there and their places cleared, and a result it left
// goes.
void VMCall_DropOnThrow(VMCallArgs& args, uint8_t* sp, int32_t argc, RValue* result)
{
    args.Restore();
    for (int32_t i = 0; i < argc; i++) VM_ReleaseAt(sp + 16 * i);
    RValue_Release(result);
}

// Releases count values from sp up and replaces them with one undefined value.
uint8_t* VMCall_DropArguments(uint8_t* sp, int32_t count)
{
    RValue undefined;
    RValue_InitUndefined(&undefined);
    return VMCall_ReplaceArguments(sp, count, &undefined);
}

// Places the 16-byte result of a call below sp.
uint8_t* VMCall_PushValue(uint8_t* sp, const RValue* v)
{
    sp -= 16;
    memcpy(sp, static_cast<const void*>(v), 16);
    return sp;
}


// The compiled row of a script index that has no bytecode entry, or null.
const CompiledFunctionEntry* VMCall_ScriptRow(int32_t index)
{
    if (s_scriptResolver) {
        CCode* code = s_scriptResolver(index);
        return code && code->m_vmBuffer == nullptr ? code->m_row : nullptr;
    }
    CScript* s = Script_Get(index);
    return s && s->GetCode() == nullptr ? s->m_row : nullptr;
}

// A call from bytecode to a compiled script: the row's function with the argc
// values at sp (argument pointers), self (or callSelf) and other; the
// arguments are replaced by its result.
uint8_t* VMCall_CallCompiled(const CompiledFunctionEntry* row, int32_t argc, uint8_t* sp, VMState* st,
                             CInstance* callSelf)
{
    RValue result;
    RValue_InitUndefined(&result);
    CInstance* self = callSelf ? callSelf : st->frame->self;
    if (row->fn) {
        RValue* few[16];
        std::vector<RValue*> many;
        RValue** pointers = few;
        if (argc > 16) {
            many.resize(static_cast<size_t>(argc));
            pointers = many.data();
        }
        VMCallArgs values(st, sp, argc);
        for (int32_t i = 0; i < argc; i++) pointers[i] = &values.Values()[i];
        struct Restore {
            VMState* st;
            ~Restore()
            {
                g_pVMCurrent = st;
                g_CurrentArrayOwner = reinterpret_cast<ZBObjectBase*>(st->frame->self);
            }
        } restore{st};
        try {
            if (Code_IsScriptName(row->name))
                reinterpret_cast<TCompiledScript>(row->fn)(self, st->frame->other, &result, argc, pointers);
            else reinterpret_cast<TCompiledEvent>(row->fn)(self, st->frame->other);
        } catch (const ZBTXSException&) {
            VMCall_DropOnThrow(values, sp, argc, &result);
            throw;
        }
    }
    return VMCall_ReplaceArguments(sp, argc, &result);
}

}  // namespace

void VM_SetScriptResolver(CCode* (*resolver)(int32_t index))
{
    s_scriptResolver = resolver;
    ++g_CodeStamp;  // what call sites found may differ now
}

CCode* VM_ScriptTableCode(int32_t index)
{
    CScript* s = Script_Get(index);
    return s ? s->GetCode() : nullptr;
}

CCode* VM_ScriptCode(int32_t index) { return s_scriptResolver ? s_scriptResolver(index) : VM_ScriptTableCode(index); }

CCode* VM_FindCallSiteCode(VMGroup* g)
{
    g->callee = VM_ScriptCode(g->variable);
    g->calleeStamp = g->callee ? g_CodeStamp : 0;  // (g_CodeStamp never is 0)
    return g->callee;
}

uint8_t* VM_CallScript(CCode* code, int32_t argc, uint8_t* sp, VMState* st, ZBObjectBase* locals,
                       CInstance* callSelf)
{
    if (code == nullptr) {
        VM_Error(st, "call to non-existent script\n");
        return sp;
    }
    auto* buffer = static_cast<VMBuffer*>(code->m_vmBuffer);
    if (buffer == nullptr) {
        if (code->m_row) return VMCall_CallCompiled(code->m_row, argc, sp, st, callSelf);
        return VMCall_DropArguments(sp, argc);
    }
    if (g_VMTraceCalls) ErrorConsole_Output("script call = %s\n", code->m_name ? code->m_name : "<unknown>");
    if ((buffer->m_handlers == nullptr && !buffer->Prepare()) || !VMBuffer_CheckEntry(buffer)) {
        VM_Error(st, "call to script %s with refused bytecode", code->m_name ? code->m_name : "<unknown>");
        return sp;
    }
    int32_t declared = buffer->m_argCount;
    int32_t missing = declared > argc ? declared - argc : 0;
    const int32_t need = static_cast<int32_t>(sizeof(VMCallFrame)) + 16 * missing;
    if (sp - st->stackBlock < VM_STACK_MARGIN + need) {
        uint8_t* room = VM_EnsureStack(sp, st, need);
        if (room == nullptr) return sp;
        sp = room;
    }
    if (missing > 0) {
        memmove(sp - 16 * missing, sp, static_cast<size_t>(argc) * sizeof(RValue));
        sp -= 16 * missing;
        for (int32_t i = argc; i < declared; i++) VM_StoreUndefined(sp + 16 * i);
        argc = declared;
    }
    // Elements of 4 bytes under the arguments leave them off the 8-byte
    // boundary the frame needs: they move down (the room taken covers it).
    const auto pad = static_cast<int32_t>(reinterpret_cast<uintptr_t>(sp) & 7);
    if (pad != 0) {
        memmove(sp - pad, sp, static_cast<size_t>(argc) * sizeof(RValue));
        sp -= pad;
    }
    return VM_EnterCall(st, st->pc, VM_IndexAt(st, st->pc), code, buffer, argc, sp, pad, locals, callSelf);
}

uint8_t* VM_PopFrame(uint8_t* sp, VMState* st)
{
    (void)sp;
    return VM_LeaveCall(st);
}

namespace {

// What the called code leaves on its stack when it returns (from the
// instruction at pc, its operands past): values under the returned one are
// released by their verified shape.
void VMCall_ReleaseLeftovers(VMState* st, uint8_t* sp, int32_t pc, bool pastOperands)
{
    const VMVerify* v = st->frame->buffer->m_verify;
    const int32_t n = v ? VM_IndexAt(st, pc) : -1;
    if (n < 0) return;
    const VMCheck& k = v->checks[static_cast<size_t>(n)];
    if (k.entry <= 0 || (pastOperands && k.below == 0)) return;
    auto* base = reinterpret_cast<uint8_t*>(st->frame);
    uint8_t* p = pastOperands ? VMVerify_Skip(v, k.entry, k.below, sp, base) : sp;
    if (p != nullptr) VMVerify_Release(v, pastOperands ? k.below : k.entry, p, base);
}

}  // namespace

// ret and exit: end the run at depth 0, else return into the caller.
VM_HANDLER(VM_Return)
{
    (void)next;
    if (state->callDepth == 0) {
        state->pc = VM_CodeSize(state);
        state->returned = true;
        return sp;
    }
    RValue value;
    uint32_t type = VM_Type1(word);
    const bool ret = VM_Slot(word) == 28;
    if (ret && !(VM_CurrentCheckFlags(state) & VM_CHECK_RETURNS)) {
        VM_Error(state, "Ret :: Execution Error - no value to return");
        return sp;
    }
    if (ret && type == VMT_VAR) {
        memcpy(static_cast<void*>(&value), sp, 16);
    } else {
        value.bits = 0;
        value.flags = 0;
        value.kind = VALUE_UNDEFINED;
        if (ret && type != VMT_ERROR && g_VMStackSize[type] > 0) VM_PopOperand(&value, type, sp);
    }
    VMCall_ReleaseLeftovers(state, sp, state->currentPc, ret);
    uint8_t* p = VM_PopFrame(sp, state);
    return VMCall_PushValue(p, &value);
}

uint8_t* VM_EndOfCall(uint8_t* sp, VMState* st)
{
    VMCall_ReleaseLeftovers(st, sp, VM_CodeSize(st), false);
    RValue zero;
    RValue_InitReal(&zero, 0.0);
    return VMCall_PushValue(VM_PopFrame(sp, st), &zero);
}

namespace {

// A call of script index: a bytecode entry inside this run, else a compiled
// script's row.
uint8_t* VMCall_CallScriptIndex(int32_t index, int32_t argc, uint8_t* sp, VMState* st)
{
    CCode* code = VM_ScriptCode(index);
    if (code == nullptr) {
        if (const CompiledFunctionEntry* row = VMCall_ScriptRow(index)) return VMCall_CallCompiled(row, argc, sp, st, nullptr);
    }
    return VM_CallScript(code, argc, sp, st, nullptr);
}

}  // namespace

VM_HANDLER(VM_CallScriptById)
{
    int32_t id = VM_ReadInt32(next);
    return VMCall_CallScriptIndex(id - FUNCTION_ID_SCRIPT_BASE, static_cast<int32_t>(word & 0xFFFF), sp, state);
}

VM_HANDLER(VM_CallBuiltinById)
{
    int32_t id = VM_ReadInt32(next);
    int32_t argc = static_cast<int32_t>(word & 0xFFFF);
    if (id < 0 || id >= g_BuiltinFunctionCount || g_BuiltinFunctions[id].fn == nullptr) {
        VM_Error(state, "DoCall :: no built-in function with index %d", id);
        return sp;
    }
    BuiltinFunctionEntry* row = &g_BuiltinFunctions[id];
    RValue result;
    RValue_InitUndefined(&result);
    BuiltinFunctionEntry* saved = g_CurrentBuiltin;
    g_CurrentBuiltin = row;
    StackTraceNode node;
    StackTrace_Push(&node, row->name, -1);
    struct Restore {
        BuiltinFunctionEntry* saved;
        StackTraceNode* node;
        VMState* st;
        ~Restore()
        {
            g_CurrentBuiltin = saved;
            StackTrace_Pop(node);
            g_pVMCurrent = st;
        }
    } restore{saved, &node, state};
    ProfilerScopeGuard profile(Profiler::KIND_BUILTIN, id);
    {
        VMCallArgs args(state, sp, argc);
        try {
            if (argc < row->argc) [[unlikely]] {
                // Fewer arguments than the row declares (it would read past
                // them): the checked call, as compiled code makes it, reports
                // the count or gives a row that checks its own the missing
                // ones as undefined.
                std::vector<RValue*> pointers(static_cast<size_t>(argc));
                for (int32_t i = 0; i < argc; i++) pointers[static_cast<size_t>(i)] = &args.Values()[i];
                Builtin_CallChecked(state->frame->self, state->frame->other, result, argc, id, pointers.data());
            } else if (row->argc < 0 && argc < VMCALL_ANY_COUNT_PLACES) {
                VMCall_AnyCountPlaces places(args.Values(), argc);
                row->fn(result, state->frame->self, state->frame->other, argc, places.values);
            } else {
                row->fn(result, state->frame->self, state->frame->other, argc, args.Values());
            }
        } catch (const ZBTXSException&) {
            VMCall_DropOnThrow(args, sp, argc, &result);
            throw;
        }
    }
    // Values this call owns are released here (an owned pointer is deleted).
    return VMCall_ReplaceArguments(sp, argc, &result);
}

namespace {

// A function id given as a value: an int64 past the int32 range names no
// function (-1), its low word not being the function its whole value names.
int32_t VMCall_FunctionIdOf(const RValue* v)
{
    const bool whole = KindOf(v) != VALUE_INT64 || (v->v64 >= INT32_MIN && v->v64 <= INT32_MAX);
    return whole ? VM_ValueToInt32(v) : -1;
}

// The arguments a method bound to a struct places in front of a call's: its
// "[[BoundArgs]]" member when that holds an array, else null.
RefArray* VMCall_BoundArguments(ZBObjectBase* method)
{
    RValue* v = method->FindOwnValue("[[BoundArgs]]");
    return v && KindOf(v) == VALUE_ARRAY && v->pRefArray && v->pRefArray->length > 0 ? v->pRefArray : nullptr;
}

// A method's "length" (its declared parameters), 0 when it has none.
int32_t VMCall_MethodLength(ZBObjectBase* method)
{
    RValue length;
    JS_GetProperty(method, &length, "length");
    uint32_t kind = KindOf(&length);
    int32_t n = kind == VALUE_UNSET || kind == VALUE_UNDEFINED ? 0 : RValue_ToInt32Wrapper(&length);
    RValue_Release(&length);
    return n;
}

// A method value over a script with bytecode, called from native code
// (JS_CallMethod, or an accessor's getter or setter): a run with the method's
// captured scope as the outer scope of its locals, the arguments filled up to
// the method's "length" with undefined values (not for an accessor), and an
// arguments object when the code uses it, inside the profiler's node for the
// code entry. The locals are left to the collector when the code keeps them
// or, on a plain call, uses the arguments object; else they go at the return.
// The run's final arguments go back to the caller's array; values the run
// left in the filled-in places are released with them.
bool VMCall_RunMethodObject(ZBObjectBase* self, ZBObjectBase* other, RValue* result, ZBObjectBase* method,
                            int32_t argc, RValue* args, bool accessor)
{
    auto* m = static_cast<CScriptRef*>(method);
    auto* script = static_cast<CScript*>(m->m_script);
    CCode* code = script ? script->GetCode() : nullptr;
    if (code == nullptr || code->m_vmBuffer == nullptr) return false;
    const int32_t flags = static_cast<VMBuffer*>(code->m_vmBuffer)->m_flags;
    const bool usesArguments = (flags & VM_CODE_USES_ARGUMENTS) != 0;
    VMMethodCall call;
    call.outer = KindOf(&m->m_kept) == VALUE_STRUCT ? m->m_kept.pObj : nullptr;
    call.keepLocals = (flags & VM_CODE_KEEPS_LOCALS) != 0 || (usesArguments && !accessor);
    const int32_t given = argc > 0 ? argc : 0;
    const int32_t declared = !accessor || usesArguments ? VMCall_MethodLength(m) : 0;
    const int32_t length = accessor ? 0 : declared;
    const int32_t count = length > given ? length : given;
    // The arguments object's backing holds the declared count as well.
    if (!VM_ArgumentsFit(usesArguments && declared > count ? declared : count, code->m_name)) return true;
    std::vector<RValue> filled;
    RValue* values = args;
    if (count > given) {
        filled.resize(static_cast<size_t>(count));
        values = filled.data();
        if (given > 0) memcpy(static_cast<void*>(values), args, static_cast<size_t>(given) * 16);
        for (int32_t i = given; i < count; i++) RValue_InitUndefined(&values[i]);
    }
    RValue arguments;
    RValue_InitUndefined(&arguments);
    if (usesArguments) {
        JS_CreateArgumentsObjectOfLength(&arguments, method, given, values, declared, false);
        call.argumentsObject = arguments.pObj;
    }
    {
        ProfilerScopeGuard profile(Profiler::KIND_CODE, code->m_index);
        VM_ExecuteMethod(code, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), result, count,
                         values, call);
    }
    if (values != args) {
        if (given > 0) memcpy(static_cast<void*>(args), values, static_cast<size_t>(given) * 16);
        for (int32_t i = given; i < count; i++) RValue_Release(&values[i]);
    }
    RValue_Release(&arguments);
    return true;
}

// callv of a method value over an interpreted script: a call inside this run
// with the method's bound self (else self) and locals whose outer scope is the
// captured one. A bound method's "[[BoundArgs]]" go in front of the call's
// arguments, and the arguments are filled up to the method's "length" with
// undefined values. The locals are released when the call returns unless the
// code keeps them; code marked to run without locals gets none. Null for any
// other callee.
uint8_t* VMCall_CallInterpretedMethod(RValue* callee, RValue* selfValue, int32_t argc, uint8_t* args,
                                      CInstance* self, VMState* st)
{
    if (KindOf(callee) != VALUE_STRUCT || callee->pObj == nullptr || callee->pObj->m_kind != OBJECT_KIND_METHOD)
        return nullptr;
    auto* m = static_cast<CScriptRef*>(callee->pObj);
    auto* script = static_cast<CScript*>(m->m_script);
    CCode* code = m->m_compiled == nullptr && script ? script->GetCode() : nullptr;
    if (code == nullptr || code->m_vmBuffer == nullptr) return nullptr;
    auto* buffer = static_cast<VMBuffer*>(code->m_vmBuffer);
    // "length" first: converting it may run game code (a valueOf) that
    // changes the bound arguments.
    const int32_t length = VMCall_MethodLength(m);
    RefArray* bound = nullptr;
    if (KindOf(&m->m_boundSelf) == VALUE_STRUCT && m->m_boundSelf.pObj) {
        self = reinterpret_cast<CInstance*>(m->m_boundSelf.pObj);
        bound = VMCall_BoundArguments(m);
    }
    const int32_t boundCount = bound ? bound->length : 0;
    int32_t total = argc + boundCount;
    const int32_t pad = length > total ? length - total : 0;
    // The frame takes the place of the callee and self slots, and what goes in
    // front of the arguments the place below them.
    RValue_Release(callee);
    RValue_Release(selfValue);
    const ptrdiff_t argsFromTop = VM_StackTop(st) - args;
    // A "length" past any stack asks for the limit: the growth reports it.
    const int64_t extra = 16 * static_cast<int64_t>(boundCount + pad);
    uint8_t* room = VM_EnsureStack(args - 32, st, extra < VM_STACK_LIMIT ? static_cast<int32_t>(extra) : VM_STACK_LIMIT);
    if (room == nullptr) return args - 32;
    args = VM_StackTop(st) - argsFromTop;
    uint8_t* start = args - 16 * boundCount;
    for (int32_t i = 0; i < boundCount; i++) VM_StoreCopy(start + 16 * i, &bound->items[i]);
    if (pad > 0) {
        memmove(start - 16 * pad, start, static_cast<size_t>(total) * 16);
        start -= 16 * pad;
        for (int32_t i = total; i < total + pad; i++) VM_StoreUndefined(start + 16 * i);
        total += pad;
    }
    ZBObjectBase* locals = nullptr;
    if ((buffer->m_flags & VM_CODE_NO_LOCALS) == 0) {
        locals = Locals_Create(buffer->m_localCount);
        if (KindOf(&m->m_kept) == VALUE_STRUCT && m->m_kept.pObj) {
            locals->m_prototype = m->m_kept.pObj;
            GC_WriteBarrier(locals, locals->m_prototype);
        }
    }
    int32_t depth = st->callDepth;
    uint8_t* frame = VM_CallScript(code, total, start, st, locals, self);
    if (locals == nullptr) return frame;
    if (st->callDepth > depth) {
        // Released by the return, unless the code keeps its locals: the collector then owns them.
        st->frame->localsSupplied = (buffer->m_flags & VM_CODE_KEEPS_LOCALS) ? 1 : 0;
        st->frame->work |= VM_FRAME_LOCALS;
    } else {
        ZBObjectBase::RunDispose(locals, false);
    }
    return frame;
}

// A method value with neither a built-in nor a compiled function to call (its
// bytecode, when it has any, is run before this is asked).
bool VMCall_RunsNothing(const RValue* callee)
{
    if (KindOf(callee) != VALUE_STRUCT || callee->pObj == nullptr || callee->pObj->m_kind != OBJECT_KIND_METHOD)
        return false;
    const auto* m = static_cast<const CScriptRef*>(callee->pObj);
    return m->m_builtin == nullptr && m->m_compiled == nullptr;
}

// A callee that runs a native built-in with the call's self: a built-in's
// number, or a method value over a built-in that has no self of its own.
bool VMCall_RunsBuiltinOnCallSelf(const RValue* callee)
{
    const uint32_t kind = KindOf(callee);
    if (kind != VALUE_STRUCT) {
        const int32_t id = VMCall_FunctionIdOf(callee);
        return id >= 0 && id < FUNCTION_ID_SCRIPT_BASE;
    }
    if (callee->pObj == nullptr || callee->pObj->m_kind != OBJECT_KIND_METHOD) return false;
    const auto* m = static_cast<const CScriptRef*>(callee->pObj);
    const bool bound = KindOf(&m->m_boundSelf) == VALUE_STRUCT && m->m_boundSelf.pObj != nullptr;
    return m->m_builtin != nullptr && m->m_compiled == nullptr && !bound;
}

// callv: the callee on top, the self value under it, the arguments under those.
uint8_t* VMCall_CallValue(uint32_t word, uint8_t* sp, VMState* st)
{
    int32_t argc = static_cast<int32_t>(word & 0xFFFF);
    // The callee and self values, taken off the stack (their references with
    // them: their places are cleared).
    RValue calleeValue = VM_LoadValue(sp), selfCopy = VM_LoadValue(sp + 16);
    VM_StoreUndefined(sp);
    VM_StoreUndefined(sp + 16);
    RValue* callee = &calleeValue;
    RValue* selfValue = &selfCopy;
    uint8_t* args = sp + 32;
    uint32_t kind = KindOf(callee);
    if (kind == VALUE_UNSET) {
        RValue_Release(selfValue);
        Exception_ThrowReferenceError("Invalid callv target");
        return VMCall_DropArguments(args, argc);  // reports suppressed: undefined in the result's place
    }
    CInstance* self = st->frame->self;
    // An instance number naming nothing: scripts run with the current self,
    // a native built-in is not called with a self the code did not name.
    int32_t selfId = 0;
    bool selfNamesNothing = false;
    uint32_t sk = KindOf(selfValue);
    if (sk == VALUE_STRUCT || sk == VALUE_PTR) {
        // A pointer only when it names a live object (else the current self).
        if (ZBObjectBase* o = VM_ObjectOfValue(selfValue)) self = reinterpret_cast<CInstance*>(o);
    } else if (sk != VALUE_UNDEFINED && sk != VALUE_UNSET) {
        selfId = VM_ValueToInt32(selfValue);
        ZBObjectBase* o = Instance_FirstOfTarget(st->frame->self, st->frame->other, selfId);
        if (o) self = reinterpret_cast<CInstance*>(o);
        selfNamesNothing = o == nullptr;
    }
    // A number naming a script with bytecode runs inside this run.
    if (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64) {
        const int32_t id = VMCall_FunctionIdOf(callee);
        CCode* code = id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE
                          ? VM_ScriptCode(id - FUNCTION_ID_SCRIPT_BASE)
                          : nullptr;
        if (code && code->m_vmBuffer) {
            // The frame takes the place of the callee and self slots.
            RValue_Release(selfValue);
            return VM_CallScript(code, argc, args, st, nullptr, self);
        }
        if (!RValue_IsCallable(callee)) {
            RValue_Release(selfValue);
            VM_Error(st, "attempting to call invalid function with script index %d", id);
            return sp;
        }
    } else if (!RValue_IsCallable(callee)) {
        // Taken off the stack: released before the report, which leaves the handler.
        RValue_Release(callee);
        RValue_Release(selfValue);
        if (!g_DebugIgnoreBadRefs) Error_Report("Invalid callv target #2");
        return VMCall_DropArguments(args, argc);
    }
    if (uint8_t* frame = VMCall_CallInterpretedMethod(callee, selfValue, argc, args, self, st)) return frame;
    if (VMCall_RunsNothing(callee)) {
        RValue_Release(callee);
        RValue_Release(selfValue);
        Error_Report("Invalid callv target #1");
        return VMCall_DropArguments(args, argc);
    }
    if (selfNamesNothing && VMCall_RunsBuiltinOnCallSelf(callee)) {
        try {
            Error_Report("Unable to get object for index %d\n", selfId);
        } catch (const ZBTXSException&) {
            RValue_Release(callee);
            RValue_Release(selfValue);
            throw;
        }
    }
    RValue result;
    RValue_InitUndefined(&result);
    // Room for the usual counts here, a block for more: every argument is passed.
    RValue* local[256];
    std::vector<RValue*> many;
    RValue** pointers = local;
    if (argc > 256) {
        many.resize(static_cast<size_t>(argc));
        pointers = many.data();
    }
    const int32_t n = argc;
    {
        VMCallArgs values(st, args, argc);
        for (int32_t i = 0; i < n; i++) pointers[i] = &values.Values()[i];
        GC_PushContainer(nullptr);
        try {
            Method_CallValue(self, st->frame->other, &result, n, callee, pointers);
        } catch (const ZBTXSException&) {
            GC_PopContainers(1);
            VMCall_DropOnThrow(values, args, argc, &result);
            RValue_Release(callee);
            RValue_Release(selfValue);
            throw;
        }
        GC_PopContainers(1);
    }
    g_pVMCurrent = st;
    RValue_Release(callee);
    RValue_Release(selfValue);
    return VMCall_ReplaceArguments(args, argc, &result);
}

}  // namespace

constinit const JSInterpretedCall g_JSInterpretedCall = VMCall_RunMethodObject;

VM_HANDLER(DoCall)
{
    uint32_t type = VM_Type1(word);
    if (type == VMT_VAR) return VMCall_CallValue(word, sp, state);
    if (type != VMT_INT || (word & VM_OPERAND_FLAG) == 0) {
        VM_Error(state, "DoCall :: Execution Engine type error");
        return sp;
    }
    int32_t id = VM_ReadInt32(next);
    if (id < FUNCTION_ID_SCRIPT_BASE) return VM_CallBuiltinById(word, sp, next, state);
    int32_t argc = static_cast<int32_t>(word & 0xFFFF);
    if (id >= FUNCTION_ID_EXTENSION_BASE) {
        RValue result;
        RValue_InitUndefined(&result);
        bool called = false;
        if (g_VMExtensionCallHook != nullptr) {
            VMCallArgs args(state, sp, argc);
            try {
                called = g_VMExtensionCallHook(state->frame->self, state->frame->other, id - FUNCTION_ID_EXTENSION_BASE,
                                               argc, args.Values(), &result);
            } catch (const ZBTXSException&) {
                VMCall_DropOnThrow(args, sp, argc, &result);
                throw;
            }
        }
        if (!called) {
            VM_Error(state, "DoCall :: extension function %d is not available", id - FUNCTION_ID_EXTENSION_BASE);
            return sp;
        }
        g_pVMCurrent = state;
        return VMCall_ReplaceArguments(sp, argc, &result);
    }
    if (id == FUNCTION_ID_EXTENSION_BASE - 1) {
        // The script number is the top argument.
        RValue number = VM_LoadValue(sp);
        VM_StoreUndefined(sp);  // taken
        id = VMCall_FunctionIdOf(&number);
        RValue_Release(&number);
        sp += 16;
        argc = argc > 0 ? argc - 1 : 0;
        // A number below the scripts' ids (NaN and the out-of-range ones
        // among them) names no script.
        if (id < FUNCTION_ID_SCRIPT_BASE) return VMCall_CallScriptIndex(-1, argc, sp, state);
    }
    return VMCall_CallScriptIndex(id - FUNCTION_ID_SCRIPT_BASE, argc, sp, state);
}
