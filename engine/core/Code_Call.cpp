#include "core/Code_Call.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/MachineStack.h"
#include "core/Script.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Profiler.h"

CCode* g_pFirstCode = nullptr;
int32_t g_CodeCount = 0;
bool g_CodeExecuteEnabled = true;
uint32_t g_CodeStamp = 1;

static CCode** s_entries = nullptr;
static int32_t s_entryCount = 0;
static int32_t s_entryCapacity = 0;

// ---- Code entries --------------------------------------------------------------

CCode::CCode(int32_t codeIndex, int32_t /*kind*/)
{
    m_index = static_cast<int32_t>(static_cast<uint32_t>(codeIndex) & 0x7FFFFFFFu);
    m_row = Code_LinkRow(m_index, nullptr);
    if (m_row) {
        m_name = m_row->name;
        m_isScript = Code_IsScriptName(m_name) ? 1 : 0;
    } else {
        // An entry without a compiled row runs its bytecode from the data file.
        // The full index: its bit 31 marks a constructor script.
        m_vmBuffer = g_CodeInterpreter.newEntryBuffer(codeIndex, &m_name);
        m_ownsVmBuffer = m_vmBuffer != nullptr;
        if (m_name) m_isScript = Code_IsScriptName(m_name) ? 1 : 0;
    }
    m_next = g_pFirstCode;
    g_pFirstCode = this;
    ++g_CodeCount;
    ++g_CodeStamp;
}

CCode::~CCode()
{
    if (!m_keepLinked) {
        for (CCode** p = &g_pFirstCode; *p; p = &(*p)->m_next) {
            if (*p == this) {
                *p = m_next;
                break;
            }
        }
    }
    if (m_ownsVmBuffer) g_CodeInterpreter.deleteBuffer(m_vmBuffer);
    --g_CodeCount;
    ++g_CodeStamp;
}

ZBObjectBase* CCode::GetStaticStruct()
{
    if (m_staticStruct == nullptr) m_staticStruct = Function_CreateStaticStruct();
    return m_staticStruct;
}

int32_t Code_Add(int32_t codeIndex, int32_t kind)
{
    if (s_entryCount >= s_entryCapacity) {
        int32_t capacity = s_entryCapacity == 0 ? (g_CompiledFunctionCount > 0 ? g_CompiledFunctionCount : 8)
                                                : (s_entryCapacity * 3 + 1) / 2;
        if (capacity <= s_entryCount) capacity = s_entryCount + 1;
        void* grown = MEM_REALLOC(s_entries, sizeof(CCode*) * static_cast<uint64_t>(capacity));
        if (grown == nullptr) return 0;
        s_entries = static_cast<CCode**>(grown);
        s_entryCapacity = capacity;
    }
    // An index with neither a compiled row nor bytecode is refused: its slot stays empty.
    CCode* code = nullptr;
    if (codeIndex != -1) {
        code = new CCode(codeIndex, kind);
        if (code->m_row == nullptr && code->m_vmBuffer == nullptr) {
            delete code;
            code = nullptr;
            Code_LinkRow(codeIndex, "Code entry");  // its error line
        }
    }
    s_entries[s_entryCount] = code;
    return s_entryCount++;
}

CCode* Code_GetEntry(int32_t position)
{
    if (position < 0 || position >= s_entryCount) return nullptr;
    return s_entries[position];
}

int32_t Code_GetEntryCount() { return s_entryCount; }

void Code_FreeEntries()
{
    for (int32_t i = 0; i < s_entryCount; ++i) delete s_entries[i];
    if (s_entries) MEM_FREE(s_entries);
    s_entries = nullptr;
    s_entryCount = 0;
    s_entryCapacity = 0;
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, bool /*scriptFlag*/)
{
    if (!g_CodeExecuteEnabled) return true;
    g_ErrorFlag = false;
    if (code == nullptr) return true;
    ProfilerScopeGuard profile(Profiler::KIND_CODE, code->m_index);
    // An entry without a compiled row runs its bytecode, when it has any.
    if (code->m_row == nullptr && code->m_vmBuffer != nullptr)
        return g_CodeInterpreter.execute(code, self, other, result, 0, nullptr);
    if (code->m_row == nullptr || code->m_row->fn == nullptr) return true;
    // An event that performs itself without end (event_user of its own user
    // event) stops with an error before the machine stack runs out.
    if (!MachineStack_HasRoom(MACHINE_STACK_CALL_MARGIN)) {
        Error_Report("Stack overflow detected - %s", code->m_name ? code->m_name : "<unknown>");
        return true;
    }
    if (code->m_isScript) {
        reinterpret_cast<TCompiledScript>(code->m_row->fn)(self, other, result, 0, nullptr);
    } else {
        reinterpret_cast<TCompiledEvent>(code->m_row->fn)(self, other);
    }
    return true;
}

