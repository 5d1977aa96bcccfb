// The interpreter's entry, its dispatch loop, the stack block and its growth,
// the branch, push and return instructions and the interpreter's fatal error.
#include "core/VM_Exec.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Code_Entry.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/VM_Call.h"
#include "core/VM_Fast.h"
#include "core/VM_Handlers.h"
#include "core/VM_Refs.h"
#include "core/VM_Try.h"
#include "core/VM_Verify.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

uint32_t g_VMBranchCount = 0;
bool (*g_VMProcessMessagesHook)() = nullptr;
bool g_VMCheckingLoop = false;
void (*g_VMTraceHook)(VMState* state, uint32_t word) = nullptr;
uint32_t g_VMDebugInstructionCount = 0;

namespace {

inline void VMExec_CountBranch()
{
    if ((g_VMBranchCount++ & 0xFFF) == 0xFFF && g_VMProcessMessagesHook) g_VMProcessMessagesHook();
}

VM_HANDLER(VMExec_Branch)
{
    (void)next;
    VMExec_CountBranch();
    VM_Jump(word, state);
    return sp;
}

VM_HANDLER(VMExec_BranchTrue)
{
    (void)next;
    VMExec_CountBranch();
    int32_t v = VM_ReadInt32(sp);
    if (v != 0) VM_Jump(word, state);
    return sp + 4;
}

VM_HANDLER(VMExec_BranchFalse)
{
    (void)next;
    VMExec_CountBranch();
    int32_t v = VM_ReadInt32(sp);
    if (v == 0) VM_Jump(word, state);
    return sp + 4;
}

uint8_t* VMExec_LoopChecking(VMState* st, uint8_t* sp);

// The prepared-array loop, threaded: each instruction jumps straight to the
// next one's code with pc and the instruction number held in registers. An
// instruction that starts a group (VMGroup, chosen at preparation) jumps to
// the group's code, which runs the whole group as one step while its
// variable holds a number, else runs its first instruction alone; any other
// instruction jumps by its opcode byte (computed goto). Branches, constant
// pushes and the common forms of the other instructions run inline (a form's
// prepared handler is the table's, or the loop checks that it is); every
// other instruction calls its prepared handler with the state brought up to
// date, and the loop reloads what a handler may change (pc, the running
// buffer). Calls of bytecode scripts and their returns switch the running
// code here. Break instructions (opcode 0xFF) take the break handler. Once a
// debugger has armed breakpoints (patched break words into the code, which
// groups and records would step over) the run goes on in the checking loop.
// (Each dispatch keeps its own indirect jump: merged, they would predict worse.)
// (A call frame's fields are stored one by one: packed into vector registers
// first, as the vectorizer would have them, they take more instructions.)
// Instantiated twice: while the profiler samples (kProfiled), the loop's own
// calls take the handler, which enters the callee's node; otherwise they
// carry no test of it.
// (Started on a cache line: where it falls otherwise moves with every change
// to the code around it, and its dispatch then runs up to a seventh slower.)
template <bool kProfiled>
__attribute__((optimize("no-crossjumping", "no-gcse", "no-tree-slp-vectorize"), aligned(64))) uint8_t* VMExec_Loop(
    VMState* st, uint8_t* sp)
{
    static const void* ops[256];
    static bool opsReady = false;
    if (!opsReady) {
        for (const void*& op : ops) op = &&op_handler;
        ops[0x84] = &&op_push_immediate;
        ops[0xB6] = &&op_branch;
        ops[0xB7] = &&op_branch_true;
        ops[0xB8] = &&op_branch_false;
        ops[0xC0] = &&op_push;
        ops[0x45] = &&op_pop;
        ops[0x08] = ops[0x0C] = ops[0x0D] = &&op_arith;
        ops[0x15] = &&op_set;
        ops[0x07] = &&op_conv;
        ops[0x0E] = &&op_and;
        ops[0xFF] = &&op_break;
        opsReady = true;
    }
    static const void* const groupOps[VM_FUSED_KINDS] = {
        &&by_word,         &&op_compare_branch,    &&op_arith_group, &&op_arith_group,
        &&op_mask_group,   &&op_element_add_group, &&op_return_group, &&leave,
        &&op_call_record,  &&op_return_record,     &&op_arith_vv,    &&op_push_record};
    VM_Goto(st, st->pc);
    const uint8_t* code;
    const uint32_t* fused;
    const uint8_t* limit;  // the stack grows before passing this
    VMSlotCache slots;
    VMGroup* g;  // (a call site keeps the callee it found in its record)
    // The current call's frame (st->frame), held here: the groups read the
    // running code's arguments and locals through it, and a call's first
    // group need not wait for the frame pointer to come back from memory.
    VMCallFrame* frame;
    uint32_t kind;
    uint32_t pc, index;
    uint32_t word = 0;
    // The branch counter, held here between the calls out of the loop (which
    // may count branches themselves): each count would otherwise wait for
    // the one before it to reach memory.
    uint32_t branches;

// The code of buffer from byte offset at (instruction number number), with
// the cache of local slots emptied. Breakpoints are armed only while the loop
// is out (in a handler or a call): the rest of the run then goes on in the
// checking loop.
#define VMEXEC_RUN_BUFFER(buffer, at, number)                     \
    VMEXEC_SWITCH_BUFFER(buffer, at, number);                     \
    if (g_VMBreakpointsArmed) [[unlikely]] goto checking
// As VMEXEC_RUN_BUFFER for the fast loop's own calls and returns, which run
// nothing out of the loop (no breakpoint can have been armed since it last
// looked). The state's place in its code (pc, nextIndex) is left as it was:
// whatever leaves the loop sets it first.
#define VMEXEC_SWITCH_BUFFER(buffer, at, number)                  \
    code = (buffer)->m_code;                                      \
    fused = (buffer)->m_fused;                                    \
    slots.Clear();                                                \
    pc = static_cast<uint32_t>(at);                               \
    index = static_cast<uint32_t>(number)
// After anything out of the loop that may change them: the state's running
// code and place, the branch count and the stack block.
#define VMEXEC_RELOAD()                                      \
    branches = g_VMBranchCount;                              \
    frame = st->frame;                                       \
    VMEXEC_RUN_BUFFER(frame->buffer, st->pc, st->nextIndex); \
    limit = st->stackBlock + VM_STACK_MARGIN
// After a handler, which may end the code by setting pc alone.
#define VMEXEC_RELOAD_AFTER_HANDLER()                             \
    VMEXEC_RELOAD();                                              \
    if (pc >= static_cast<uint32_t>(VM_CodeSize(st))) goto leave
// Instructions that may push make sure of the stack's room first: by word,
// and the records that push (VMEXEC_ROOM).
#define VMEXEC_ROOM()                                     \
    do {                                                  \
        if (sp < limit) [[unlikely]] goto grow;           \
    } while (0)
// pc and the instruction number stay in step, also at the end of the code
// (the end's number leads to leave).
#define VMEXEC_NEXT()                                     \
    do {                                                  \
        kind = fused[index];                              \
        if (kind != 0) goto* groupOps[VM_GroupKind(kind)]; \
        VMEXEC_ROOM();                                    \
        memcpy(&word, code + pc, 4);                      \
        goto* ops[word >> 24];                            \
    } while (0)
// A branch target (checked at preparation to be an instruction or the end).
#define VMEXEC_GOTO(target)                                               \
    do {                                                                  \
        pc = static_cast<uint32_t>(target);                               \
        index = static_cast<uint32_t>(frame->buffer->m_indexMap[pc / 4]); \
    } while (0)
// A fast path's new stack pointer: the instruction of length bytes is done;
// null: the handler runs it.
#define VMEXEC_FAST(fastPath, length)            \
    do {                                         \
        uint8_t* fast = (fastPath);              \
        if (fast == nullptr) [[unlikely]] goto op_handler;    \
        sp = fast;                               \
        pc += (length);                          \
        index++;                                 \
        VMEXEC_NEXT();                           \
    } while (0)
// The group g of count instructions is done: on to the instruction after it,
// or to its branch's target. (The instruction number moves by the kind's
// constant count, so that the next dispatch does not wait for the record.)
#define VMEXEC_PAST_GROUP(count)  \
    do {                          \
        pc += g->length;          \
        index += (count);         \
    } while (0)
#define VMEXEC_GROUP_BRANCH()     \
    do {                          \
        branches++;               \
        pc = g->target;           \
        index = g->targetIndex;   \
    } while (0)
// The group's record.
#define VMEXEC_GROUP() g = VM_GroupRecord(fused, kind)
// Whether the next branch is the message pump's turn (every 4,096th, as
// VMExec_CountBranch counts them): that branch takes its handler.
#define VMEXEC_PUMP_TURN() (((branches + 1) & 0xFFF) == 0)
// A group whose fast path gives the new stack pointer (null: its first
// instruction alone).
#define VMEXEC_GROUP_STEP(fastPath, count)       \
    do {                                         \
        VMEXEC_GROUP();                          \
        uint8_t* fast = (fastPath);              \
        if (fast == nullptr) [[unlikely]] goto by_word; \
        sp = fast;                               \
        VMEXEC_PAST_GROUP(count);                \
        VMEXEC_NEXT();                           \
    } while (0)
// The state brought up to date for the handler of the word at pc.
#define VMEXEC_TO_HANDLER()                                       \
    g_VMBranchCount = branches;                                   \
    st->currentPc = static_cast<int32_t>(pc);                     \
    st->pc = static_cast<int32_t>(pc) + VM_WordLength(word);      \
    st->nextIndex = static_cast<int32_t>(index) + 1;              \
    st->sp = sp
// A return inside a call with the 16-byte value at value (outside the
// callee's frame, which stays whole above the new stack): the caller goes on
// with the value on top (copied in the halves it was stored in). Only the
// return's work (VM_LeaveCallWork) leaves the loop: the branch count goes out
// for it alone.
#define VMEXEC_RETURN(value)                                              \
    do {                                                                  \
        const VMCallFrame* f = frame;                                     \
        if (f->marker != VM_FRAME_MARKER) VM_CorruptFrame();              \
        if (f->work) [[unlikely]]                                         \
            g_VMBranchCount = branches;                                   \
        sp = VM_PopCall(st, f) - 16;                                      \
        frame = f->previous;                                              \
        VM_CopyElement(sp, value);                                        \
        VMEXEC_SWITCH_BUFFER(frame->buffer, f->returnPc, f->returnIndex); \
        VMEXEC_NEXT();                                                    \
    } while (0)

    VMEXEC_RELOAD_AFTER_HANDLER();
    VMEXEC_NEXT();

by_word : {
    VMEXEC_ROOM();
    memcpy(&word, code + pc, 4);
    goto* ops[word >> 24];
}
op_handler : {
    VMEXEC_TO_HANDLER();
    sp = frame->buffer->m_handlers[index](word, sp, const_cast<uint8_t*>(code) + pc + 4, st);
    VMEXEC_RELOAD_AFTER_HANDLER();
    VMEXEC_NEXT();
}
op_break : {
    // A break instruction, or a breakpoint a debugger patched in after the
    // preparation: the break handler (which runs a patched word's saved
    // instruction), not the instruction's prepared handler.
    VMEXEC_TO_HANDLER();
    sp = VMOpcodeHandlerTable[VM_Slot(word)](word, sp, const_cast<uint8_t*>(code) + pc + 4, st);
    VMEXEC_RELOAD_AFTER_HANDLER();
    VMEXEC_NEXT();
}
op_push_immediate : {
    int32_t v = VM_Immediate(word);
    sp -= 4;
    memcpy(sp, &v, 4);
    pc += 4;
    index++;
    VMEXEC_NEXT();
}
op_push : {
    // Constants copy their operand; locals and arguments take the fast path;
    // the rest take the handler.
    uint32_t type = VM_Type1(word);
    if (type == VMT_VAR) goto op_push_var;
    if (type == VMT_DOUBLE || type == VMT_LONG) {
        sp -= 8;
        memcpy(sp, code + pc + 4, 8);
        pc += 12;
    } else if (type == VMT_INT || type == VMT_BOOL || type == VMT_FLOAT) {
        sp -= 4;
        memcpy(sp, code + pc + 4, 4);
        pc += 8;
    } else {
        goto op_handler;
    }
    index++;
    VMEXEC_NEXT();
}
op_compare_branch : {
    // push.v x; push c; set.k; bt/bf. The pump's turn runs on single steps.
    VMEXEC_GROUP();
    RValue* x = VM_GroupVariable(g, frame->locals, VM_FrameArguments(frame), frame->argCount, &slots);
    if (x == nullptr || VMEXEC_PUMP_TURN()) [[unlikely]] goto by_word;
    branches++;
    if (VM_GroupBranchTaken(g, x->val)) {
        pc = g->target;
        index = g->targetIndex;
    } else {
        VMEXEC_PAST_GROUP(4);
    }
    VMEXEC_NEXT();
}
op_arith_group : {
    // push.v x; push c; add/sub/mul: the number value x op c, pushed, or for
    // VM_FUSED_UPDATE stored back by the pop.v x that follows (x a local).
    // (Only the push needs the stack's room; single steps make sure of it.)
    VMEXEC_GROUP();
    RValue* x = VM_GroupVariable(g, frame->locals, VM_FrameArguments(frame), frame->argCount, &slots);
    if (x == nullptr) [[unlikely]] goto by_word;
    double r = VM_GroupArith(g->op, x->val, g->constant);
    if (VM_GroupKind(kind) == VM_FUSED_UPDATE) {
        x->val = r;
        // A loop's closing b runs here too (not on the pump's turn).
        if (g->target >= 0 && !VMEXEC_PUMP_TURN()) VMEXEC_GROUP_BRANCH();
        else VMEXEC_PAST_GROUP(4);
        VMEXEC_NEXT();
    }
    VMEXEC_ROOM();
    sp = VM_PushNumberValue(sp, r);
    VMEXEC_PAST_GROUP(3);
    // The value is often a call's last argument: the call follows at once.
    kind = fused[index];
    if (VM_GroupKind(kind) == VM_FUSED_CALL) goto op_call_record;
    VMEXEC_NEXT();
}
op_mask_group : {
    VMEXEC_ROOM();
    VMEXEC_GROUP_STEP(VM_GroupMask(g, sp, frame->locals, VM_FrameArguments(frame), frame->argCount, &slots), 4);
}
op_element_add_group : {
    VMEXEC_GROUP_STEP(VM_GroupElementAdd(g, sp, frame->locals, VM_FrameArguments(frame), frame->argCount, &slots), 3);
}
op_return_group : {
    // push.v x; ret.v inside a call: x back to the caller.
    VMEXEC_GROUP();
    RValue* x = st->callDepth > 0
                    ? VM_GroupVariable(g, frame->locals, VM_FrameArguments(frame), frame->argCount, &slots)
                    : nullptr;
    if (x == nullptr) [[unlikely]] goto by_word;
    uint8_t value[16];  // x, a number: no reference to take
    VM_CopyPlainValue(value, x);
    VMEXEC_RETURN(value);
}
op_push_record : {
    VMEXEC_ROOM();
    VMEXEC_GROUP_STEP(VM_GroupPush(g, sp, frame->locals, VM_FrameArguments(frame), frame->argCount, &slots), 1);
}
op_push_var : {
    {
        uint8_t* fast =
            VM_PushFast(word, sp, code + pc + 4, frame->locals, VM_FrameArguments(frame), frame->argCount, &slots);
        if (fast == nullptr)
            fast = VM_PushArgumentElementFast(word, sp, code + pc + 4, VM_FrameArguments(frame), frame->argCount);
        if (fast == nullptr) [[unlikely]] goto op_handler;
        sp = fast;
        pc += 8;
    }
    index++;
    VMEXEC_NEXT();
}
op_pop : {
    VMEXEC_FAST(VM_PopFast(word, sp, code + pc + 4, frame->locals, &slots), 8);
}
op_arith : {
    uint32_t opcode = word >> 24;
    VMEXEC_FAST(VM_Mode(word) == 0 ? VM_ArithFast(word, sp, opcode == 0x0C ? 0 : opcode == 0x0D ? 1 : 2) : nullptr, 4);
}
op_set : {
    VMEXEC_FAST(VM_CompareFast(word, sp), 4);
}
op_conv : {
    // A variable holding a number to an int32 (typed): truncated.
    // (Elements of 4 bytes leave the stack only 4-byte aligned.)
    uint32_t valueKind;
    memcpy(&valueKind, sp + 12, 4);
    if ((word & 0x00FF0F00u) != ((VMT_INT << 20) | (VMT_VAR << 16)) || (valueKind & KIND_MASK) != VALUE_NUMBER)
        [[unlikely]] goto op_handler;
    double d;
    memcpy(&d, sp, 8);
    int32_t i = VM_Trunc32(d);
    sp += 12;
    memcpy(sp, &i, 4);
    pc += 4;
    index++;
    VMEXEC_NEXT();
}
op_and : {
    // Two int32 (typed): an int32.
    if ((word & 0x00FF0F00u) != ((VMT_INT << 20) | (VMT_INT << 16))) [[unlikely]] goto op_handler;
    int32_t r = VM_ReadInt32(sp) & VM_ReadInt32(sp + 4);
    sp += 4;
    memcpy(sp, &r, 4);
    pc += 4;
    index++;
    VMEXEC_NEXT();
}
op_call_record : {
    // call.i of a script with bytecode, given at least its declared arguments:
    // the callee runs on in this loop (as VM_CallScript would have it run).
    VMEXEC_GROUP();
    if (kProfiled || g_VMTraceCalls) [[unlikely]] goto by_word_handler;
    CCode* callee = VM_CallSiteCode(g);
    auto* buffer = callee ? static_cast<VMBuffer*>(callee->m_vmBuffer) : nullptr;
    // (Arguments off the 8-byte boundary take the handler, which moves them.)
    if (buffer == nullptr || buffer->m_entryChecked != buffer->m_entryOffset ||  // (checked: prepared)
        buffer->m_argCount > g->operand || sp - static_cast<ptrdiff_t>(sizeof(VMCallFrame)) < limit ||
        (reinterpret_cast<uintptr_t>(sp) & 7) != 0) [[unlikely]]
        goto by_word_handler;  // (the handler checks the entry first)
    frame = VM_PushCall(st, static_cast<int32_t>(pc) + 8, static_cast<int32_t>(index) + 1, callee, buffer, g->operand,
                        sp, 0, nullptr, nullptr, frame);
    sp = reinterpret_cast<uint8_t*>(frame);
    VMEXEC_SWITCH_BUFFER(buffer, buffer->m_entryOffset, buffer->m_entryIndex);
    VMEXEC_NEXT();
}
by_word_handler : {
    VMEXEC_ROOM();
    memcpy(&word, code + pc, 4);
    goto op_handler;
}
op_return_record : {
    // ret.v inside a call: back to the caller with the value.
    if (st->callDepth <= 0) [[unlikely]] goto by_word_handler;
    const uint8_t* value = sp;  // below the callee's frame: the return leaves it alone
    VMEXEC_RETURN(value);
}
op_arith_vv : {
    // add, sub or mul of two variables holding numbers: a number value.
    VMEXEC_GROUP();
    uint32_t leftKind, rightKind;
    memcpy(&rightKind, sp + 12, 4);
    memcpy(&leftKind, sp + 28, 4);
    if ((leftKind | rightKind) != VALUE_NUMBER) [[unlikely]] goto by_word;
    double x, y;
    memcpy(&y, sp, 8);
    memcpy(&x, sp + 16, 8);
    sp = VM_PushNumberValue(sp + 32, VM_GroupArith(g->op, x, y));
    pc += 4;
    index++;
    // Often the value returned: the return follows at once.
    kind = fused[index];
    if (VM_GroupKind(kind) == VM_FUSED_RET) goto op_return_record;
    VMEXEC_NEXT();
}
op_branch : {
    if (VMEXEC_PUMP_TURN()) [[unlikely]] goto op_handler;
    branches++;
    VMEXEC_GOTO(VM_BranchTarget(static_cast<int32_t>(pc), word));
    VMEXEC_NEXT();
}
op_branch_true : {
    if (VMEXEC_PUMP_TURN()) [[unlikely]] goto op_handler;
    branches++;
    int32_t v = VM_ReadInt32(sp);
    sp += 4;
    if (v != 0) VMEXEC_GOTO(VM_BranchTarget(static_cast<int32_t>(pc), word));
    else {
        pc += 4;
        index++;
    }
    VMEXEC_NEXT();
}
op_branch_false : {
    if (VMEXEC_PUMP_TURN()) [[unlikely]] goto op_handler;
    branches++;
    int32_t v = VM_ReadInt32(sp);
    sp += 4;
    if (v == 0) VMEXEC_GOTO(VM_BranchTarget(static_cast<int32_t>(pc), word));
    else {
        pc += 4;
        index++;
    }
    VMEXEC_NEXT();
}
grow : {
    g_VMBranchCount = branches;
    st->pc = static_cast<int32_t>(pc);
    st->nextIndex = static_cast<int32_t>(index);
    st->currentPc = static_cast<int32_t>(pc);
    st->sp = sp;
    sp = VM_GrowStack(sp, st);
    VMEXEC_RELOAD_AFTER_HANDLER();
    kind = fused[index];
    if (kind != 0) goto* groupOps[VM_GroupKind(kind)];
    goto by_word;
}
checking : {
    return VMExec_LoopChecking(st, sp);
}
leave : {
    g_VMBranchCount = branches;
    st->pc = static_cast<int32_t>(pc);
    st->nextIndex = static_cast<int32_t>(index);
    if (st->callDepth <= 0) return sp;
    sp = VM_EndOfCall(sp, st);
    VMEXEC_RELOAD();
    VMEXEC_NEXT();
}
#undef VMEXEC_RELOAD
#undef VMEXEC_RUN_BUFFER
#undef VMEXEC_SWITCH_BUFFER
#undef VMEXEC_RELOAD_AFTER_HANDLER
#undef VMEXEC_NEXT
#undef VMEXEC_ROOM
#undef VMEXEC_GOTO
#undef VMEXEC_FAST
#undef VMEXEC_PAST_GROUP
#undef VMEXEC_GROUP_BRANCH
#undef VMEXEC_GROUP
#undef VMEXEC_GROUP_STEP
#undef VMEXEC_PUMP_TURN
#undef VMEXEC_TO_HANDLER
#undef VMEXEC_RETURN
}

// Whether the stack at sp holds what the verifier proved for the instruction
// at pc: as many bytes above the frame (at least as many under a with
// record, whose size varies).
bool VMExec_StackHolds(const VMState* st, const uint8_t* sp, int32_t pc)
{
    const VMVerify* v = st->frame->buffer->m_verify;
    if (v == nullptr) return true;
    const int32_t n = st->frame->buffer->m_indexMap[pc / 4];
    const int32_t shape = n >= 0 ? v->checks[static_cast<size_t>(n)].entry : -1;
    if (shape < 0) return false;
    const VMLayoutNode& node = v->nodes[static_cast<size_t>(shape)];
    const ptrdiff_t depth = reinterpret_cast<const uint8_t*>(st->frame) - sp;
    return node.withRecord ? depth >= node.bytes : depth == node.bytes;
}

// The checking loop: dispatch by the word's slot, so patched break words
// run, and each instruction's stack tested against what the verifier proved
// before its handler takes anything.
uint8_t* VMExec_LoopChecking(VMState* st, uint8_t* sp)
{
    for (;;) {
        while (st->pc < VM_CodeSize(st)) {
            int32_t pc = st->pc;
            st->currentPc = pc;
            st->sp = sp;
            if (sp - st->stackBlock < VM_STACK_MARGIN) {
                sp = VM_GrowStack(sp, st);
                if (st->pc >= VM_CodeSize(st)) continue;  // past the limit: the error ended the run
                st->sp = sp;
            }
            uint32_t word;
            memcpy(&word, VM_Code(st) + pc, 4);
            st->pc = pc + VM_WordLength(word);
            if (!VMExec_StackHolds(st, sp, pc)) [[unlikely]] {
                // Nothing of this frame is released: its stack is not what was proved.
                st->unwinding = true;
                st->unwindSp = sp;
                st->unwindNode = -1;
                const char* name = VM_RunningName(st);
                VM_Error(st, "Stack check failed at offset %d in %s", pc, name ? name : "<unknown>");
                continue;
            }
            if (g_VMTraceHook) g_VMTraceHook(st, word);
            g_VMDebugInstructionCount++;
            sp = VMOpcodeHandlerTable[VM_Slot(word)](word, sp, VM_Code(st) + pc + 4, st);
        }
        if (st->callDepth <= 0) return sp;
        sp = VM_EndOfCall(sp, st);
    }
}

}  // namespace

