// Code entries and calls: the CCode (its record in Code_Entry.h) through which
// objects, rooms and scripts run compiled functions, the code-entry table, and
// method values (functions as values) with their call path.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Code_Entry.h"
#include "core/Code_Link.h"
#include "core/FunctionTypes.h"
#include "core/RValue.h"

class ZBObjectBase;
class CInstance;

// The interpreter's entry points, defined with the interpreter: the bytecode
// buffer of an entry without a compiled row (null when it has none), its
// release, and a run of an entry's bytecode.
struct CodeInterpreter {
    void* (*newEntryBuffer)(int32_t index, const char** name);
    void (*deleteBuffer)(void* buffer);
    bool (*execute)(CCode* code, CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* args);
};
// Same-folder: filled by VM_Exec (VMExec_NewEntryBuffer, VM_DeleteBuffer, VM_ExecuteCode).
extern const CodeInterpreter g_CodeInterpreter;
class CScript;
class CScriptRef;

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
// The static struct of a function id (100000 + script or code-entry index), cached.
ZBObjectBase* Function_GetStaticStruct(int32_t functionId);
// A script's static struct, made on first use and named after the script; its
// code entry holds the same one (constructor calls, statics and inheritance
// all meet on it).
ZBObjectBase* Script_GetStaticStruct(CScript* script);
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
// Copies of a call's arguments (with references), released on every way out;
// values is null when the memory for them could not be had.
constexpr int32_t ARGUMENT_COPIES_LOCAL = 16;
struct ArgumentCopies {
    RValue local[ARGUMENT_COPIES_LOCAL];
    RValue* values = local;
    int32_t count = 0;

    ArgumentCopies(int32_t argc, RValue** args);       // from the caller's argument pointers
    ArgumentCopies(int32_t argc, const RValue* args);  // from an array of values
    ~ArgumentCopies();
    ArgumentCopies(const ArgumentCopies&) = delete;
    ArgumentCopies& operator=(const ArgumentCopies&) = delete;

private:
    // Room for argc copies beyond the local ones; false without memory.
    bool Reserve(int32_t argc);
};
// Calls a value as a function with the caller's argument pointers.
RValue* Method_CallValue(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callee,
                         RValue** args);
// A method value, or a number, int32, int64, bool or script reference naming a
// built-in row or an existing script.
bool RValue_IsCallable(const RValue* value);
// The function id a script reference names: the script id it holds (as
// asset_get_index makes it) or, below the script base, the bare script index
// taken as that script's id. False for a value that is no script reference.
bool Callable_IdOfScriptRef(const RValue* value, int32_t* id);
// Argument i of a built-in as a method: a method value itself, or a new method
// value in scratch memory for a value naming a function; else null, reported.
RValue* ZBGetMethod(RValue* args, int32_t i, CInstance* self, CInstance* other);
// "function", then a space and the method's name when it has one.
void Method_ToString(RValue* result, ZBObjectBase* method);

// The holder of a frame's local variables: a plain struct of class "Locals".
ZBObjectBase* Locals_Create(int32_t slotCount);
// Out-of-line member-slot lookups for the compiled code.
RValue* Object_LookupSlot(ZBObjectBase* object, int32_t id);
RValue* Object_LookupOwnSlot(ZBObjectBase* object, int32_t id);
