// Code buffers: validation and preparation for dispatch, shared between the
// buffers over one code block.
#include "core/VM_Buffer.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/VM_Breakpoints.h"
#include "core/VM_Handlers.h"
#include "core/VM_Verify.h"
#include "core/Variable_BuiltIn.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

// Validates bytecode blocks and turns them into the arrays the interpreter dispatches from: a
// handler per instruction, a map from code word to instruction number, and records for instruction
// groups that run as one step. Prepare checks the words first, then the branch targets, then
// builds the arrays and registers them under the code's address. Buffers over the same address and
// size share them by a holder count, which Release lowers. VMBuffer_VerifyEntry comes after
// Prepare, because it reads the prepared arrays, and records its result per entry offset.
const int32_t g_VMOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
// Indexed by type like the operand sizes, but for the value on the evaluation stack. Entry 5 is 4
// bytes as an operand and 16 on the stack. A size of 0 means there is nothing to pop, which
// VM_Return relies on.
const int32_t g_VMStackSize[16] = {8, 4, 4, 8, 4, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
VMIndexLimits g_VMIndexLimits;

namespace {

struct VMOpcodeInfo {
    uint8_t opcode;
    const char* name;
};

// Serves both as the list of accepted opcodes and as the source of their names: code using an
// opcode without a row here is refused by Prepare.
const VMOpcodeInfo kVMOpcodes[] = {
    {0x05, "popv"},    {0x45, "pop"},    {0x07, "conv"}, {0x08, "mul"},     {0x09, "div"},    {0x0A, "rem"},
    {0x0B, "mod"},     {0x0C, "add"},    {0x0D, "sub"},  {0x0E, "and"},     {0x0F, "or"},     {0x10, "xor"},
    {0x11, "neg"},     {0x12, "not"},    {0x13, "shl"},  {0x14, "shr"},     {0x15, "set"},    {0x80, "pushv"},
    {0xC0, "push"},    {0xC1, "push.l"}, {0xC2, "push.g"}, {0xC3, "push.b"}, {0x84, "push.i"}, {0x86, "dup"},
    {0x99, "call"},    {0xD9, "call"},   {0x9C, "ret"},  {0x9D, "exit"},    {0x9E, "popz"},   {0xB6, "b"},
    {0xB7, "bt"},      {0xB8, "bf"},     {0xBA, "pushenv"}, {0xBB, "popenv"}, {0xFF, "break"},
};

// Prepared arrays of one code block and the number of buffers holding them.
struct VMShared {
    VMHandler* handlers;
    // Has one entry per code word plus one for the end; a word that starts no instruction holds
    // -1.
    int32_t* indexMap;
    uint32_t* fused;  // inside the handlers' block, and so are the groups
    VMGroup* groups;
    VMVerify* verify;
    // The code size the arrays were built for; a buffer of another size over the same address must
    // not adopt them.
    int32_t size;
    int32_t holders;
};

// The key is the code's address, not its contents, so an entry must be gone before that memory is
// freed and reused.
std::unordered_map<const uint8_t*, VMShared>& VMBuffer_Registry()
{
    static std::unordered_map<const uint8_t*, VMShared> registry;
    return registry;
}

bool VMBuffer_TypeKnown(uint32_t type) { return type <= VMT_UNDEFINED || type == VMT_ERROR; }

// The word at pc as the code holds it without breakpoints (an armed
// breakpoint's saved word in place of its break word).
uint32_t VMBuffer_Word(const uint8_t* code, int32_t pc) { return VM_CodeWord(code + pc); }

// The id comes from bytecode, so it is range-checked before it indexes the table.
bool VMBuffer_IsTryHook(int32_t id)
{
    return id >= 0 && id < g_BuiltinFunctionCount && g_BuiltinFunctions[id].fn == F_TryHook;
}

bool VMBuffer_Refuse(const char* what, int32_t pc)
{
    ErrorConsole_Output("VMBuffer: bad bytecode at offset %d: %s\n", pc, what);
    return false;
}

// Walks the code once: every word known and complete. Counts the instructions.
bool VMBuffer_CheckWords(const uint8_t* code, int32_t size, int32_t* count)
{
    // Code is made of 4-byte words, so other sizes are refused. An empty block passes, even with a
    // null pointer.
    if (size < 0 || (size & 3) != 0 || (size > 0 && code == nullptr)) return VMBuffer_Refuse("size", 0);
    int32_t n = 0;
    for (int32_t pc = 0; pc < size;) {
        uint32_t w = VMBuffer_Word(code, pc);
        // Armed breakpoints already read as their saved word here, so a break word that remains
        // has no instruction behind it.
        if (VM_IsBreakpointWord(w)) return VMBuffer_Refuse("break word without a breakpoint", pc);
        if (!VM_OpcodeKnown(VM_Opcode(w))) return VMBuffer_Refuse("unknown opcode", pc);
        // In a branch the bits that otherwise hold the types belong to the offset, so they are not
        // checked as types.
        bool branch = VM_IsBranchForm(w);
        if (!branch && (!VMBuffer_TypeKnown(VM_Type1(w)) || !VMBuffer_TypeKnown(VM_Type2(w))))
            return VMBuffer_Refuse("unknown type", pc);
        int32_t len = VM_WordLength(w);
        // Compared with the bytes left rather than by adding to pc, which cannot overflow. With
        // size 8 and pc 4, an 8-byte instruction is refused because only 4 bytes remain.
        if (len > size - pc) return VMBuffer_Refuse("operand past the end", pc);
        if (!branch && (w & VM_OPERAND_FLAG) && VM_Type1(w) == VMT_STRING && g_VMIndexLimits.strings > 0) {
            int32_t index = static_cast<int32_t>(VMBuffer_Word(code, pc + 4));
            if (index < 0 || index >= g_VMIndexLimits.strings) return VMBuffer_Refuse("string index", pc);
        }
        pc += len;
        n++;
    }
    *count = n;
    return true;
}

// Branch and environment offsets must land on an instruction start (or the end).
bool VMBuffer_CheckTargets(const uint8_t* code, int32_t size, const int32_t* indexMap)
{
    // A separate pass after the map is complete, since a forward branch names an instruction whose
    // number is not known while the map is being filled.
    for (int32_t pc = 0; pc < size;) {
        uint32_t w = VMBuffer_Word(code, pc);
        bool branch = VM_IsBranchForm(w);
        // popenv's early form (type byte 0xF0) does not jump.
        if (branch && VM_Opcode(w) == 0xBB && ((w >> 16) & 0xFF) == 0xF0) {
            pc += 4;
        } else if (branch) {
            // The low 23 bits are a signed count of words: the left shift drops the upper nine
            // bits and the right shift extends the sign. Low bits of 0x7FFFFF give -1, so the
            // target is pc - 4. The sum is 64-bit so that it cannot wrap before the range test.
            int64_t target = pc + static_cast<int64_t>(static_cast<int32_t>(w << 9) >> 9) * 4;
            // The end is tested apart from the map lookup; a -1 in the map means the target falls
            // on an operand word.
            if (target < 0 || target > size || (target < size && indexMap[target / 4] < 0))
                return VMBuffer_Refuse("branch target", pc);
            pc += 4;
        } else {
            pc += VM_InstructionLength(w);
        }
    }
    return true;
}

// Picks the handler once, at preparation, so that common forms skip the type and id tests of the
// general handler. The operand counts only when the word's operand flag is set; otherwise it is
// just the following word.
VMHandler VMBuffer_HandlerFor(uint32_t w, uint32_t operand)
{
    uint32_t slot = VM_Slot(w);
    bool branch = (w & VM_BRANCH_FLAG) != 0;
    if (slot == 7 && !branch && VM_Mode(w) == 0 && ((w >> 16) & 0xFF) == 0x52) return VM_ConvIntToValue;
    if (slot == 25 && !branch && VM_Type1(w) == VMT_INT && (w & VM_OPERAND_FLAG)) {
        int32_t id = static_cast<int32_t>(operand);
        if (id >= 0 && id < FUNCTION_ID_SCRIPT_BASE) return VM_CallBuiltinById;
        // Scripts up to the extension functions, less the call by number.
        if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE - 1) return VM_CallScriptById;
    }
    // Calls to extension functions, and the call whose script number is on the stack, stay with
    // the slot's general handler.
    return VMOpcodeHandlerTable[slot];
}

// A push.v of a plain local (scope -7) or argument (scope -15) reference.
bool VMBuffer_PlainVarPush(uint32_t w, uint32_t ref)
{
    // The top four bits of the reference must be exactly 0xA; an argument's element, for instance,
    // carries 0x2 and is matched separately.
    if (VM_Opcode(w) != 0xC0 || VM_Type1(w) != VMT_VAR || (ref & 0xF0000000u) != 0xA0000000u) return false;
    int32_t scope = VM_Immediate(w);
    return (scope == -7 && static_cast<int32_t>(ref & 0x7FFFFFFu) >= 100000) || scope == -15;
}

// The variable of a push.v word w with its reference: a local's id, or an
// argument's number ("argumentN").
void VMBuffer_ReadVariable(uint32_t w, uint32_t ref, VMGroup* g)
{
    g->argument = VM_Immediate(w) == -15;
    // Argument references count from BuiltinGlobalsStart + 2, so an id of BuiltinGlobalsStart + 5
    // becomes argument 3.
    g->variable = static_cast<int32_t>(ref & 0x7FFFFFFu) - (g->argument ? BuiltinGlobalsStart + 2 : 0);
}

// The group of instructions that starts at pc (VMFused) with its operands in
// g, from whole words inside the code only (the branch targets are checked).
uint8_t VMBuffer_GroupAt(const uint8_t* code, int32_t size, int32_t pc, const int32_t* indexMap, VMGroup* g)
{
    // Fails when the word or its operand would pass the end, so looking ahead near the end of the
    // code simply finds no group.
    auto word = [&](int32_t at, uint32_t* w) {
        if (at < 0 || at + 4 > size) return false;
        *w = VMBuffer_Word(code, at);
        return VM_WordLength(*w) <= size - at;
    };
    auto done = [&](uint8_t kind, int32_t end) {
        g->length = static_cast<uint8_t>(end - pc);
        return kind;
    };
    auto target = [&](int32_t at, uint32_t w) {
        // Both the byte offset and the instruction number are kept, so a taken branch needs no map
        // lookup. CheckTargets has to run first, or the map index could be out of range.
        g->target = VM_BranchTarget(at, w);
        g->targetIndex = indexMap[g->target / 4];  // the end's number for the end
    };
    *g = VMGroup{};
    uint32_t w0, ref, w1, w2, w3, ref3;
    if (!word(pc, &w0) || VM_IsBranchForm(w0) || !word(pc + 4, &ref)) return 0;
    // Filled in before the form is known; the caller may use g only when the returned kind is not
    // 0.
    VMBuffer_ReadVariable(w0, ref, g);
    int32_t at = pc + 8;
    // Matches push.v of the element, add.v.v and pop.v.v into a local: 8 + 4 + 8 = 20 bytes. The
    // mask 0x40FF0F00 compares both types and requires bit 30 and bits 8 to 11 to be clear in a
    // single test.
    if (VM_Opcode(w0) == 0xC0 && VM_Type1(w0) == VMT_VAR && VM_Immediate(w0) == -15 &&
        (ref & 0xF0000000u) == 0x20000000u) {
        // An argument's element: added to the value below and stored into a local.
        if (!word(at, &w1) || VM_IsBranchForm(w1) || VM_Opcode(w1) != 0x0C ||
            (w1 & 0x40FF0F00u) != ((VMT_VAR << 20) | (VMT_VAR << 16)) || !word(at + 4, &w2) ||
            VM_IsBranchForm(w2) || !word(at + 8, &ref3))
            return 0;
        if (VM_Opcode(w2) != 0x45 || VM_Type1(w2) != VMT_VAR || VM_Type2(w2) != VMT_VAR || VM_Immediate(w2) != -7 ||
            (ref3 & 0xF0000000u) != 0xA0000000u || static_cast<int32_t>(ref3 & 0x7FFFFFFu) < 100000)
            return 0;
        // The destination local; g->variable already holds the argument's number.
        g->operand = static_cast<int32_t>(ref3 & 0x7FFFFFFu);
        return done(VM_FUSED_ELEMENT_ADD, at + 12);
    }
    if (!VMBuffer_PlainVarPush(w0, ref)) return 0;
    if (!word(at, &w1) || VM_IsBranchForm(w1)) return 0;
    if (VM_Opcode(w1) == 0x9C && VM_Type1(w1) == VMT_VAR) return done(VM_FUSED_RETURN, at + 4);
    if (VM_Opcode(w1) == 0x07) {
        // conv.v.i; push.i or push.i.e; and.i.i
        if ((w1 & 0x40FF0F00u) != ((VMT_INT << 20) | (VMT_VAR << 16)) || !word(at + 4, &w2) ||
            VM_IsBranchForm(w2))
            return 0;
        if (VM_Opcode(w2) == 0x84) g->operand = VM_Immediate(w2);
        else if (VM_Opcode(w2) == 0xC0 && VM_Type1(w2) == VMT_INT) g->operand = VM_ReadInt32(code + at + 8);
        else return 0;
        // Steps over the conv and the constant's push: 8 bytes with push.i, 12 when the constant
        // has its own word.
        at += 4 + VM_WordLength(w2);
        if (!word(at, &w3) || VM_IsBranchForm(w3) || VM_Opcode(w3) != 0x0E ||
            (w3 & 0x40FF0F00u) != ((VMT_INT << 20) | (VMT_INT << 16)))
            return 0;
        return done(VM_FUSED_MASK, at + 4);
    }
    uint32_t constType;
    if (VM_Opcode(w1) == 0x84) {
        constType = VMT_INT;
        // Kept as a double whatever its type in the code; a 32-bit integer converts exactly.
        g->constant = VM_Immediate(w1);
    } else if (VM_Opcode(w1) == 0xC0 && VM_Type1(w1) == VMT_DOUBLE) {
        constType = VMT_DOUBLE;
        // Copied bytewise because code is aligned to 4 bytes only, which is not enough to read a
        // double directly.
        memcpy(&g->constant, code + at + 4, 8);
    } else if (VM_Opcode(w1) == 0xC0 && VM_Type1(w1) == VMT_INT) {
        constType = VMT_INT;
        g->constant = VM_ReadInt32(code + at + 4);
    } else {
        return 0;
    }
    at += VM_WordLength(w1);
    // The constant is on top and the variable under it, so the first type must match the constant
    // just pushed and the second must be a variable.
    if (!word(at, &w2) || VM_IsBranchForm(w2) || (w2 & VM_OPERAND_FLAG) || VM_Type1(w2) != constType ||
        VM_Type2(w2) != VMT_VAR)
        return 0;
    uint32_t op = VM_Opcode(w2);
    at += 4;
    if (op == 0x15) {
        if (VM_Mode(w2) < 1 || VM_Mode(w2) > 6 || !word(at, &w3) || !VM_IsBranchForm(w3)) return 0;
        if (VM_Opcode(w3) != 0xB7 && VM_Opcode(w3) != 0xB8) return 0;
        g->op = static_cast<uint8_t>(VM_Mode(w2));
        // bt is taken where the comparison holds, bf where it does not.
        const uint32_t holds = VM_CompareMask(g->op);
        // Four bits, one for each comparison outcome. If the comparison holds for 0001, bt keeps
        // 0001 and bf gets the complement, 1110.
        g->taken = static_cast<uint8_t>(VM_Opcode(w3) == 0xB7 ? holds : ~holds & 0xF);
        target(at, w3);
        return done(VM_FUSED_COMPARE_BRANCH, at + 4);
    }
    if ((op != 0x0C && op != 0x0D && op != 0x08) || VM_Mode(w2) != 0) return 0;
    // x - c runs as x + -c, the same sum (a NaN keeps its own sign: not it),
    // so that the group's common arithmetic is the add.
    if (op == 0x0D && !std::isnan(g->constant)) {
        op = 0x0C;
        g->constant = -g->constant;
    }
    g->op = static_cast<uint8_t>(op);
    // An update needs the result stored into the very local that was pushed, hence the equal
    // references. Arguments are left out and end as plain arithmetic below.
    if (VM_Immediate(w0) == -7 && word(at, &w3) && !VM_IsBranchForm(w3) && VM_Opcode(w3) == 0x45 &&
        VM_Type1(w3) == VMT_VAR && VM_Type2(w3) == VMT_VAR && VM_Immediate(w3) == -7 && word(at + 4, &ref3) &&
        ref3 == ref) {
        // A loop's closing b after the store runs with the group.
        uint32_t after;
        if (word(at + 8, &after) && VM_IsBranchForm(after) && VM_Opcode(after) == 0xB6) target(at + 8, after);
        // The length stops at the store: a closing b is described by the target but not counted in
        // the length.
        return done(VM_FUSED_UPDATE, at + 8);
    }
    // Nothing is stored, so the result stays on the stack. A push.v, push.i and add come to 8 + 4
    // + 4 = 16 bytes.
    return done(VM_FUSED_ARITH, at);
}

// A single instruction the fast loop runs from its record (VM_FUSED_CALL,
// VM_FUSED_RET, VM_FUSED_ARITH_VV, VM_FUSED_PUSH_VAR), or 0.
uint8_t VMBuffer_SingleAt(const uint8_t* code, int32_t size, int32_t pc, VMGroup* g)
{
    *g = VMGroup{};
    uint32_t w = VMBuffer_Word(code, pc);
    if (VM_IsBranchForm(w)) return 0;
    g->length = static_cast<uint8_t>(VM_WordLength(w));
    uint32_t opcode = VM_Opcode(w);
    if (g->length == 8 && VMBuffer_PlainVarPush(w, VMBuffer_Word(code, pc + 4))) {
        VMBuffer_ReadVariable(w, VMBuffer_Word(code, pc + 4), g);
        return VM_FUSED_PUSH_VAR;
    }
    if (opcode == 0xD9 && VM_Type1(w) == VMT_INT && pc + 8 <= size) {
        int32_t id = VM_ReadInt32(code + pc + 4);
        // Leaves out built-ins, extension functions and the call by number, whose script is not
        // known until it runs.
        if (id < FUNCTION_ID_SCRIPT_BASE || id >= FUNCTION_ID_EXTENSION_BASE - 1) return 0;
        g->variable = id - FUNCTION_ID_SCRIPT_BASE;
        g->operand = static_cast<int32_t>(w & 0xFFFF);
        // The callee is left open here, since scripts can be resolved differently later;
        // VM_FindCallSiteCode fills it in with the stamp it was found under.
        g->callee = nullptr;
        g->calleeStamp = 0;  // g_CodeStamp never is
        return VM_FUSED_CALL;
    }
    if (opcode == 0x9C && VM_Type1(w) == VMT_VAR) return VM_FUSED_RET;
    if ((opcode == 0x0C || opcode == 0x0D || opcode == 0x08) && VM_Mode(w) == 0 && VM_Type1(w) == VMT_VAR &&
        VM_Type2(w) == VMT_VAR) {
        // Subtraction keeps its own opcode here, as there is no constant to negate.
        g->op = static_cast<uint8_t>(opcode);
        return VM_FUSED_ARITH_VV;
    }
    return 0;
}

}  // namespace

