// Break instructions: the array, static, owner, nullish and reference
// instructions under opcode 0xFF, and breakpoints patched into the code (the
// table of the words they replaced is core/VM_Breakpoints).
#include "core/VM_Break.h"

#include <cstring>

#include "core/Array.h"
#include "core/Code_Entry.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/VM_Exec.h"
#include "core/VM_Refs.h"
#include "core/VM_Stack.h"
#include "core/ZBObjectBase.h"

VMBreakHooks g_VMBreakHooks;

namespace {

constexpr int32_t VM_STATIC_MARKER = 99999;

uint8_t* VMBreak_PushInt(uint8_t* sp, int32_t v)
{
    sp -= 4;
    memcpy(sp, &v, 4);
    return sp;
}

void VMBreak_ReportIndex()
{
    if (!g_ArrayErrorState.set) return;
    g_ArrayErrorState.set = false;  // reported: a caught error leaves no stale state behind
    Error_Report("Variable Index [%d] out of range [%d]", g_ArrayErrorState.index, g_ArrayErrorState.length);
}

// The array a value names: the value itself, or the element an element
// reference of this run points at (found again through its array; any other
// pointer value is no array).
RValue* VMBreak_ArrayHolder(RValue* v)
{
    if (KindOf(v) != VALUE_PTR) return v;
    RValue* element = VM_ElementOfRef(v->ptr);
    return element ? element : v;
}

uint8_t* VMBreak_PushAf(uint8_t* sp, VMState* st)
{
    int32_t index = VM_ReadInt32(sp);
    uint8_t* slot = sp + 4;
    RValue holder = VM_LoadValue(slot);
    RValue out;
    RValue_InitUndefined(&out);
    g_ArrayErrorState.set = false;
    // The whole-variable index (a number out of the int32 range or NaN)
    // names no element: read, it would give the whole inner array.
    bool ok = index != NO_ARRAY_INDEX &&
              Array_GetElement(&out, VMBreak_ArrayHolder(&holder), st->frame->self, index, false, false);
    if (index == NO_ARRAY_INDEX) g_ArrayErrorState = {true, index, VM_ARRAY_INDEX_LIMIT};
    RValue_Release(&holder);
    VM_StoreValue(slot, out);
    if (!ok) VMBreak_ReportIndex();
    return sp + 4;
}

uint8_t* VMBreak_PopAf(uint8_t* sp, VMState* st)
{
    int32_t index = VM_ReadInt32(sp);
    RValue ref = VM_LoadValue(sp + 4), value = VM_LoadValue(sp + 20);
    GCArrayThing* holding = nullptr;
    RValue* holder = KindOf(&ref) == VALUE_PTR ? VM_ElementOfRef(ref.ptr, &holding) : nullptr;
    if (holder == nullptr) {
        Error_Report("Array setup incorrect");
        // Reports suppressed: a value in the reference's place (what a pushac
        // that reported left there) goes with the operands.
        if (KindOf(&ref) != VALUE_PTR) {
            RValue_Release(&ref);
            VM_StoreUndefined(sp + 4);
        }
    } else if (index >= VM_ARRAY_INDEX_LIMIT || index == NO_ARRAY_INDEX) {
        // (The whole-variable index names no element: written, it would
        // replace the whole row.)
        Error_Report("Variable Index [%d] out of range [%d]", index, VM_ARRAY_INDEX_LIMIT);
    } else {
        g_ArrayErrorState.set = false;
        // The array that holds the element is the current container for the
        // store (a new row it makes is entered for that array, however old).
        // It is the last written array unless the code wrote or read another
        // element since it took the reference. Popped, and the written array
        // cleared, also when the store reports (a try block that catches it
        // goes on with the container stack as it was).
        GCContainerScope container(holding);
        struct ClearWritten {
            ~ClearWritten() { g_LastWrittenArray = nullptr; }
        } clearWritten;
        Array_SetValue(holder, &value, st->frame->self, index);
    }
    RValue_Release(&value);
    VM_StoreUndefined(sp + 20);
    VMBreak_ReportIndex();
    return sp + 36;
}

uint8_t* VMBreak_PushAc(uint8_t* sp, VMState* st)
{
    int32_t index = VM_ReadInt32(sp);
    uint8_t* at = sp + 4;
    RValue slot = VM_LoadValue(at);
    RValue* holder = VMBreak_ArrayHolder(&slot);
    if (KindOf(holder) != VALUE_ARRAY) {
        Error_Report("variable is not an array");
        return sp + 4;
    }
    if (index < 0 || holder->pRefArray == nullptr || index >= VM_ARRAY_INDEX_LIMIT) {
        Error_Report("Variable Index [%d] out of range [%d]", index,
                     holder->pRefArray == nullptr ? 0 : index < 0 ? holder->pRefArray->length : VM_ARRAY_INDEX_LIMIT);
        return sp + 4;
    }
    RValue* element = Array_GetElementForWrite(holder, index);
    if (element == nullptr) {
        VM_StoreValue(at, slot);  // the array may be a new copy
        Error_Report("Variable Index [%d] out of range [%d]", index, holder->pRefArray->length);
        return sp + 4;
    }
    GCArrayThing* outer = holder->pRefArray->thing;
    if (KindOf(element) != VALUE_ARRAY) {
        RValue_Release(element);
        RValue_InitArray(element);
        // The outer array may be older than the new one: without the barrier
        // a collection of the young generations would free it.
        GC_WriteBarrier(outer, element->pRefArray->thing);
    }
    if (KindOf(&slot) != VALUE_PTR) RValue_Release(&slot);
    RValue_InitPtr(&slot, element);
    VM_StoreValue(at, slot);
    VM_NoteElementRef(st, st->callDepth, element, outer, index);
    g_LastWrittenArray = outer;
    return sp + 4;
}

// Static struct of the running code entry, made on first use (null without one).
ZBObjectBase* VMBreak_Statics(VMState* st)
{
    return st->frame->codeEntry ? st->frame->codeEntry->GetStaticStruct() : nullptr;
}

// Puts the breakpoints back in the code after the instruction they stood for
// ran, unless the debugger has switched them off meanwhile.
[[gnu::noinline, gnu::cold]] void RearmBreakpoints()
{
    if (!(g_VMBreakHooks.breakpointsOff && g_VMBreakHooks.breakpointsOff())) VM_ArmBreakpoints();
}

uint8_t* VMBreak_Breakpoint(uint32_t word, uint8_t* sp, VMState* st, bool fromDispatch)
{
    // The instruction it stands for: the word the table saved for the
    // breakpoint's place (or, for a step, the word there). A break word with
    // no saved word stands for nothing: an error, not the same word again.
    const int32_t pc = fromDispatch ? st->currentPc : st->pc;
    if (VM_IsBreakpointWord(VM_CodeWord(VM_Code(st) + pc))) {
        VM_Error(st, "Unhandled break instruction %08x", static_cast<uint32_t>(VM_Immediate(word)) & 0xFFFF);
        return sp;
    }
    uint8_t* at = VM_Code(st) + st->currentPc;
    // A breakpoint taken out of the code after the loop fetched its word (by
    // the debugger's pass of the link run just before: cleared, a restart, the
    // debugger gone) is no longer there to stop at.
    uint32_t armed;
    memcpy(&armed, VM_Code(st) + pc, 4);
    bool holds = VM_IsBreakpointWord(armed);
    if (holds && g_VMBreakHooks.conditionsEnabled && g_VMBreakHooks.conditionsEnabled()) {
        for (int32_t i = 0; i < VM_BREAKPOINT_SLOTS; i++) {
            VMBreakpoint& b = g_VMBreakpoints[i];
            if (b.address != reinterpret_cast<uint32_t*>(at) || b.condition == nullptr) continue;
            if (g_VMBreakHooks.evaluate) {
                double v = 0.0;
                g_ErrorFlag = false;
                bool evaluated = g_VMBreakHooks.evaluate(b.condition, b.conditionSize, &v);
                holds = !evaluated || g_ErrorFlag || v > 0.5;
                g_ErrorFlag = false;
            }
            break;
        }
    }
    if (holds && g_VMBreakHooks.suspendProfiler) g_VMBreakHooks.suspendProfiler();
    if (fromDispatch) st->pc = st->currentPc;
    VM_ClearBreakpoints();
    if (holds && g_VMBreakHooks.waitWhilePaused) g_VMBreakHooks.waitWhilePaused();
    uint32_t w;
    memcpy(&w, VM_Code(st) + pc, 4);
    st->currentPc = pc;
    st->pc = pc + VM_WordLength(w);
    g_pVMCurrent = st;
    if (!holds && g_VMBreakHooks.passed) g_VMBreakHooks.passed(st);
    // Armed again also when the instruction raises: a try block that catches
    // it goes on, and its code's breakpoints must still stop.
    try {
        sp = VMOpcodeHandlerTable[VM_Slot(w)](w, sp, VM_Code(st) + pc + 4, st);
    } catch (...) {
        RearmBreakpoints();
        throw;
    }
    g_pVMCurrent = st;
    RearmBreakpoints();
    return sp;
}

}  // namespace

