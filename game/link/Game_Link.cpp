#include "Game_Link.h"

#include "core/Code_Link.h"
#include "core/StackTrace.h"

namespace {

// The rows, references and names of the game's compiled code. The game's
// scripts add their rows here as they are written.
FunctionRef* s_functionRefs[] = {nullptr};
VariableRef* s_variableRefs[] = {nullptr};

}  // namespace

void Game_FillCompiledLink(CompiledCodeLink* link)
{
    link->functionCount = 0;
    link->functions = nullptr;
    link->functionRefs = s_functionRefs;
    link->variableRefs = s_variableRefs;
    link->variableNameCount = 0;
    link->instanceVariableCount = 0;
    link->stackTraceHead = &g_StackTraceHead;
}
