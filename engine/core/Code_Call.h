// Code entries and calls: the CCode through which objects, rooms and scripts
// run compiled functions, the code-entry table, and method values (functions
// as values) with their call path.
#pragma once

#include <cstdint>

#include "core/Code_Link.h"
#include "core/FunctionTypes.h"
#include "core/RValue.h"

class ZBObjectBase;
class CScriptRef;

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
    bool m_keepLinked = false;   // the destructor leaves the list alone
};

// Head and length of the list of every code entry.
extern CCode* g_pFirstCode;
extern int32_t g_CodeCount;

// The code-entry table: positions that rooms and other owners keep.
int32_t Code_Add(int32_t codeIndex, int32_t kind);
CCode* Code_GetEntry(int32_t position);
int32_t Code_GetEntryCount();
// Deletes every entry of the table (shut-down and tests).
void Code_FreeEntries();

// Cleared by the runner for "-oldexec": Code_Execute then runs nothing.
extern bool g_CodeExecuteEnabled;
// Runs a code entry: a script-form row as fn(self, other, result, 0, null), an
// event-form row as fn(self, other). True unless the entry failed.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, bool scriptFlag);
// As Code_Execute; a failure shows the last error text and clears the error flag.
bool Code_ExecuteOrReport(CInstance* self, CInstance* other, CCode* code, RValue* result, bool scriptFlag);
// As Code_Execute; a failure makes the result the string "ERROR".
bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, bool scriptFlag);

// A new extensible struct of class "[[Method]]" over the Object prototype, a collector root.
ZBObjectBase* Function_CreateStaticStruct();
// Makes value a new method value with no function.
CScriptRef* Method_NewEmpty(RValue* value);
// Makes value a method value for a compiled function, bound to self when given.
void Method_Create(RValue* value, TCompiledScript fn, ZBObjectBase* boundSelf);
// Makes value an unbound method value for a function id (built-in row or
// script id): what `method`(undefined, id) makes. False (value untouched) for
// an id that names neither.
bool Method_FromFunctionId(RValue* value, int32_t id);
// Makes out a method value for a callee that names a function by number (a
// number, int32, int64, bool or script reference): through the `method`
// built-in when it is registered, else as Method_FromFunctionId. False when the
// callee names no built-in or script.
bool Method_MakeForValue(RValue* out, const RValue* callee, CInstance* self, CInstance* other);
// Calls a value as a function with the caller's argument pointers.
RValue* Method_CallValue(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callee,
                         RValue** args);
// A method value, or a number, int32, int64, bool or script reference naming a
// built-in row or an existing script.
bool RValue_IsCallable(const RValue* value);
// "function", then a space and the method's name when it has one.
void Method_ToString(RValue* result, ZBObjectBase* method);

// The holder of a frame's local variables: a plain struct of class "Locals".
ZBObjectBase* Locals_Create(int32_t slotCount);
// Out-of-line member-slot lookups for the compiled code.
RValue* Object_LookupSlot(ZBObjectBase* object, int32_t id);
RValue* Object_LookupOwnSlot(ZBObjectBase* object, int32_t id);
