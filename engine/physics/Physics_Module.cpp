// The physics folder's record: the room worlds and instance bodies, the
// physics built-ins and the physics variables of instances.
#include "core/Module_Record.h"
#include "physics/Function_Physics.h"
#include "physics/Physics_Variables.h"

extern const ModuleRecord g_PhysicsModule;
constinit const ModuleRecord g_PhysicsModule = {
    .name = "physics",
    .reset = Physics_Reset,
    .attachFunctions = Physics_RegisterBuiltins,
    .attachVariables = Physics_RegisterVariables,
};
