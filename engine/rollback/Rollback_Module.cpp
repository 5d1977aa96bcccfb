#include <cstdint>

#include "core/Module_Record.h"
#include "objects/Function_Instance.h"
#include "objects/Room.h"
#include "rollback/Function_Rollback.h"
#include "rollback/Rollback_State.h"

namespace {

// Destroyed managed instances of a sync test stay until their frame is
// confirmed; a room that ends takes them all.
int64_t ConfirmedLimit(bool ending)
{
    if (ending || !g_Rollback.rollbackActive) return INT64_MAX;
    return g_Rollback.confirmedFrame + 1;
}

void WireRollbackHooks()
{
    g_InstanceBuiltinServices.rollbackActive = [] { return g_Rollback.rollbackActive; };
    g_InstanceBuiltinServices.rollbackFrame = [] { return g_Rollback.currentFrame; };
    g_pRollbackConfirmedFrame = ConfirmedLimit;
}

}  // namespace

extern const ModuleRecord g_RollbackModule;
constinit const ModuleRecord g_RollbackModule = {
    .name = "rollback",
    .attachFunctions = Rollback_RegisterBuiltins,
    .attachVariables = Rollback_RegisterVariables,
    .wireHooks = WireRollbackHooks,
};
