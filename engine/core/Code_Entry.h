// The code entry record: one compiled function as objects, rooms and scripts
// hold it. Only the record; its operations and the code-entry table are in
// Code_Call, so that owners can hold and delete entries without the call path.
#pragma once

#include <cstdint>

class ZBObjectBase;
struct CompiledFunctionEntry;

// Changes whenever a code entry is made or deleted (and whenever what a
// script index finds may change otherwise, as when the interpreter's script
// resolver is replaced): holders of an entry they found (the interpreter's
// call sites) look it up again when it has changed.
extern uint32_t g_CodeStamp;

class CCode {
public:
    // kind: every caller passes 0. An index past the compiled rows leaves the
    // entry without a row (it then runs nothing).
    CCode(int32_t codeIndex, int32_t kind);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // The entry's static struct, made on first use and kept.
    ZBObjectBase* GetStaticStruct();

    CCode* m_next = nullptr;  // the list of every code entry
    const char* m_name = nullptr;
    int32_t m_index = 0;      // bit 31 cleared
    const CompiledFunctionEntry* m_row = nullptr;
    int32_t m_isScript = 0;   // script form
    ZBObjectBase* m_staticStruct = nullptr;
    void* m_vmBuffer = nullptr;  // bytecode of an interpreted entry (none with compiled code)
    int32_t m_vmInstructions = 0;
    bool m_ownsVmBuffer = false;  // made from the data file's record: freed with the entry
    bool m_keepLinked = false;   // the destructor leaves the list alone
};