bool VM_OpcodeKnown(uint32_t opcode)
{
    for (const VMOpcodeInfo& info : kVMOpcodes)
        if (info.opcode == opcode) return true;
    return false;
}

const char* VM_OpcodeName(uint32_t opcode)
{
    for (const VMOpcodeInfo& info : kVMOpcodes)
        if (info.opcode == opcode) return info.name;
    return "?";
}

// Checks nothing: the buffer cannot run before Prepare and an entry check have passed.
VMBuffer::VMBuffer(uint8_t* code, int32_t size, bool ownsCode) : m_size(size), m_code(code), m_ownsCode(ownsCode) {}

VMBuffer::~VMBuffer()
{
    // The arrays go before the code, because the registry entry is keyed by an address that a
    // later allocation could receive.
    Release();
    if (m_ownsCode && m_code != nullptr) MemoryManager::Free(m_code);
}

bool VMBuffer::Prepare()
{
    if (m_handlers != nullptr) return true;
    auto& registry = VMBuffer_Registry();
    auto found = registry.find(m_code);
    // The same address and size were validated when the entry was made, so its arrays are adopted
    // without another check. Entries at different offsets of one block share them this way.
    if (found != registry.end() && found->second.size == m_size) {
        m_handlers = found->second.handlers;
        m_indexMap = found->second.indexMap;
        m_fused = found->second.fused;
        m_groups = found->second.groups;
        m_verify = found->second.verify;
        found->second.holders++;
        return true;
    }
    int32_t count = 0;
    if (!VMBuffer_CheckWords(m_code, m_size, &count)) return false;
    auto* indexMap = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * (static_cast<uint64_t>(m_size / 4) + 1), "VMBuffer", __LINE__, true));
    for (int32_t i = 0; i < m_size / 4; i++) indexMap[i] = -1;
    // An 8-byte push followed by a 4-byte ret gives the map 0, -1, 1 and, in the end's slot, 2.
    for (int32_t pc = 0, n = 0; pc < m_size; n++) {
        indexMap[pc / 4] = n;
        pc += VM_WordLength(VMBuffer_Word(m_code, pc));
    }
    indexMap[m_size / 4] = count;  // the end of the code
    if (!VMBuffer_CheckTargets(m_code, m_size, indexMap)) {
        // No member has been set yet, so a refused buffer stays unprepared and a later call checks
        // it again.
        MemoryManager::Free(indexMap);
        return false;
    }
    // The handlers, the group words and the group records in one block, the
    // records from a whole number of records past the group words (each
    // word counts its record's place from there, VM_GroupRecord).
    const uint64_t handlerBytes = sizeof(VMHandler) * (static_cast<uint64_t>(count) + 1);
    // Rounds up to a whole number of records, which works only while sizeof(VMGroup) is a power of
    // two. With 32-byte records and 4 instructions, 5 words take 20 bytes, rounded to 32, and the
    // first record is at place 1.
    const uint64_t fusedBytes =
        (sizeof(uint32_t) * (static_cast<uint64_t>(count) + 1) + sizeof(VMGroup) - 1) & ~(sizeof(VMGroup) - 1);
    const uint64_t firstRecord = fusedBytes / sizeof(VMGroup);
    std::vector<VMGroup> groups;
    std::vector<uint32_t> kinds(static_cast<size_t>(count) + 1, 0);
    kinds[static_cast<size_t>(count)] = VM_FUSED_END;
    // Looks for a group at every instruction, even one inside an earlier group, because a branch
    // may land there. That is why pc advances by one instruction and not by the group's length.
    for (int32_t pc = 0, n = 0; pc < m_size; n++) {
        VMGroup g;
        uint8_t kind = VMBuffer_GroupAt(m_code, m_size, pc, indexMap, &g);
        if (kind == 0) kind = VMBuffer_SingleAt(m_code, m_size, pc, &g);
        // (A place past the word's 24 bits, in code of millions of words, runs unfused.)
        if (kind != 0 && firstRecord + groups.size() < VM_GROUP_PLACES) {
            // The kind is in the low 8 bits and the record's place above them: kind 3 at place 5
            // is stored as 0x503.
            kinds[static_cast<size_t>(n)] = kind | static_cast<uint32_t>(firstRecord + groups.size()) << 8;
            groups.push_back(g);
        }
        pc += VM_WordLength(VMBuffer_Word(m_code, pc));
    }
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(
        handlerBytes + fusedBytes + sizeof(VMGroup) * groups.size(), "VMBuffer", __LINE__, true));
    auto* handlers = reinterpret_cast<VMHandler*>(block);
    auto* fused = reinterpret_cast<uint32_t*>(block + handlerBytes);
    auto* records = reinterpret_cast<VMGroup*>(block + handlerBytes + fusedBytes);
    memcpy(fused, kinds.data(), kinds.size() * sizeof(uint32_t));
    if (!groups.empty()) memcpy(static_cast<void*>(records), groups.data(), groups.size() * sizeof(VMGroup));
    for (int32_t pc = 0, n = 0; pc < m_size; n++) {
        uint32_t w = VMBuffer_Word(m_code, pc);
        handlers[n] = VMBuffer_HandlerFor(w, pc + 4 < m_size ? VMBuffer_Word(m_code, pc + 4) : 0);
        pc += VM_WordLength(w);
    }
    // Set only once everything is built, since a non-null m_handlers is what marks the buffer as
    // prepared.
    m_handlers = handlers;
    m_indexMap = indexMap;
    m_fused = fused;
    m_groups = records;
    m_verify = VMVerify_New(count);
    // A block already registered under another size keeps its own arrays unshared.
    if (found == registry.end()) registry[m_code] = VMShared{handlers, indexMap, fused, records, m_verify, m_size, 1};
    return true;
}