VMHandler VMOpcodeHandlerTable[32] = {
    Push,              DoPushLocal,        DoPushGlobal,       DoPushBuiltin,      DoPushImmediate,
    Pop,               DoDup,              DoConv,             DoMul,              DoDiv,
    DoRem,             DoMod,              DoAdd,              DoSub,              DoAnd,
    DoOr,              DoXor,              DoNeg,              DoNot,              DoShl,
    DoShr,             DoSet,              VMExec_Branch,      VMExec_BranchTrue,  VMExec_BranchFalse,
    DoCall,            DoPushEnv,          DoPopEnv,           VM_Return,          VM_Return,
    DoPopNull,         DoPopNull,
};

namespace {

static_assert(VM_STACK_LIMIT <= 2 * 1024 * 1024, "the verifier refuses stacks deeper than the limit");

// The end of a run at depth 0: the value on top, when it is a whole value,
// goes to the result (when one is asked for); everything else the stack
// holds is released by its verified shape. (A run an error ended has
// released its stack already.)
void VMExec_Finish(VMState* st, uint8_t* sp, RValue* result)
{
    const VMVerify* v = st->frame->buffer ? st->frame->buffer->m_verify : nullptr;
    if (st->abandoned || v == nullptr) return;
    const int32_t n = st->returned ? VM_IndexAt(st, st->currentPc) : VM_IndexAt(st, VM_CodeSize(st));
    const int32_t shape = n >= 0 ? v->checks[static_cast<size_t>(n)].entry : -1;
    if (shape < 0) return;
    if (shape > 0 && v->nodes[static_cast<size_t>(shape)].kind == VMK_VALUE && result) {
        if (sp + 16 > st->base) return;
        memcpy(static_cast<void*>(result), sp, 16);
        VMVerify_Release(v, v->nodes[static_cast<size_t>(shape)].parent, sp + 16, st->base);
        return;
    }
    VMVerify_Release(v, shape, sp, st->base);
}

// The run's arguments back to the caller: the given ones over its array
// (writes to an argument release the caller's value they replace, so the
// caller must get what the run left, also when an exception leaves it), and
// the ones the run filled in released.
void VMExec_ReturnArguments(VMState* st, int32_t argc, RValue* args, int32_t n)
{
    if (argc > 0) memcpy(static_cast<void*>(args), VM_Arguments(st), static_cast<size_t>(argc) * 16);
    for (int32_t i = argc > 0 ? argc : 0; i < n; i++) RValue_Release(&VM_Arguments(st)[i]);
}

bool VMExec_Run(VMBuffer* buffer, CCode* codeEntry, const char* name, CInstance* self, CInstance* other,
                RValue* result, int32_t argc, RValue* args, const VMMethodCall& call)
{
    if (g_VMTraceCalls) ErrorConsole_Output("script = %s\n", name ? name : "<unknown>");
    if (!VM_MachineStackRoom(name)) return false;
    if (buffer == nullptr || !buffer->Prepare()) return false;
    if (!VMBuffer_EntryValid(buffer)) {
        ErrorConsole_Output("VMBuffer: %s starts at offset %d, not an instruction\n", name ? name : "<unknown>",
                            buffer->m_entryOffset);
        return false;
    }
    if (!VMBuffer_CheckEntry(buffer)) return false;  // refused by the verifier (it said why)
    int32_t n = argc > buffer->m_argCount ? argc : buffer->m_argCount;
    if (n < 0) n = 0;
    // The arguments are copied into the run's first stack block.
    if (!VM_ArgumentsFit(n, name)) return false;
    VMState st;
    st.stackSize = VM_FirstBlockSize(n);
    st.stackBlock = static_cast<uint8_t*>(
        MemoryManager::Alloc(static_cast<uint64_t>(st.stackSize), "VM_Exec", __LINE__, false));
    st.stackTop = st.stackBlock + st.stackSize;
    // Arguments at the top of the block below a free 16-byte gap; the given ones
    // are copied bit for bit (no new references), the rest are undefined.
    uint8_t* top = st.stackBlock + st.stackSize - 16;
    auto* area = reinterpret_cast<RValue*>(top - static_cast<ptrdiff_t>(n) * 16);
    if (argc > 0) memcpy(area, args, static_cast<size_t>(argc) * 16);
    for (int32_t i = argc < 0 ? 0 : argc; i < n; i++) RValue_InitUndefined(&area[i]);
    st.base = VM_WriteBaseFrame(reinterpret_cast<uint8_t*>(area), &st, n);
    st.frame->self = self;
    st.frame->other = other;
    st.name = name;
    VM_RunBufferAt(&st, buffer, buffer->m_entryOffset, buffer->m_entryIndex);
    st.outer = g_pVMCurrent;
    if (st.outer) st.outer->inner = &st;
    g_pVMCurrent = &st;
    StackTrace_Push(&st.traceNode, name, VM_TRACE_INTERPRETED);

    struct Unlink {
        VMState* st;
        ~Unlink()
        {
            if (st->outer) st->outer->inner = nullptr;
            g_pVMCurrent = st->outer;
            StackTrace_Pop(&st->traceNode);
            VM_ForgetElementRefs(st);
            if (st->outer == nullptr) VM_ForgetWrittenArrays();
            MemoryManager::Free(st->stackBlock);
        }
    } unlink{&st};
    // Locals: the buffer's local count in a struct of class "Locals", freed after the run.
    // Made on first use, or at once over the captured outer scope; none for
    // code marked to run without. A method call's locals that the code keeps
    // are left to the collector, supplied ones to their owner (VMMethodCall).
    st.frame->localsSupplied = 0;
    ZBObjectBase* outer = call.outer;
    const bool keep = call.keepLocals;
    st.argumentsObject = call.argumentsObject;
    st.outerArguments = call.outerArguments;
    if (buffer->m_flags & VM_CODE_NO_LOCALS) {
        st.frame->localsSupplied = 1;
    } else if (outer || keep) {
        if (keep && call.locals) {
            st.frame->locals = call.locals;
        } else {
            st.frame->locals = Locals_Create(buffer->m_localCount);
            if (outer) {
                st.frame->locals->m_prototype = outer;
                GC_WriteBarrier(st.frame->locals, outer);
            }
        }
        if (keep) st.frame->localsSupplied = 1;
    }
    struct FreeLocals {
        VMState* st;
        ~FreeLocals()
        {
            // Calls an error left open release their locals and arguments.
            while (st->callDepth > 0) VM_PopFrame(st->base, st);
            if (st->frame) VM_FreeTryRecords(st->frame);
            VM_FreeLocals(st);
        }
    } freeLocals{&st};
    st.frame->codeEntry = codeEntry;
    uint8_t* sp = st.base;
    for (;;) {
        try {
            if (g_VMCheckingLoop || g_VMTraceHook) sp = VMExec_LoopChecking(&st, sp);
            else sp = g_ProfilerSampling ? VMExec_Loop<true>(&st, sp) : VMExec_Loop<false>(&st, sp);
            break;
        } catch (const ZBTXSException& e) {
            // A script exception from a handler: resume at this run's catch,
            // or let it travel on to an outer run or to native code, with
            // what this run's stack holds released.
            g_pVMCurrent = &st;
            if (VM_HasCatch() && VM_CatchException(&st, &e.m_value, &sp)) continue;
            VM_AbandonRun(&st);
            VMExec_ReturnArguments(&st, argc, args, n);
            throw;
        }
    }
    VMExec_Finish(&st, sp, result);
    VMExec_ReturnArguments(&st, argc, args, n);
    return true;
}

}  // namespace

