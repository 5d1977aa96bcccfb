// The bytecode instruction word: the data-type codes and operand sizes, the
// fields of a word, branch targets and the reading of 4-byte elements. Kept
// apart from the buffers and the interpreter so the fast paths can use it
// without taking part in their include cycle.
#pragma once

#include <cstdint>
#include <cstring>

class CCode;

enum VMType : uint32_t {
    VMT_DOUBLE = 0,
    VMT_FLOAT = 1,
    VMT_INT = 2,
    VMT_LONG = 3,
    VMT_BOOL = 4,
    VMT_VAR = 5,
    VMT_STRING = 6,
    VMT_DSTRING = 7,
    VMT_DELETE = 8,
    VMT_UNDEFINED = 9,
    VMT_ERROR = 15,
};

// Inline operand bytes by first type, and stack bytes of an element by type.
extern const int32_t g_VMOperandSize[16];
extern const int32_t g_VMStackSize[16];

constexpr uint32_t VM_OPERAND_FLAG = 0x40000000u;
constexpr uint32_t VM_BRANCH_FLAG = 0x20000000u;

inline uint32_t VM_Opcode(uint32_t w) { return w >> 24; }
inline uint32_t VM_Slot(uint32_t w) { return (w >> 24) & 31; }
inline uint32_t VM_Type1(uint32_t w) { return (w >> 16) & 15; }
inline uint32_t VM_Type2(uint32_t w) { return (w >> 20) & 15; }
inline uint32_t VM_Mode(uint32_t w) { return (w >> 8) & 15; }
inline int32_t VM_Immediate(uint32_t w) { return static_cast<int16_t>(w & 0xFFFF); }
inline int32_t VM_InstructionLength(uint32_t w)
{
    return 4 + ((w & VM_OPERAND_FLAG) ? g_VMOperandSize[VM_Type1(w)] : 0);
}
// Whether the word has the branch form (a 23-bit offset, no operand); break
// words keep their operand form whatever that bit says.
inline bool VM_IsBranchForm(uint32_t w) { return (w & VM_BRANCH_FLAG) != 0 && VM_Opcode(w) != 0xFF; }
// The bytes of the instruction the word starts, in either form.
inline int32_t VM_WordLength(uint32_t w) { return VM_IsBranchForm(w) ? 4 : VM_InstructionLength(w); }
// The byte offset a branch-form word at pc goes to.
inline int32_t VM_BranchTarget(int32_t pc, uint32_t w)
{
    return pc + (static_cast<int32_t>(w << 9) >> 9) * 4;
}

// The 4-byte integer at p (a stack element or an operand, any alignment).
inline int32_t VM_ReadInt32(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}


// Instruction groups the fast loop runs as one step (chosen at preparation;
// the loop falls back to single steps whenever a value is not a plain number):
// a local or argument x pushed with a constant c (push.d, push.i or push.i.e)
// and then: compared and branched on (set, bt/bf), combined (add, sub or mul),
// or combined and stored back into the same local; x truncated to an int32 and
// masked by c; an argument's array element added to the value below its index
// and stored into a local; x returned. The entry past the last instruction
// marks the end of the code. A few single instructions also run from a record.
enum VMFused : uint8_t {
    VM_FUSED_NONE = 0,
    VM_FUSED_COMPARE_BRANCH = 1,  // push.v x; push c; set.k; bt/bf
    VM_FUSED_ARITH = 2,           // push.v x; push c; add/sub/mul
    VM_FUSED_UPDATE = 3,          // push.v x; push c; add/sub/mul; pop.v x (a local); a b after it
    VM_FUSED_MASK = 4,            // push.v x; conv.v.i; push c (int32); and.i.i
    VM_FUSED_ELEMENT_ADD = 5,     // push.v argumentN[]; add.v.v; pop.v.v y (a local)
    VM_FUSED_RETURN = 6,          // push.v x; ret.v (inside a call)
    VM_FUSED_END = 7,             // not an instruction: the end of the code
    // Single instructions the fast loop runs from their record:
    VM_FUSED_CALL = 8,            // call.i of a script (the record: its index and argc)
    VM_FUSED_RET = 9,             // ret.v (inside a call)
    VM_FUSED_ARITH_VV = 10,       // add, sub or mul of two variables holding numbers
    VM_FUSED_PUSH_VAR = 11,       // push.v x (a local or an argument)
    VM_FUSED_KINDS = 12,
};

// A group's operands, read from its words at preparation. A buffer's fused
// array holds, per instruction, the VMFused kind of the group it starts in its
// low byte and the group's record number above it.
struct VMGroup {
    union {
        double constant = 0;  // c (the push's value as a double)
        // VM_FUSED_CALL: the code entry the script index found at this call
        // site, kept while g_CodeStamp is calleeStamp (VM_CallSiteCode).
        CCode* callee;
    };
    int32_t variable = 0;     // x: a local's id, or an argument's number; VM_FUSED_CALL: the script index
    // VM_FUSED_MASK: c; VM_FUSED_CALL: the argument count; VM_FUSED_ELEMENT_ADD:
    // the local stored into.
    int32_t operand = 0;
    union {
        int32_t target = -1;  // where the group's branch (or the b after an update) goes; -1: none
        uint32_t calleeStamp;  // VM_FUSED_CALL: see callee (0: nothing found yet)
    };
    int32_t targetIndex = 0;  // the instruction number at target
    uint8_t length = 0;       // the group's bytes (how many instructions: fixed by its kind)
    uint8_t op = 0;           // the comparison kind, or the add/sub/mul opcode
    // A comparison's branch: the outcomes of the two epsilon tests (as
    // VM_CompareMask) on which it is taken.
    uint8_t taken = 0;
    bool argument = false;    // x is an argument (scope -15), else a local (-7)
};
static_assert(sizeof(VMGroup) == 32, "a group's record is found by a shift");
inline uint32_t VM_GroupKind(uint32_t fused) { return fused & 0xFF; }


// Comparison kind k of set as a mask over the outcomes of the two tests
// against the comparison epsilon: bit (d < -e) + 2 (d > e) set, the kind
// holds (d the difference; kinds past 6 compare as 6 does).
inline uint32_t VM_CompareMask(uint32_t k)
{
    constexpr uint8_t masks[8] = {0xC, 0xA, 0x3, 0x1, 0xE, 0x5, 0xC, 0xC};
    return k < 8 ? masks[k] : 0xC;
}
// The record of the group whose word is fused in the group words at
// fusedWords: the word's top 24 bits count whole records from there
// (VMBuffer lays the records out past the words).
constexpr uint64_t VM_GROUP_PLACES = 1u << 24;
inline VMGroup* VM_GroupRecord(const uint32_t* fusedWords, uint32_t fused)
{
    return reinterpret_cast<VMGroup*>(const_cast<uint32_t*>(fusedWords)) + (fused >> 8);
}

// Local variables have ids from here on; scopes of 100000 and up are instance ids.
constexpr int32_t VM_SCOPE_INSTANCE_BASE = 100000;
// A scope a reference gives as an offset from the instance ids: the 32-bit
// sum, which wraps for a scope from the stack near the top of the range.
inline int32_t VM_InstanceScope(int32_t scope)
{
    return static_cast<int32_t>(static_cast<uint32_t>(scope) + static_cast<uint32_t>(VM_SCOPE_INSTANCE_BASE));
}