void VMBuffer::Release()
{
    // Makes a repeated call harmless, such as the destructor's after an explicit Release.
    if (m_handlers == nullptr) return;
    auto& registry = VMBuffer_Registry();
    auto found = registry.find(m_code);
    // Equal handler arrays mean this buffer shares the registered set; otherwise its arrays are
    // its own and are freed directly.
    if (found != registry.end() && found->second.handlers == m_handlers) {
        if (--found->second.holders == 0) {
            MemoryManager::Free(found->second.handlers);
            MemoryManager::Free(found->second.indexMap);
            delete found->second.verify;
            registry.erase(found);
        }
    } else {
        MemoryManager::Free(m_handlers);
        MemoryManager::Free(m_indexMap);
        delete m_verify;
    }
    m_handlers = nullptr;
    m_indexMap = nullptr;
    m_fused = nullptr;
    m_groups = nullptr;
    m_verify = nullptr;
    // No 32-bit entry offset equals this value, so the entry is verified again after the next
    // Prepare.
    m_entryChecked = INT64_MIN;
}

bool VMBuffer_VerifyEntry(VMBuffer* b)
{
    if (b->m_indexMap == nullptr || b->m_verify == nullptr || !VMBuffer_EntryValid(b)) return false;
    VMVerifyCode code;
    code.code = b->m_code;
    code.size = b->m_size;
    code.indexMap = b->m_indexMap;
    // The end's slot in the map holds the instruction count.
    code.count = b->m_indexMap[b->m_size / 4];
    code.wordAt = VMBuffer_Word;
    code.isTryHook = VMBuffer_IsTryHook;
    code.fused = b->m_fused;
    if (!VMVerify_Entry(b->m_verify, code, b->m_entryOffset)) return false;
    b->m_entryIndex = b->m_indexMap[b->m_entryOffset / 4];
    // Recorded only after a pass, and as the offset rather than a flag: changing m_entryOffset
    // makes VMBuffer_CheckEntry verify again, and a failed entry is never taken as checked.
    b->m_entryChecked = b->m_entryOffset;
    return true;
}