uint8_t* VM_Break(uint32_t word, uint8_t* sp, uint8_t* next, VMState* st, bool fromDispatch)
{
    int32_t sub = VM_Immediate(word);
    switch (sub) {
    case 0: return VMBreak_Breakpoint(word, sp, st, fromDispatch);
    case -1: {
        int32_t index = VM_ReadInt32(sp);
        if (index < 0) VM_Error(st, "Array index must be positive");
        else if (index >= VM_ARRAY_INDEX_LIMIT) VM_Error(st, "Array index must be < %d", VM_ARRAY_INDEX_LIMIT);
        return sp;
    }
    case -2: return VMBreak_PushAf(sp, st);
    case -3: return VMBreak_PopAf(sp, st);
    case -4: return VMBreak_PushAc(sp, st);
    case -5: {
        int64_t owner = VM_ReadInt32(sp);
        g_CurrentArrayOwner = reinterpret_cast<ZBObjectBase*>(static_cast<intptr_t>(owner));
        return sp + 4;
    }
    case -6: {
        ZBObjectBase* statics = VMBreak_Statics(st);
        RValue* marker = statics ? statics->LookupOwnSlot(VM_STATIC_MARKER) : nullptr;
        return VMBreak_PushInt(sp, marker != nullptr && KindOf(marker) != VALUE_UNSET ? 1 : 0);
    }
    case -7: {
        ZBObjectBase* statics = VMBreak_Statics(st);
        if (statics) {
            RValue* marker = statics->SlotById(VM_STATIC_MARKER);
            RValue_Release(marker);
            RValue_InitReal(marker, 1.0);
        }
        return sp;
    }
    case -8: g_VMSavedWrittenArray = g_LastWrittenArray; return sp;
    case -9:
        g_LastWrittenArray = g_VMSavedWrittenArray;
        g_VMSavedWrittenArray = nullptr;
        return sp;
    case -10: {
        const RValue v = VM_LoadValue(sp);
        bool nullish = KindOf(&v) == VALUE_UNDEFINED || (KindOf(&v) == VALUE_PTR && v.ptr == nullptr);
        return VMBreak_PushInt(sp, nullish ? 1 : 0);
    }
    case -11: {
        // The 4-byte inline operand (none without the operand flag).
        uint32_t operand = (word & VM_OPERAND_FLAG) && g_VMOperandSize[VM_Type1(word)] == 4
                               ? static_cast<uint32_t>(VM_ReadInt32(next))
                               : 0;
        RValue v;
        v.v64 = static_cast<int64_t>((static_cast<uint64_t>(0x1000000u + (operand >> 24)) << 32) |
                                     (operand & 0xFFFFFFu));
        v.flags = 0;
        v.kind = VALUE_REF;
        sp -= 16;
        VM_StoreValue(sp, v);
        return sp;
    }
    default: VM_Error(st, "Unhandled break instruction %08x", static_cast<uint32_t>(sub) & 0xFFFF); return sp;
    }
}

void VM_InitBreakpoints()
{
    VM_ResetBreakpoints();
    g_VMDebugInstructionCount = 0;
}
