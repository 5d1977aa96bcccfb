// Bytecode: the instruction word, the data-type codes and operand sizes, the
// handler table, and the code buffer prepared for dispatch (one handler per
// instruction and a map from code words to instruction numbers).
#pragma once

#include <cstdint>
#include <cstring>

struct VMState;

// Every handler: (word, stack pointer, address after the word, state) -> new stack pointer.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);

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
extern VMHandler VMOpcodeHandlerTable[32];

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
    bool m_constructor = false;  // a script marked as a constructor (bit 31 of its code index)
    uint8_t* m_code = nullptr;
    VMHandler* m_handlers = nullptr;
    int32_t* m_indexMap = nullptr;
    bool m_ownsCode = false;
};

// Number of code blocks with registered prepared arrays (tests).
int32_t VMBuffer_RegistryCount();

// The buffer of data-file code entry index (its bytecode inside the loaded
// file), with the entry's name; null when the entry has no bytecode.
// What the interpreter reads from the loaded data file; the module that loads
// the file fills it. entryCode: a code entry's bytecode record (false when the
// entry has none); string: the string table's entry of an index, or null.
struct VMEntryCode {
    const uint8_t* bytes = nullptr;  // the record, inside the file image
    int32_t length = 0;
    int32_t locals = 0, arguments = 0, startOffset = 0;
    const char* name = nullptr;
};
struct VMDataHooks {
    bool (*entryCode)(int32_t index, VMEntryCode* out) = nullptr;
    const char* (*string)(int32_t index) = nullptr;
};
extern VMDataHooks g_VMDataHooks;

// index: the code index; its bit 31 marks a constructor.
VMBuffer* VM_NewEntryBuffer(int32_t index, const char** name);
void VM_DeleteBuffer(void* buffer);
// Whether the buffer's entry offset starts an instruction of its prepared code.
bool VMBuffer_EntryValid(const VMBuffer* buffer);