bool VM_ExecuteBuffer(VMBuffer* buffer, const char* name, CInstance* self, CInstance* other, RValue* result,
                      int32_t argc, RValue* args)
{
    return VMExec_Run(buffer, nullptr, name, self, other, result, argc, args, VMMethodCall{});
}

bool VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* args)
{
    if (code == nullptr || code->m_vmBuffer == nullptr) return false;
    return VMExec_Run(static_cast<VMBuffer*>(code->m_vmBuffer), code, code->m_name, self, other, result, argc, args,
                      VMMethodCall{});
}

bool VM_ExecuteMethod(CCode* code, CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* args,
                      const VMMethodCall& call)
{
    if (code == nullptr || code->m_vmBuffer == nullptr) return false;
    return VMExec_Run(static_cast<VMBuffer*>(code->m_vmBuffer), code, code->m_name, self, other, result, argc, args,
                      call);
}

bool VM_ExecuteBufferIn(VMBuffer* buffer, const char* name, CInstance* self, CInstance* other, RValue* result,
                        ZBObjectBase* locals)
{
    VMMethodCall call;
    call.keepLocals = locals != nullptr;
    call.locals = locals;
    call.outerArguments = true;
    return VMExec_Run(buffer, nullptr, name, self, other, result, 0, nullptr, call);
}

namespace {

void* VMExec_NewEntryBuffer(int32_t index, const char** name) { return VM_NewEntryBuffer(index, name); }

}  // namespace

constinit const CodeInterpreter g_CodeInterpreter = {VMExec_NewEntryBuffer, VM_DeleteBuffer, VM_ExecuteCode};
