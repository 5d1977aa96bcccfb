// Calls inside one interpreter run: script calls and returns, method calls
// (the frame record they push is in VM_State.h; the call handlers are in
// VM_Handlers.h).
#pragma once

#include <cstdint>

#include "core/Code_Entry.h"
#include "core/VM_State.h"

class CCode;
class CInstance;
class ZBObjectBase;

// Calls extension function id (call ids above 500000, less 500000); filled by
// the extension module. False for an id it does not know.
extern bool (*g_VMExtensionCallHook)(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
                                     RValue* result);

// Makes resolver give the code entry of a script index in place of the
// script table (tests and tools supply their own table; null: the script
// table again). A resolver must give the same entry for an index for as long
// as no code entry is made or deleted (call sites keep what they found).
void VM_SetScriptResolver(CCode* (*resolver)(int32_t index));
// The code entry of script index in the script table (null when it has none).
CCode* VM_ScriptTableCode(int32_t index);
// The code entry of script index (null when it has none).
CCode* VM_ScriptCode(int32_t index);
// Looks up the script of call site g (a VM_FUSED_CALL record) and gives it;
// an entry found is kept there with the code stamp (none: looked up again).
[[gnu::noinline]] CCode* VM_FindCallSiteCode(VMGroup* g);
// The code entry of the script call site g names, looked up on its first
// call and again only once a code entry was made or deleted (g_CodeStamp).
inline CCode* VM_CallSiteCode(VMGroup* g)
{
    if (g->calleeStamp != g_CodeStamp) [[unlikely]] return VM_FindCallSiteCode(g);
    if (g->callee == nullptr) __builtin_unreachable();  // kept only when found (the fast loop tests none)
    return g->callee;
}

// What a method value's call gives its run: outer (when set) becomes the
// outer scope of the run's locals (the link scope -13 walks); the call's
// arguments object (code that uses it); whether the locals are left to the
// collector after the run (else freed at once).
struct VMMethodCall {
    ZBObjectBase* outer = nullptr;
    ZBObjectBase* argumentsObject = nullptr;
    bool keepLocals = false;
    // With keepLocals: the run's locals object itself, which its owner keeps
    // (a debugger's watch: the paused code's, so that it writes them).
    ZBObjectBase* locals = nullptr;
    // The run has no arguments of its own (a debugger's watch): outside its
    // calls the argument rows read the running script's, the paused code's.
    bool outerArguments = false;
};
// As VM_ExecuteCode for a method value's call.
bool VM_ExecuteMethod(CCode* code, CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* args,
                      const VMMethodCall& call);
// (The run itself is the execution loop's, VM_Exec.cpp: a method call enters
// the loop again.)

// Calls the code entry with the argc arguments at sp (with callSelf as self
// when given); returns the new stack pointer.
uint8_t* VM_CallScript(CCode* code, int32_t argc, uint8_t* sp, VMState* st, ZBObjectBase* locals,
                       CInstance* callSelf = nullptr);
// Returns from the current call: the address past its frame and arguments.
uint8_t* VM_PopFrame(uint8_t* sp, VMState* st);
// The end of a called entry's code: pops the frame and pushes the number 0.
uint8_t* VM_EndOfCall(uint8_t* sp, VMState* st);
