// The script table: the named functions of the game read from the "SCPT"
// chunk, each bound to its compiled row; running a script by id, the lookups
// by name, id, compiled function and code index, and the start-up step that
// prepares the scripts and runs the global initialisation code.
#pragma once

#include <cstdint>

#include "core/Code_Link.h"
#include "core/FunctionTypes.h"

struct WadChunk;
struct RValue;
class CCode;
class ZBObjectBase;

class CScript {
public:
    CScript() = default;
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // From the record {u32 name offset, u32 code index} at a file offset. False
    // for a record or name that does not lie whole inside the file.
    bool LoadFromChunk(uint32_t recordOffset);
    // Binds the compiled row of the code index; false when there is none.
    bool Prepare();
    CCode* GetCode() const { return m_code; }

    CCode* m_code = nullptr;  // bytecode scripts only
    const CompiledFunctionEntry* m_row = nullptr;
    ZBObjectBase* m_staticStruct = nullptr;
    int32_t m_codeIndex = 0;  // bit 31: a mark that method values of the script carry
    const char* m_name = nullptr;  // in the data file image
};

constexpr uint32_t SCRIPT_CODE_INDEX_MARK = 0x80000000u;

// The "SCPT" chunk reader (second pass). A slot whose code index is past the
// compiled rows refuses the chunk.
bool Script_Load(const WadChunk& chunk);
// Makes the FORM reader hand "SCPT" to Script_Load.
void Script_RegisterChunkLoader();

// Start-up: binds every script to its compiled row (a script without one is
// reported and fails the step), then makes and runs the global initialisation
// entries in list order. Script_Prepare and Script_Free live with the code
// entries (Code_Events.cpp), which own the global initialisation entries;
// Script_Run, which runs bytecode through the code entries, lives there too.
bool Script_Prepare();
// The binding step alone; false (reported) at the first script without a row.
bool Script_PrepareEach();
// Runs script id (or index) with argc values; false for no such script (the
// result is then untouched) and for a bytecode script that failed (the result
// is then "ERROR" and the last error text begins "In script <name>:").
bool Script_Run(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args);

CScript* Script_Get(int32_t index);
bool Script_Exists(int32_t id);
int32_t Script_GetCount();
int32_t Script_Find(const char* name);
int32_t Script_FindWithPrefix(const char* name);
const char* Script_GetName(int32_t id);
CScript* Script_FromFunction(TCompiledFunction fn);
CScript* Script_FromCodeIndex(int32_t codeIndex);

void Script_Init();
// Frees the scripts and the global initialisation entries.
void Script_Free();
// Frees the script table only.
void Script_FreeTable();