int32_t VMBuffer_RegistryCount() { return static_cast<int32_t>(VMBuffer_Registry().size()); }

VMDataHooks g_VMDataHooks;

VMBuffer* VM_NewEntryBuffer(int32_t index, const char** name)
{
    VMEntryCode e;
    bool constructor = (static_cast<uint32_t>(index) & 0x80000000u) != 0;
    // Removes the constructor mark before the lookup: 0x80000005 is code entry 5, marked as a
    // constructor.
    index = static_cast<int32_t>(static_cast<uint32_t>(index) & 0x7FFFFFFFu);
    if (!g_VMDataHooks.entryCode || !g_VMDataHooks.entryCode(index, &e) || e.length <= 0) return nullptr;
    // The bytes belong to the loaded data, so the buffer is told not to free them, and they must
    // outlive it.
    auto* b = new VMBuffer(const_cast<uint8_t*>(e.bytes), e.length, false);
    b->m_localCount = e.locals;
    // Only the low 13 bits are the count: 0x2002 declares 2 arguments.
    b->m_argCount = e.arguments & 0x1FFF;
    b->m_flags = e.flags & 7;
    // Taken as given; whether it starts an instruction is tested by VMBuffer_VerifyEntry, once the
    // map exists.
    b->m_entryOffset = e.startOffset;
    b->m_constructor = constructor;
    if (name) *name = e.name;
    return b;
}

// The pointer must come from a VMBuffer, since the cast from void* cannot check it; null does
// nothing.
void VM_DeleteBuffer(void* buffer) { delete static_cast<VMBuffer*>(buffer); }