bool Code_ExecuteOrReport(CInstance* self, CInstance* other, CCode* code, RValue* result, bool scriptFlag)
{
    if (Code_Execute(self, other, code, result, scriptFlag)) return true;
    const char* text = g_ErrorLast ? g_ErrorLast->text : "";
    Error_ShowMessage(text ? text : "", false);
    g_ErrorFlag = false;
    return false;
}

bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, bool scriptFlag)
{
    if (Code_Execute(self, other, code, result, scriptFlag)) return true;
    if (result) RValue_SetString(result, "ERROR");
    return false;
}

// ---- Static structs and method values ------------------------------------------

ZBObjectBase* Function_CreateStaticStruct()
{
    RValue v;
    JS_NewObject(&v);
    ZBObjectBase* s = v.pObj;
    s->m_className = "[[Method]]";
    s->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    GC_AddRoot(s);
    return s;
}

// Looked up on every call (both tables answer at once): the struct belongs to
// the running game's script or code entry, and a game loaded after another
// in this process has its own.
ZBObjectBase* Function_GetStaticStruct(int32_t functionId)
{
    if (functionId < VARIABLE_ID_BASE) return nullptr;
    const int32_t index = functionId - VARIABLE_ID_BASE;
    if (CScript* script = Script_Get(index)) return Script_GetStaticStruct(script);
    if (CCode* code = Code_GetEntry(index)) return code->GetStaticStruct();
    return nullptr;
}

CScriptRef* Method_NewEmpty(RValue* value)
{
    Method_GetPrototype();  // new method values take it as their prototype
    auto* m = new CScriptRef(g_InstanceVariableCount, VALUE_UNSET);
    RValue_Release(value);
    value->pObj = m;
    value->flags = 0;
    value->kind = VALUE_STRUCT;
    return m;
}

// The code entry a script runs: its own (bytecode), else the entry of its
// code index (compiled rows); null when there is none.
static CCode* ScriptCodeEntry(CScript* script)
{
    if (script->m_code) return script->m_code;
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(script->m_codeIndex) & 0x7FFFFFFFu);
    for (CCode* c = g_pFirstCode; c; c = c->m_next)
        if (c->m_index == index) return c;
    return nullptr;
}

ZBObjectBase* Script_GetStaticStruct(CScript* script)
{
    if (script->m_staticStruct == nullptr) {
        // Shared with the code entry: the one its constructor calls give self
        // as prototype and that @@CopyStatic@@ links a child's statics to.
        CCode* code = ScriptCodeEntry(script);
        script->m_staticStruct = code ? code->GetStaticStruct() : Function_CreateStaticStruct();
        script->m_staticStruct->m_className = script->m_name;
    }
    return script->m_staticStruct;
}

void Method_Create(RValue* value, TCompiledScript fn, ZBObjectBase* boundSelf)
{
    CScriptRef* m = Method_NewEmpty(value);
    if (boundSelf) {
        m->m_boundSelf.pObj = boundSelf;
        m->m_boundSelf.flags = 0;
        m->m_boundSelf.kind = VALUE_STRUCT;
        GC_WriteBarrier(m, boundSelf);
    }
    m->m_compiled = fn;
    CScript* script = Script_FromFunction(reinterpret_cast<TCompiledFunction>(fn));
    if (script == nullptr) return;
    if (static_cast<uint32_t>(script->m_codeIndex) & SCRIPT_CODE_INDEX_MARK) m->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    m->m_staticStruct = Script_GetStaticStruct(script);
}

bool Method_FromFunctionId(RValue* value, int32_t id)
{
    if (id >= 0 && id < g_BuiltinFunctionCount) {
        const BuiltinFunctionEntry& row = g_BuiltinFunctions[id];
        CScriptRef* m = JS_NewBuiltinFunction(row.fn, row.argc, false);
        m->m_name = row.name;
        RValue_Release(value);
        value->pObj = m;
        value->flags = 0;
        value->kind = VALUE_STRUCT;
        return true;
    }
    CScript* script = id >= FUNCTION_ID_SCRIPT_BASE ? Script_Get(id - FUNCTION_ID_SCRIPT_BASE) : nullptr;
    if (script == nullptr || (script->m_row == nullptr && script->m_code == nullptr)) return false;
    CScriptRef* m = Method_NewEmpty(value);
    m->m_className = "method";
    m->m_name = script->m_name;
    m->m_script = script;
    // A script without a compiled row runs its bytecode (Method_CallValue).
    if (script->m_row) m->m_compiled = reinterpret_cast<TCompiledScript>(script->m_row->fn);
    if (static_cast<uint32_t>(script->m_codeIndex) & SCRIPT_CODE_INDEX_MARK) m->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    m->m_staticStruct = Script_GetStaticStruct(script);
    return true;
}

