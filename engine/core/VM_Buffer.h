// Bytecode: the handler table and the code buffer prepared for dispatch (one
// handler per instruction and a map from code words to instruction numbers);
// the instruction word itself is in VM_Word.h.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/VM_Data.h"
#include "core/VM_Handlers.h"
#include "core/VM_Word.h"

struct VMState;
struct VMVerify;

extern VMHandler VMOpcodeHandlerTable[32];

// Whether the opcode byte names an instruction.
bool VM_OpcodeKnown(uint32_t opcode);
// The listing name of an opcode byte ("?" for an unknown one).
const char* VM_OpcodeName(uint32_t opcode);

// Specialised handlers the preparation picks for common instruction forms.
uint8_t* VM_ConvIntToValue(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);

// Optional bounds for the indices the code names (0 or below: not checked).
struct VMIndexLimits {
    int32_t strings = 0;
};
extern VMIndexLimits g_VMIndexLimits;

// Code flags of a code record (the top 3 bits of its argument-count field).
constexpr int32_t VM_CODE_USES_ARGUMENTS = 1;  // the code reads the arguments object
constexpr int32_t VM_CODE_KEEPS_LOCALS = 2;    // its locals may outlive a method call (captured)
constexpr int32_t VM_CODE_NO_LOCALS = 4;       // the code runs without a locals struct

class VMBuffer {
public:
    // ownsCode: the destructor frees the code (MEM_FREE); else the code lives
    // elsewhere (inside the loaded game data).
    VMBuffer(uint8_t* code, int32_t size, bool ownsCode);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    // Validates the code and makes (or adopts) the handler array and index
    // map. False, with a logged load error and no arrays, for a bad buffer.
    bool Prepare();
    // Drops this buffer's hold on the shared arrays; the last holder frees them.
    void Release();

    int32_t m_size = 0;
    int32_t m_localCount = 0;
    int32_t m_argCount = 0;
    int32_t m_entryOffset = 0;  // where the entry's code starts inside the block
    // The entry's instruction number, once VMBuffer_CheckEntry verified the
    // code from the entry offset it was read for (m_entryChecked).
    int32_t m_entryIndex = 0;
    int64_t m_entryChecked = INT64_MIN;
    int32_t m_flags = 0;  // the code record's flags (VM_CODE_*)
    bool m_constructor = false;  // a script marked as a constructor (bit 31 of its code index)
    uint8_t* m_code = nullptr;
    VMHandler* m_handlers = nullptr;
    int32_t* m_indexMap = nullptr;
    uint32_t* m_fused = nullptr;  // per instruction: the group it starts (VM_GroupKind, VM_GroupNumber)
    VMGroup* m_groups = nullptr;  // the groups' operands
    VMVerify* m_verify = nullptr;  // what the verifier proved of the code (shared with the arrays)
    bool m_ownsCode = false;
};

// Number of code blocks with registered prepared arrays (tests).
int32_t VMBuffer_RegistryCount();


// The buffer of data-file code entry index (its bytecode inside the loaded
// file), with the entry's name; null when the entry has no bytecode.
// index: the code index; its bit 31 marks a constructor.
VMBuffer* VM_NewEntryBuffer(int32_t index, const char** name);
void VM_DeleteBuffer(void* buffer);
// Whether the buffer's entry offset starts an instruction of its prepared code.
inline bool VMBuffer_EntryValid(const VMBuffer* b)
{
    int32_t at = b->m_entryOffset;
    if (at < 0 || at > b->m_size || (at & 3) != 0) return false;
    return at == b->m_size || (b->m_indexMap && b->m_indexMap[at / 4] >= 0);
}
// Runs the verifier over a prepared buffer from its entry (the entry an
// instruction start): false, with the bad bytecode line, when the code does
// not pass; keeps the entry's instruction number when it does.
bool VMBuffer_VerifyEntry(VMBuffer* b);
// Whether the prepared buffer may run from its entry, verified once.
inline bool VMBuffer_CheckEntry(VMBuffer* b)
{
    return b->m_entryChecked == b->m_entryOffset || VMBuffer_VerifyEntry(b);
}
