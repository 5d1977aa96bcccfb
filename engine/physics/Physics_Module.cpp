// The physics folder's record: the physics variables of instances.
#include "core/Module_Record.h"
#include "physics/Physics_Variables.h"

extern const ModuleRecord g_PhysicsModule;
constinit const ModuleRecord g_PhysicsModule = {
    .name = "physics",
    .attachVariables = Physics_RegisterVariables,
};
