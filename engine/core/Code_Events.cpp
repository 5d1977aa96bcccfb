#include "core/Code_Events.h"

#include <vector>

#include "core/Code_Call.h"
#include "core/Code_Link.h"
#include "core/RValue.h"

namespace {

// Code index -> position in the code-entry table (-1: not made yet).
std::vector<int32_t> s_positions;

}  // namespace

bool Code_RunEntryByIndex(int32_t codeIndex, CInstance* self, CInstance* other)
{
    if (codeIndex < 0 || codeIndex >= g_CompiledFunctionCount) return false;
    if (s_positions.size() < static_cast<size_t>(g_CompiledFunctionCount)) s_positions.resize(g_CompiledFunctionCount, -1);
    int32_t& position = s_positions[static_cast<size_t>(codeIndex)];
    if (position < 0 || Code_GetEntry(position) == nullptr) position = Code_Add(codeIndex, 0);
    CCode* code = Code_GetEntry(position);
    if (code == nullptr) return false;
    RValue result;
    RValue_InitUndefined(&result);
    bool ok = Code_Execute(self, other, code, &result, false);
    RValue_Release(&result);
    return ok;
}

void Code_ResetEventRunner() { s_positions.clear(); }