// The int32 value of a value that may name a function; false for other kinds.
// A number or int64 outside the int32 range names no function (-1): its low
// word is not the function its whole value names. A script reference holds
// the script id (as asset_get_index makes it) or, below the script base, the
// bare script index.
static bool FunctionIdOf(const RValue* v, int32_t* id)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_NUMBER:
    case VALUE_BOOL: {
        double d = v->val;
        *id = (d == d && d > -2147483649.0 && d < 2147483648.0) ? static_cast<int32_t>(d) : -1;
        return true;
    }
    case VALUE_INT32: *id = v->v32; return true;
    case VALUE_INT64:
        *id = (v->v64 >= INT32_MIN && v->v64 <= INT32_MAX) ? static_cast<int32_t>(v->v64) : -1;
        return true;
    case VALUE_REF: return Callable_IdOfScriptRef(v, id);
    default: return false;
    }
}

bool Callable_IdOfScriptRef(const RValue* value, int32_t* id)
{
    if (KindOf(value) != VALUE_REF || static_cast<uint32_t>(static_cast<uint64_t>(value->v64) >> 32) != REFTYPE_SCRIPT)
        return false;
    *id = static_cast<int32_t>(static_cast<uint32_t>(value->v64));
    if (*id >= 0 && *id < FUNCTION_ID_SCRIPT_BASE) *id += FUNCTION_ID_SCRIPT_BASE;
    return true;
}

static bool NamesFunction(int32_t id)
{
    if (id >= 0 && id < g_BuiltinFunctionCount) return true;
    return id >= FUNCTION_ID_SCRIPT_BASE && Script_Get(id - FUNCTION_ID_SCRIPT_BASE) != nullptr;
}

bool RValue_IsCallable(const RValue* value)
{
    if ((value->kind & KIND_MASK) == VALUE_STRUCT) return value->pObj && value->pObj->m_kind == OBJECT_KIND_METHOD;
    int32_t id = -1;
    return FunctionIdOf(value, &id) && NamesFunction(id);
}

// A method value for a function id through the `method` built-in (undefined
// scope), or made here while that built-in is not registered.
static bool MakeMethodForId(RValue* out, int32_t id, CInstance* self, CInstance* other)
{
    // The row is looked up again only when the table has changed.
    static int32_t s_row = -1;
    static int32_t s_seenCount = -1;
    static BuiltinFunctionEntry* s_seenTable = nullptr;
    if (s_seenCount != g_BuiltinFunctionCount || s_seenTable != g_BuiltinFunctions ||
        (s_row >= 0 && strcmp(g_BuiltinFunctions[s_row].name, "method") != 0)) {
        s_row = Function_FindBuiltin("method");
        s_seenCount = g_BuiltinFunctionCount;
        s_seenTable = g_BuiltinFunctions;
    }
    int32_t row = s_row;
    if (row >= 0) {
        RValue args[2];
        RValue_InitUndefined(&args[0]);
        RValue_InitReal(&args[1], static_cast<double>(id));
        RValue* pointers[2] = {&args[0], &args[1]};
        Builtin_Call(self, other, *out, 2, row, pointers);
        return (out->kind & KIND_MASK) == VALUE_STRUCT && out->pObj && out->pObj->m_kind == OBJECT_KIND_METHOD;
    }
    return Method_FromFunctionId(out, id);
}

bool Method_MakeForValue(RValue* out, const RValue* callee, CInstance* self, CInstance* other)
{
    int32_t id = -1;
    if ((callee->kind & KIND_MASK) == VALUE_STRUCT || !FunctionIdOf(callee, &id) || !NamesFunction(id)) return false;
    return MakeMethodForId(out, id, self, other);
}

bool ArgumentCopies::Reserve(int32_t argc)
{
    if (argc > ARGUMENT_COPIES_LOCAL)
        values = static_cast<RValue*>(MEM_ALLOC(sizeof(RValue) * static_cast<uint64_t>(argc)));
    return values != nullptr;
}

ArgumentCopies::ArgumentCopies(int32_t argc, RValue** args)
{
    if (Reserve(argc))
        for (; count < argc; ++count) RValue_CopyConstruct(&values[count], args[count]);
}

