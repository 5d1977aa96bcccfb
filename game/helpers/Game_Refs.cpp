#include "helpers/Game_Refs.h"

#include <cstring>
#include <vector>

#include "core/Code_Link.h"
#include "core/Variable_BuiltIn.h"

namespace {

// Function-local so that registrations made by other units' static
// initialisers find the lists made, whatever the order of the units.
std::vector<FunctionRef*>& GameRefs_Functions()
{
    static std::vector<FunctionRef*> refs;
    return refs;
}
std::vector<VariableRef*>& GameRefs_Variables()
{
    static std::vector<VariableRef*> refs;
    return refs;
}

bool GameRefs_IsBuiltinVariable(const VariableRef* ref) { return Variable_BuiltIn_Find(ref->name) >= 0; }

}  // namespace

void GameRefs_AddFunction(FunctionRef* ref) { GameRefs_Functions().push_back(ref); }
void GameRefs_AddVariable(VariableRef* ref) { GameRefs_Variables().push_back(ref); }

FunctionRef** GameRefs_FunctionRefs()
{
    static std::vector<FunctionRef*> table;
    table = GameRefs_Functions();
    table.push_back(nullptr);
    return table.data();
}

VariableRef** GameRefs_VariableRefs()
{
    // The loader numbers the leading names as the game's own; a name given
    // twice there would take a built-in's id, so each name appears once.
    static std::vector<VariableRef*> table;
    table.clear();
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (VariableRef* ref : GameRefs_Variables())
            if (GameRefs_IsBuiltinVariable(ref) == (pass == 1)) table.push_back(ref);
    }
    table.push_back(nullptr);
    return table.data();
}

int32_t GameRefs_VariableNameCount()
{
    int32_t n = 0;
    for (VariableRef* ref : GameRefs_Variables())
        if (!GameRefs_IsBuiltinVariable(ref)) ++n;
    return n;
}
