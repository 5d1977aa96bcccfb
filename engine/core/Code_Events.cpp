#include "core/Code_Events.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Error.h"
#include "core/MachineStack.h"
#include "core/RValue.h"
#include "core/Script.h"
#include "core/Script_Arguments.h"
#include "core/Struct.h"
#include "core/VM_Data.h"
#include "core/Variable_Names.h"
#include "data/Game_Lists.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

namespace {

// Code index -> position in the code-entry table (-1: not made yet).
std::vector<int32_t> s_positions;

// The global initialisation entries, made and run once at start-up.
CCode** s_globalInit = nullptr;
int32_t s_globalInitCount = 0;

}  // namespace

int32_t Code_GameEntryCount()
{
    // Rows of the link, and past them data-file entries that run their bytecode.
    const int32_t entries = g_VMDataHooks.entryCount ? g_VMDataHooks.entryCount() : 0;
    return std::max(g_CompiledFunctionCount, entries);
}

CCode* Code_EntryOfIndex(int32_t codeIndex)
{
    const int32_t count = Code_GameEntryCount();
    if (codeIndex < 0 || codeIndex >= count) return nullptr;
    if (s_positions.size() < static_cast<size_t>(count)) s_positions.resize(static_cast<size_t>(count), -1);
    int32_t& position = s_positions[static_cast<size_t>(codeIndex)];
    // A slot of the table stays what it was made: an empty one is an index
    // with neither a compiled row nor bytecode, refused (with its line) once.
    if (position >= 0 && position < Code_GetEntryCount()) return Code_GetEntry(position);
    position = Code_Add(codeIndex, 0);
    return Code_GetEntry(position);
}

bool Code_RunEntryByIndex(int32_t codeIndex, CInstance* self, CInstance* other)
{
    CCode* code = Code_EntryOfIndex(codeIndex);
    if (code == nullptr) return false;
    RValue result;
    RValue_InitUndefined(&result);
    bool ok = Code_Execute(self, other, code, &result, false);
    RValue_Release(&result);
    return ok;
}

void Code_ResetEventRunner() { s_positions.clear(); }

// ---- Start-up and teardown of the scripts ---------------------------------------

bool Script_Prepare()
{
    Method_GetPrototype();
    if (!Script_PrepareEach()) return false;

    // The global initialisation code, in list order, until the game is ended.
    s_globalInitCount = static_cast<int32_t>(g_GlobalInitCode.size());
    if (s_globalInitCount > 0) {
        s_globalInit = static_cast<CCode**>(MEM_ALLOC_CLEAR(sizeof(CCode*) * static_cast<uint64_t>(s_globalInitCount)));
        if (s_globalInit == nullptr) {
            s_globalInitCount = 0;
            return false;
        }
    }
    auto* global = reinterpret_cast<CInstance*>(g_pGlobalObject);
    for (int32_t i = 0; i < s_globalInitCount && g_RoomSwitchCode != ROOM_SWITCH_GAME_END; ++i) {
        int32_t index = static_cast<int32_t>(g_GlobalInitCode[static_cast<size_t>(i)]);
        // The entry's bytecode, else a compiled row; with neither it is refused.
        if (!Code_EntryHasCode(index, "Global initialisation entry")) continue;
        s_globalInit[i] = new CCode(index, 0);
        RValue result;
        RValue_InitUndefined(&result);
        Code_ExecuteOrReport(global, global, s_globalInit[i], &result, false);
        RValue_Release(&result);
    }
    return true;
}

// ---- Running a script by id ------------------------------------------------------

namespace {

constexpr int32_t SCRIPT_STACK_ARGS = 16;

// A bytecode script. It runs on copies of the arguments, so a write to an
// argument inside it leaves the caller's values as they were. A failed run
// leaves "In script <name>:" in front of the last error text.
bool RunBytecodeScript(const CScript* script, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                       RValue* args)
{
    ArgumentCopies copies(argc, args);
    if (copies.values == nullptr) return false;

    g_ErrorFlag = false;
    if (g_CodeInterpreter.execute(script->m_code, self, other, result, argc, copies.values)) return true;
    if (result) RValue_SetString(result, "ERROR");
    char text[1024];
    const char* last = g_ErrorLast && g_ErrorLast->text ? g_ErrorLast->text : "";
    snprintf(text, sizeof text, "In script %s:\n%s", script->m_name ? script->m_name : "<undefined>", last);
    Error_SetLast(text);
    return false;
}

}  // namespace

bool Script_Run(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args)
{
    CScript* script = Script_Get(id >= FUNCTION_ID_SCRIPT_BASE ? id - FUNCTION_ID_SCRIPT_BASE : id);
    if (script == nullptr) return false;
    if (script->m_row == nullptr && !script->Prepare()) return false;
    if (argc < 0) argc = 0;
    // A script without a compiled row runs the bytecode of its code entry.
    if (script->m_row == nullptr) return RunBytecodeScript(script, self, other, argc, result, args);
    if (script->m_row->fn == nullptr) return false;
    // A runaway recursion through script_execute stops with an error before
    // the machine stack runs out, as the interpreter's runs do.
    if (!MachineStack_HasRoom()) {
        Error_Report("Stack overflow detected - %s", script->m_name ? script->m_name : "<unknown>");
        return false;
    }

    // The script form takes pointers to the caller's values.
    RValue* local[SCRIPT_STACK_ARGS];
    RValue** pointers = local;
    if (argc > SCRIPT_STACK_ARGS) {
        pointers = static_cast<RValue**>(MEM_ALLOC(sizeof(RValue*) * static_cast<uint64_t>(argc)));
        if (pointers == nullptr) return false;
    }
    struct Release {
        RValue** p;
        RValue** local;
        ~Release() { if (p != local) MEM_FREE(p); }
    } release{pointers, local};
    for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
    // The argument rows (argument0 ... argument_count) read this call's
    // arguments while it runs, the caller's again afterwards.
    struct Arguments {
        RValue** args = g_ScriptArguments;
        int32_t count = g_ScriptArgumentCount;
        ~Arguments()
        {
            g_ScriptArguments = args;
            g_ScriptArgumentCount = count;
        }
    } saved;
    g_ScriptArguments = pointers;
    g_ScriptArgumentCount = argc;
    reinterpret_cast<TCompiledScript>(script->m_row->fn)(self, other, result, argc, pointers);
    return true;
}

// ---- Teardown -------------------------------------------------------------------

void Script_Free()
{
    ReleaseConsole_Output("Script_Free called with %d and global %d\n", Script_GetCount(), s_globalInitCount);
    Script_FreeTable();
    for (int32_t i = 0; i < s_globalInitCount; ++i) delete s_globalInit[i];
    if (s_globalInit) MEM_FREE(s_globalInit);
    s_globalInit = nullptr;
    s_globalInitCount = 0;
}