ArgumentCopies::ArgumentCopies(int32_t argc, const RValue* args)
{
    if (Reserve(argc))
        for (; count < argc; ++count) RValue_CopyConstruct(&values[count], &args[count]);
}

ArgumentCopies::~ArgumentCopies()
{
    for (int32_t i = 0; i < count; ++i) RValue_Release(&values[i]);
    if (values != local) MEM_FREE(values);
}

RValue* Method_CallValue(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callee,
                         RValue** args)
{
    RValue made;
    RValue_InitUndefined(&made);
    int32_t id = -1;
    if ((callee->kind & KIND_MASK) != VALUE_STRUCT && FunctionIdOf(callee, &id)) {
        if (!NamesFunction(id) || !MakeMethodForId(&made, id, self, other)) {
            Error_Report("attempting to call invalid function with script index %d", id);
            Error_Report("argument is not a method, unable to call");
            RValue_Release(&made);
            return result;
        }
        callee = &made;
    }
    if ((callee->kind & KIND_MASK) != VALUE_STRUCT || callee->pObj == nullptr ||
        callee->pObj->m_kind != OBJECT_KIND_METHOD) {
        Error_Report("argument is not a method, unable to call");
        return result;
    }
    auto* m = static_cast<CScriptRef*>(callee->pObj);
    // A method that calls itself through its value without end stops with an
    // error before the machine stack runs out, as Script_Run's calls do.
    if (!MachineStack_HasRoom(MACHINE_STACK_CALL_MARGIN)) {
        const char* name = m->m_name;
        if (name == nullptr && m->m_compiled) {
            CScript* script = Script_FromFunction(reinterpret_cast<TCompiledFunction>(m->m_compiled));
            if (script) name = script->m_name;
        }
        RValue_Release(&made);
        Error_Report("Stack overflow detected - %s", name ? name : "<unknown>");
        return result;
    }

    RValue_Release(result);
    RValue_InitUndefined(result);
    if (m->m_compiled) {
        CInstance* callSelf = self;
        if ((m->m_boundSelf.kind & KIND_MASK) == VALUE_STRUCT) callSelf = reinterpret_cast<CInstance*>(m->m_boundSelf.pObj);
        m->m_compiled(callSelf, other, result, argc, args);
    } else {
        // Copies that could not be made were reported: nothing is called.
        ArgumentCopies copies(argc, args);
        if (copies.values != nullptr)
            JS_CallMethod(reinterpret_cast<ZBObjectBase*>(self), reinterpret_cast<ZBObjectBase*>(other), result, m,
                          argc, copies.values);
    }
    RValue_Release(&made);
    return result;
}

void Method_ToString(RValue* result, ZBObjectBase* method)
{
    std::string text = "function";
    if (method && method->m_kind == OBJECT_KIND_METHOD) {
        const char* name = static_cast<CScriptRef*>(method)->m_name;
        if (name && *name) {
            text += ' ';
            text += name;
        }
    }
    RValue_Release(result);
    RValue_InitString(result, text.c_str());
}

// ---- Locals and slot lookups ---------------------------------------------------

ZBObjectBase* Locals_Create(int32_t slotCount)
{
    ZBObjectBase* o = ZBObjectBase_Alloc(static_cast<uint32_t>(slotCount < 0 ? 0 : slotCount), VALUE_UNSET,
                                         OBJECT_KIND_STRUCT, false);
    o->m_className = "Locals";
    return o;
}

RValue* Object_LookupSlot(ZBObjectBase* object, int32_t id) { return object->LookupSlot(id); }
RValue* Object_LookupOwnSlot(ZBObjectBase* object, int32_t id) { return object->LookupOwnSlot(id); }

// ---- Method arguments --------------------------------------------------------

RValue* ZBGetMethod(RValue* args, int32_t i, CInstance* self, CInstance* other)
{
    RValue* v = &args[i];
    if ((v->kind & KIND_MASK) == VALUE_STRUCT && v->pObj && v->pObj->IsMethod()) return v;

    // A number or a script reference naming a built-in or a script becomes a new
    // method value (as `method`(undefined, id) makes it), held in scratch memory.
    if ((v->kind & KIND_MASK) != VALUE_STRUCT && RValue_IsCallable(v)) {
        RValue* result = static_cast<RValue*>(Scratch_Alloc(sizeof(RValue)));
        if (result) {
            RValue_InitUndefined(result);
            if (Method_MakeForValue(result, v, self, other)) return result;
            RValue_Release(result);
        }
    }
    const char* caller = g_CurrentBuiltin ? g_CurrentBuiltin->name : "<unknown>";
    Error_Report("%s :: argument %d is neither a method or a function", caller, i);
    return nullptr;
}
