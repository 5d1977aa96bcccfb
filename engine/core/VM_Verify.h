// The bytecode verifier: before the first instruction of an entry runs, it
// follows every path from the entry and proves the shape of the evaluation
// stack at each instruction (the kind and order of its elements), the same on
// every path that reaches it: no instruction takes more than is there or an
// element of another kind, calls find their arguments as values, branches,
// with-statements and try blocks land on instructions with the stack they
// expect. Code that does not pass is refused with "VMBuffer: bad bytecode at
// offset N: <reason>" and runs nothing. The shapes it proves stay with the
// code: the checking loop compares the stack against them, and every way out
// of a run releases what the stack holds by them.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

// What one stack element holds.
enum VMStackKind : uint8_t {
    VMK_EMPTY = 0,   // (the node of the empty stack)
    VMK_RAW4 = 1,    // int32, float or bool
    VMK_RAW8 = 2,    // double or int64
    VMK_STRING = 3,  // a string pointer holding a reference (or null)
    VMK_VALUE = 4,   // a whole value (16 bytes)
    VMK_WITH = 5,    // a with-statement's record (24, 32 or 40 bytes, by its top word)
};

constexpr int32_t VM_WITH_RECORD_BYTES = 24;  // the least a with record takes

// A stack shape: its top element and the shape under it. Node 0 is the empty
// stack; equal shapes are one node.
struct VMLayoutNode {
    int32_t parent;   // -1 for the empty stack
    int32_t bytes;    // the stack's bytes with this element on top (with records at their least)
    uint8_t kind;     // VMStackKind
    bool withRecord;  // a with record at or under this element: bytes is a least value
};

// What the verifier proved of one instruction (and, past the last one, of the
// end of the code).
constexpr uint32_t VM_CHECK_KNOWN_SCOPE = 1;  // a scope or with target taken from the stack was a constant
constexpr uint32_t VM_CHECK_CATCH = 2;        // a try block's catch or finally code starts here
// A ret with the value of its type on top (or a type that returns none):
// without it a return inside a call is a run-time error (at depth 0 a ret
// just ends the code, whatever the stack holds).
constexpr uint32_t VM_CHECK_RETURNS = 4;
struct VMCheck {
    int32_t entry = -1;  // the shape before the instruction; -1: no verified path reaches it
    int32_t below = -1;  // the shape under its operands
    uint32_t flags = 0;
};

struct VMVerifyState;

// The verifier's record of one code block, shared by every buffer over it.
// Entries verified later (code entries that start inside another's block)
// must meet what earlier ones proved.
struct VMVerify {
    std::vector<VMCheck> checks;  // by instruction number, and the end of the code
    std::vector<VMLayoutNode> nodes;
    std::unordered_map<uint64_t, int32_t> nodeIndex;  // (parent, kind) -> node
    VMVerifyState* analysis = nullptr;  // the flow's states, kept for later entries
    ~VMVerify();
};

// The code as the verifier reads it. wordAt gives the word at pc with the
// saved word of an armed breakpoint in its place; isTryHook names the
// built-in that opens a try block (its arguments give the catch and finally
// offsets); fused, when given, loses the return records of instructions that
// leave values under the returned one (a return then releases them).
struct VMVerifyCode {
    const uint8_t* code = nullptr;
    int32_t size = 0;
    const int32_t* indexMap = nullptr;  // size / 4 + 1 entries, the end's included
    int32_t count = 0;                  // instructions
    uint32_t (*wordAt)(const uint8_t* code, int32_t pc) = nullptr;
    bool (*isTryHook)(int32_t id) = nullptr;
    uint32_t* fused = nullptr;
};

VMVerify* VMVerify_New(int32_t count);
// Proves the code from the instruction at entryOffset. False, with the bad
// bytecode line, when it does not hold; what earlier entries proved stays.
bool VMVerify_Entry(VMVerify* v, const VMVerifyCode& code, int32_t entryOffset);

// The stack's bytes from p up for node, each with record read where it lies;
// -1 when they do not fit under limit.
int32_t VMVerify_Bytes(const VMVerify* v, int32_t node, const uint8_t* p, const uint8_t* limit);
// Releases the elements of node from p up (the top first) down to the shape
// to (the empty stack by default) and gives the address past them; they are
// released only when they fit under limit and to is under node (else p is
// given back).
uint8_t* VMVerify_Release(const VMVerify* v, int32_t node, uint8_t* p, const uint8_t* limit, int32_t to = 0);
// Steps over the elements of node from p up to (not into) node to, releasing
// nothing; null when to is not under node or the elements pass limit.
uint8_t* VMVerify_Skip(const VMVerify* v, int32_t node, int32_t to, uint8_t* p, const uint8_t* limit);
