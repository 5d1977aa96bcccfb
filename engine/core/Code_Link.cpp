#include "core/Code_Link.h"

#include <cstring>

#include "core/Code_Function.h"
#include "core/StackTrace.h"
#include "core/VM_Data.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "data/Code_Chunks.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

CompiledCodeLink* g_pCompiledLink = nullptr;
int32_t g_CompiledFunctionCount = 0;
CompiledFunctionEntry* g_CompiledFunctions = nullptr;
StackTraceNode** g_pStackTraceHeadAddress = &g_StackTraceHead;

static constexpr uint32_t CODE_INDEX_MASK = 0x7FFFFFFFu;

bool Code_IsScriptName(const char* name)
{
    return name && (strncmp(name, "txs_Script", 10) == 0 || strncmp(name, "txs_GlobalScript", 16) == 0);
}

void Code_LinkFree()
{
    if (g_pCompiledLink) MEM_FREE(g_pCompiledLink);
    g_pCompiledLink = nullptr;
    g_CompiledFunctionCount = 0;
    g_CompiledFunctions = nullptr;
    g_pStackTraceHeadAddress = &g_StackTraceHead;
}

bool Code_LinkLoad(TFillCompiledLink fill)
{
    Code_LinkFree();
    if (fill == nullptr) return false;
    auto* link = static_cast<CompiledCodeLink*>(MEM_ALLOC_CLEAR(sizeof(CompiledCodeLink)));
    if (link == nullptr) return false;
    fill(link);
    if (link->functionCount < 0 || (link->functionCount > 0 && link->functions == nullptr) ||
        link->variableNameCount < 0 || link->instanceVariableCount < 0) {
        ErrorConsole_Output("Compiled code: the link record is not usable (%d rows, %d names, %d instance variables)\n",
                            link->functionCount, link->variableNameCount, link->instanceVariableCount);
        MEM_FREE(link);
        return false;
    }
    g_pCompiledLink = link;
    g_CompiledFunctionCount = link->functionCount;
    g_CompiledFunctions = link->functions;
    g_pStackTraceHeadAddress = link->stackTraceHead ? link->stackTraceHead : &g_StackTraceHead;

    // The variable tables are sized for the game's names, and those names are
    // numbered first, in link order.
    if ((link->variableNameCount >= 1 && g_pGlobalObject == nullptr) || link->instanceVariableCount >= 1)
        Code_Variable_Init(link->variableNameCount, link->instanceVariableCount);
    if (link->instanceVariableCount >= 1) g_InstanceVariableCount = static_cast<uint32_t>(link->instanceVariableCount);
    if (link->variableRefs) {
        for (int32_t i = 0; i < link->variableNameCount && link->variableRefs[i]; ++i) {
            VariableRef* ref = link->variableRefs[i];
            ref->id = Code_Variable_LinkGlobal(ref->name);
        }
    }
    return true;
}

void Code_LinkBindFunctions()
{
    CompiledCodeLink* link = g_pCompiledLink;
    if (link == nullptr) return;

    // Every variable reference is completed now: those not numbered yet get
    // their ids, the others take their places in the name lists.
    Code_Variable_CreateNameArray(link->instanceVariableCount);
    if (link->variableRefs) {
        for (VariableRef** p = link->variableRefs; *p; ++p) (*p)->id = Code_Variable_LinkComplete((*p)->name, (*p)->id);
    }

    // Built-ins by name. A name nothing answers to gets an id whose calls report
    // the missing built-in by name (a bare -1 would index outside the table).
    if (link->functionRefs) {
        for (FunctionRef** p = link->functionRefs; *p; ++p) {
            FunctionRef* ref = *p;
            if (!Function_Find(ref->name, &ref->id)) {
                ref->id = Function_AddUnresolved(ref->name);
                DebugConsole_Output("Compiled code calls %s, which is not a registered built-in\n",
                                    ref->name ? ref->name : "");
            }
        }
    }

    // A script's row learns its script id; object-event rows keep 100000 + row.
    for (int32_t row = 0; row < link->functionCount; ++row) {
        CompiledFunctionEntry& e = link->functions[row];
        if (e.ref == nullptr) continue;
        int32_t id = -1;
        if (Function_Find(e.name, &id) && id > 0) e.ref->id = id;
    }
}

bool Code_LinkCheckCodeEntries(const std::vector<CodeEntryRecord>& entries)
{
    bool ok = true;
    for (size_t i = 0; i < entries.size(); ++i) {
        const char* name = entries[i].name ? entries[i].name : "";
        if (static_cast<int64_t>(i) >= g_CompiledFunctionCount) {
            if (entries[i].length > 0) continue;  // runs its bytecode
            ErrorConsole_Output("Compiled code: code entry %u (%s) is past the %d rows of the link\n",
                                static_cast<uint32_t>(i), name, g_CompiledFunctionCount);
            ok = false;
            break;
        }
        const char* rowName = g_CompiledFunctions[i].name ? g_CompiledFunctions[i].name : "";
        if (strcmp(rowName, name) != 0) {
            ErrorConsole_Output("Compiled code: code entry %u is %s but row %u of the link is %s\n",
                                static_cast<uint32_t>(i), name, static_cast<uint32_t>(i), rowName);
            ok = false;
        }
    }
    return ok;
}

const CompiledFunctionEntry* Code_LinkRow(int32_t codeIndex, const char* what)
{
    uint32_t index = static_cast<uint32_t>(codeIndex) & CODE_INDEX_MASK;
    if (index < static_cast<uint32_t>(g_CompiledFunctionCount)) return &g_CompiledFunctions[index];
    if (what)
        ErrorConsole_Output("%s: code index %u is past the %d rows of the compiled code\n", what, index,
                            g_CompiledFunctionCount);
    return nullptr;
}

bool Code_EntryHasCode(int32_t codeIndex, const char* what)
{
    VMEntryCode bytecode;
    if (g_VMDataHooks.entryCode != nullptr && g_VMDataHooks.entryCode(codeIndex, &bytecode)) return true;
    return Code_LinkRow(codeIndex, what) != nullptr;
}
